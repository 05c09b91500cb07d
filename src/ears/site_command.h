// `ears site`: the collector's whole site in one run and one publication,
// from the collection's ears.ini: the pages, the listing, index.html, the
// views, the feed and the data, with the pictures the pages show. One
// pass over the items, each decoded once for every output that shows it,
// and a console that reports rather than narrates.
#pragma once

#include <memory>
#include <string>

#include "core/output_folder.h"
#include "core/run_record.h"
#include "core/system.h"

namespace ears {

// What a run tells the preview that serves its site, once it has read
// ears.ini: the folder it publishes into (held a second time, for the
// preview's own) and the owner's stylesheet, whose changes matter too.
struct site_report {
    std::shared_ptr<const output_folder> folder;
    std::string style_file;
};

struct site_options {
    // Everything made, what a run would publish said, and nothing
    // published.
    bool dry_run = false;
    console_voice voice = console_voice::report;
    // A run of the preview after a change: its closing line says what it
    // changed ("Rebuilt: ...").
    bool rebuild = false;
    // Where to tell of the folder and the stylesheet, when given.
    site_report* report = nullptr;
};

// How often, at most, the progress line is rewritten.
constexpr int PROGRESS_EVERY_MS = 100;

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_site(system_interface& sys, const site_options& options);

}  // namespace ears

// `ears serve`: the site made as `ears site` makes it, then served on this
// machine alone for its collector to look at, and made again whenever the
// collection changes, until Ctrl-C.
#pragma once

#include "core/run_record.h"
#include "core/system.h"
#include "ears/preview_server.h"

namespace ears {

constexpr int DEFAULT_PREVIEW_PORT = 8000;

struct serve_options {
    int port = DEFAULT_PREVIEW_PORT;  // 0: a free one
    console_voice voice = console_voice::report;
};

// Returns the exit status: RUN_DONE once stopped; RUN_FAILED when the site
// could not be served; RUN_BAD_SETTINGS when ears.ini is missing or bad at
// the start, or this build serves nothing.
// The server is the one `make_preview` makes (null: this build has none).
int run_serve(system_interface& sys, const serve_options& options, preview_maker make_preview);

}  // namespace ears

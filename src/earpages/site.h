// The rest of the owner's site, kept whole by a run with settings: no page
// left from an earlier run, and the pictures the pages show beside them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace ears {

// Whether a name is one of the outputs earpages makes with settings: a
// page, index.html, or a picture it carries.
bool is_site_output(std::string_view name);

// Retires from the site, at the commit, every ears_zek<N>.htm with N
// beyond `last_page` in the folder of the pages, the last first. A listing
// that fails part way is said and fails the run.
void retire_pages_after(publication& site, int last_page);

// The pictures the pages show: the background, the heading's, and the
// ear of every class the run listed.
std::vector<std::string_view> pictures_shown(const ear_tally& tally);

// Writes each picture the pages show that the folder lacks, from those
// earpages carries, whole, as a part of the publication: the owner's own
// pictures stay. A name taken by something that is no picture of theirs
// (a folder, a link, a FIFO) is kept, and the picture the pages will miss
// is said. A picture that cannot be written is said and fails the run.
void write_missing_pictures(run_state& run);

}  // namespace ears

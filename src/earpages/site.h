// The rest of the owner's site, kept whole by a run with settings: no page
// left from an earlier run, and the pictures the pages show beside them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace ears {

// Removes every ears_zek<N>.htm with N beyond `last_page` from the folder
// of the pages, the name itself (a link, never what it leads to), the last
// first; each removal is said, and one that fails is said and fails the
// run. A listing that fails part way removes nothing. Answers how many it
// removed.
int remove_pages_after(run_state& run, int last_page);

// The pictures the pages show: the background, the heading's, and the
// ear of every class the run listed.
std::vector<std::string_view> pictures_shown(const ear_tally& tally);

// Writes each picture the pages show that the folder lacks, from those
// earpages carries, whole, as a part to be published with the pages: the
// owner's own pictures stay. A name taken by something that is no picture
// of theirs (a folder, a link, a FIFO) is kept, and the picture the pages
// will miss is said. A picture that cannot be written is said and fails
// the run.
std::vector<output_target> write_missing_pictures(run_state& run);

// Gives each picture part its name where that is still free; a name taken
// meanwhile is left to whoever took it, and the part removed. Answers how
// many it placed.
int place_pictures(run_state& run, std::vector<output_target>& pictures);

}  // namespace ears

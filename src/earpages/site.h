// The rest of the owner's site, kept whole by a run with settings: no page
// left from an earlier run, and the pictures the pages show beside them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace ears {

// Removes every ears_zek<N>.htm with N beyond `last_page` from the folder
// of the pages, the name itself (a link, never what it leads to); each
// removal is said, and one that fails is said and fails the run.
// Answers how many it removed.
int remove_pages_after(run_state& run, int last_page);

// The pictures the pages show: the background, the heading's, and the
// ear of every class the run listed.
std::vector<std::string_view> pictures_shown(const ear_tally& tally);

// Puts the pictures the pages show beside them, from those earpages
// carries, where the folder has nothing of that name yet: the owner's own
// pictures stay. A picture that cannot be put there is said and fails the
// run. Answers how many it put there.
int add_missing_pictures(run_state& run);

// The name a picture is written under before it is given its own.
std::string picture_part_name(std::string_view name);

}  // namespace ears

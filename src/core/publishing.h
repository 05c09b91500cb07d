// With settings a run publishes its outputs whole or not at all: each is
// written as a part of the run's own, under a name no page shows, and only
// when the run has done its whole job is each part given its real name,
// replacing what had it. Until then the earlier site stays as it was; a
// run that fails, or is killed, leaves at most its parts, which the next
// run of the program removes first.
#pragma once

#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace ears {

// Removes the parts an earlier run of this program left when it was cut
// short: every name of the outputs' folder that starts with the run's part
// prefix. A folder that cannot be listed is said and fails the run.
void remove_left_parts(run_state& run);

// Whether every part may be given its published name: a folder under that
// name cannot be replaced, nor, in a sticky folder, another owner's file.
// Each such name is said and fails the run, before anything is renamed.
bool can_publish(run_state& run, const std::vector<output_target*>& outputs);

// Gives each part its published name, replacing what had it (a link
// itself, never what it leads to), the last of `outputs` first: a page is
// published only once the pages after it are, so a visitor who follows a
// link never meets one to nothing. Answers how many were published; a
// rename that fails is said and fails the run.
int publish_parts(run_state& run, const std::vector<output_target*>& outputs);

// A run that publishes nothing: its parts removed, and its closing line
// said, "Nothing published: the run failed; ...".
void publish_nothing(run_state& run, const std::vector<output_target*>& parts);

// The closing line of a run that published nothing, and why:
// "Nothing published: WHY; the site in FOLDER is as it was".
void say_nothing_published(run_state& run, std::string_view why);

}  // namespace ears

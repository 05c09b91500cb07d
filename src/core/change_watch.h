// What a serving run waits on: a change in the collection's folder (an item
// added, removed or written, ears.ini edited), as the system tells of it,
// and a request to stop (Ctrl-C, or SIGTERM), which ends it cleanly rather
// than where it stands.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace ears {

class change_watch {
public:
    virtual ~change_watch() = default;
    // Waits up to `ms` for a change of a name that `matters` accepts: true
    // when one came. A stop request ends the wait early.
    virtual bool wait(int ms, const std::function<bool(std::string_view)>& matters) = 0;
};

// The current folder watched by the system; null where the system tells of
// no change (the caller then looks for itself, now and then).
std::unique_ptr<change_watch> watch_current_folder();

// From now on, Ctrl-C and SIGTERM ask the run to stop instead of ending it.
void catch_stop_requests();
bool stop_requested();

}  // namespace ears

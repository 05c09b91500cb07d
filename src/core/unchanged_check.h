// A part compared, as it is made, with the file its name holds now: when
// the two differ in the part's date stamp alone, the old file stays as it
// is (its name, its bytes, its time), so that its stamp says when it last
// changed and an upload moves only what did; the part is never placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_handle.h"
#include "core/system.h"

namespace ears {

class unchanged_check {
public:
    // Compares from now on with the file `name` of `folder`: only a regular
    // file with one name, of `owner`'s where the system knows owners (a
    // file the owner's runs published), is ever left as it is.
    void begin(folder_id folder, std::string name, std::optional<std::uint32_t> owner);
    bool comparing() const { return state_ == state::comparing; }

    // The part's date stamp lies at [at, at + size) of its bytes: there the
    // old file may hold another stamp.
    void note_stamp(std::uint64_t at, std::size_t size);
    // The part's next bytes, in order.
    void compare(system_interface& sys, std::string_view bytes);
    // The old file let go of until the part's next bytes (a part set aside
    // holds no descriptor).
    void pause() { old_ = {}; }
    // The part's last bytes were compared: unchanged when the old file ends
    // there too.
    void end(system_interface& sys);
    bool unchanged() const { return state_ == state::unchanged; }

private:
    enum class state { off, comparing, differs, unchanged };
    // The old file opened, checked and read up to where the comparison
    // stands; false when it cannot be.
    bool open_old(system_interface& sys);
    void differs() {
        state_ = state::differs;
        old_ = {};
    }

    state state_ = state::off;
    folder_id folder_ = CURRENT_FOLDER;
    std::string name_;
    std::optional<std::uint32_t> owner_;
    file_handle old_;
    std::uint64_t compared_ = 0;  // the part's bytes compared so far
    std::uint64_t stamp_at_ = 0;
    std::size_t stamp_size_ = 0;
};

}  // namespace ears

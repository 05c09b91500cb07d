#include "core/unchanged_check.h"

#include <algorithm>
#include <cstring>

#include "core/lease_wait.h"

namespace ears {

namespace {

// The old file's bytes are read into one room: a run compares its parts
// one after another, in its own thread.
constexpr std::size_t READ_ROOM = 64 * 1024;
char read_room[READ_ROOM];

// Reads `size` bytes, or fewer only at the file's end; false when a read
// fails.
bool read_fully(file_handle& file, char* into, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const sys_result n = file.read(into + got, size - got);
        if (!n.ok()) return false;
        if (n.value() == 0) break;
        got += static_cast<std::size_t>(n.value());
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A byte of the date stamp and the old file's byte in its place: another
// stamp has a digit where it has a digit and a letter where a letter.
bool same_shape(char made, char old) {
    if (is_digit(made)) return is_digit(old);
    if (is_letter(made)) return is_letter(old);
    return made == old;
}

}  // namespace

void unchanged_check::begin(folder_id folder, std::string name, std::optional<std::uint32_t> owner) {
    state_ = state::comparing;
    folder_ = folder;
    name_ = std::move(name);
    owner_ = owner;
}

void unchanged_check::note_stamp(std::uint64_t at, std::size_t size) {
    stamp_at_ = at;
    stamp_size_ = size;
}

bool unchanged_check::open_old(system_interface& sys) {
    // Never waited for: a file another program holds is replaced, as ever.
    lease_budget no_wait;
    no_wait.waits = false;
    result<file_handle> opened = file_handle::open(sys, folder_, name_, open_mode::read, &no_wait);
    if (!opened.ok()) return false;
    const result<file_facts> facts = opened->describe();
    if (!facts.ok() || facts->kind != file_kind::regular || facts->hard_links != 1 ||
        (owner_ && facts->owner != *owner_))
        return false;
    old_ = opened.take();
    // Back to where the comparison stands.
    for (std::uint64_t skipped = 0; skipped < compared_;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(READ_ROOM, compared_ - skipped));
        std::size_t got = 0;
        if (!read_fully(old_, read_room, want, got) || got != want) return false;
        skipped += got;
    }
    return true;
}

void unchanged_check::compare(system_interface& sys, std::string_view bytes) {
    if (state_ != state::comparing || bytes.empty()) return;
    if (!old_.is_open() && !open_old(sys)) return differs();
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t size = std::min(READ_ROOM, bytes.size() - done);
        std::size_t got = 0;
        if (!read_fully(old_, read_room, size, got) || got != size) return differs();
        const char* made = bytes.data() + done;
        const std::uint64_t at = compared_ + done;
        // The stamp's bytes within this piece, by their shape; the rest
        // byte for byte.
        const std::uint64_t stamp_begin = std::clamp<std::uint64_t>(stamp_at_, at, at + size);
        const std::uint64_t stamp_end = std::clamp<std::uint64_t>(stamp_at_ + stamp_size_, at, at + size);
        const std::size_t from = static_cast<std::size_t>(stamp_begin - at);
        const std::size_t to = static_cast<std::size_t>(stamp_end - at);
        if (std::memcmp(made, read_room, from) != 0) return differs();
        for (std::size_t i = from; i < to; ++i) {
            if (!same_shape(made[i], read_room[i])) return differs();
        }
        if (std::memcmp(made + to, read_room + to, size - to) != 0) return differs();
        done += size;
    }
    compared_ += bytes.size();
}

void unchanged_check::end(system_interface& sys) {
    if (state_ != state::comparing) return;
    // An empty part compares no bytes: its old file is opened here.
    if (!old_.is_open() && !open_old(sys)) return differs();
    char more = 0;
    std::size_t got = 0;
    if (!read_fully(old_, &more, 1, got) || got != 0) return differs();
    state_ = state::unchanged;
    old_ = {};
}

}  // namespace ears

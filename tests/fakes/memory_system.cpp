#include "memory_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ears_test {

using ears::entry_kind;
using ears::item_open;
using ears::item_status;
using ears::listing_step;
using ears::sys_result;

memory_system& memory_system::add_node(const std::string& name, const node& n) {
    const auto it = find(name);
    if (it != entries_.end()) it->second = n;
    else append(name, n);
    return *this;
}

memory_system& memory_system::add_file(const std::string& name, const std::string& content,
                                       unsigned mode) {
    node n;
    n.content = content;
    n.mode = mode;
    return add_node(name, n);
}

memory_system& memory_system::add(const std::string& name, node_kind kind) {
    node n;
    n.kind = kind;
    return add_node(name, n);
}

memory_system& memory_system::add_link(const std::string& name, const std::string& target,
                                       unsigned owner) {
    node n;
    n.kind = node_kind::link;
    n.target = target;
    n.owner = owner;
    return add_node(name, n);
}

void memory_system::append(const std::string& name, const node& n) {
    index_[name] = entries_.size();
    entries_.emplace_back(name, n);
    if (n.modified.seconds == 0 && n.modified.nanoseconds == 0)
        entries_.back().second.modified = {next_time_++, 0};
}

void memory_system::erase(std::vector<std::pair<std::string, node>>::iterator it) {
    entries_.erase(it);
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

std::vector<std::pair<std::string, node>>::iterator memory_system::find(const std::string& name) {
    const auto at = index_.find(name);
    return at == index_.end() ? entries_.end() : entries_.begin() + static_cast<long>(at->second);
}

std::vector<std::pair<std::string, node>>::const_iterator memory_system::find(
    const std::string& name) const {
    const auto at = index_.find(name);
    return at == index_.end() ? entries_.end() : entries_.begin() + static_cast<long>(at->second);
}

bool memory_system::has(const std::string& name) const { return find(name) != entries_.end(); }

const node& memory_system::at(const std::string& name) const {
    const auto it = find(name);
    if (it == entries_.end()) throw std::out_of_range("no entry " + name);
    return it->second;
}

node& memory_system::at(const std::string& name) {
    const auto it = find(name);
    if (it == entries_.end()) throw std::out_of_range("no entry " + name);
    return it->second;
}

std::vector<std::string> memory_system::names() const {
    std::vector<std::string> result;
    for (const auto& e : entries_) result.push_back(e.first);
    return result;
}

const std::pair<std::string, node>* memory_system::resolve(const std::string& name,
                                                          int& error) const {
    std::string current = name;
    for (int hops = 0; hops < 8; ++hops) {
        const auto it = find(current);
        if (it == entries_.end()) {
            error = ERROR_NO_ENTRY;
            return nullptr;
        }
        if (it->second.kind != node_kind::link) return &*it;
        current = it->second.target;
    }
    error = ERROR_LOOP;
    return nullptr;
}

int memory_system::open_descriptor(const std::string& name, bool writing) {
    ++at(name).opens;
    const int fd = next_fd_++;
    open_[fd] = {name, 0, writing};
    return fd;
}

memory_system& memory_system::unreadable(const std::string& name) {
    at(name).mode &= ~0444u;
    return *this;
}

fault* memory_system::count_call(call_kind kind, const std::string& name) {
    call_log_.push_back(kind);
    const int overall = static_cast<int>(call_log_.size());
    const int of_kind = ++call_counts_[{kind, ""}];
    const int of_name = name.empty() ? of_kind : ++call_counts_[{kind, name}];
    for (fault& f : faults) {
        int counted = overall;
        if (f.call) {
            if (*f.call != kind) continue;
            if (f.name.empty()) counted = of_kind;
            else if (f.name == name) counted = of_name;
            else continue;
        }
        if (f.nth == 0 || f.nth == counted) {
            ++f.fired;
            return &f;
        }
    }
    return nullptr;
}

int memory_system::calls_of(call_kind call, const std::string& name) const {
    const auto it = call_counts_.find({call, name});
    return it == call_counts_.end() ? 0 : it->second;
}

bool memory_system::same_owner_through_link(const std::string& name,
                                            const std::pair<std::string, node>& file) const {
    const auto it = find(name);
    return it == entries_.end() || it->second.kind != node_kind::link ||
           it->second.owner == file.second.owner;
}

sys_result memory_system::output_exists(const std::string& path) {
    if (const fault* placed = count_call(call_kind::output_exists, path))
        return sys_result::failure(placed->error);
    return has(path) ? sys_result{} : sys_result::failure(ERROR_NO_ENTRY);
}

sys_result memory_system::remove_file(const std::string& path) {
    if (const fault* placed = count_call(call_kind::remove_file, path))
        return sys_result::failure(placed->error);
    const auto it = find(path);
    if (it == entries_.end()) return sys_result::failure(ERROR_NO_ENTRY);
    if (!writable_directory) return sys_result::failure(ERROR_ACCESS);
    if (it->second.kind == node_kind::directory) return sys_result::failure(ERROR_IS_DIRECTORY);
    erase(it);
    return {};
}

item_open memory_system::open_item(const ears::directory_entry& entry) {
    if (entry.kind == entry_kind::other) return {item_status::not_a_file, 0, -1};
    int error = ERROR_NO_ENTRY;
    if (entry.kind == entry_kind::unknown) {
        // The existence test follows links; only a regular file is opened.
        const auto* found = resolve(entry.name, error);
        if (found == nullptr) return {ears::item_status_of_error(error), error, -1};
        if (found->second.kind != node_kind::file) return {item_status::not_a_file, 0, -1};
        if (!same_owner_through_link(entry.name, *found)) return {item_status::not_a_file, 0, -1};
    }
    if (before_item_open) before_item_open(entry.name);
    const auto* found = resolve(entry.name, error);
    if (found == nullptr) return {ears::item_status_of_error(error), error, -1};
    const node& n = found->second;
    // A failed open means what it means on a real system: one rule for all.
    const fault* placed = count_call(call_kind::open_item, entry.name);
    const int open_error = placed != nullptr ? placed->error
                           : (n.mode & 0400) == 0 && n.kind == node_kind::file ? ERROR_ACCESS
                                                                                : 0;
    if (open_error != 0) return {ears::item_status_of_error(open_error), open_error, -1};
    if (n.kind == node_kind::directory) return {item_status::not_a_file, 0, -1};
    if (leased(found->first)) return {item_status::unreadable, ERROR_LEASED, -1};
    // Whatever was opened is checked, and anything but a file of the
    // link's owner let go unread.
    const int fd = open_descriptor(found->first, false);
    if (n.kind != node_kind::file || !same_owner_through_link(entry.name, *found)) {
        open_.erase(fd);
        return {item_status::not_a_file, 0, -1};
    }
    return {item_status::opened, 0, fd};
}

sys_result memory_system::open_output(const std::string& path, bool truncate) {
    if (const fault* placed = count_call(call_kind::open_output, path))
        return sys_result::failure(placed->error);
    if (leased(path)) return sys_result::failure(ERROR_LEASED);
    const auto it = find(path);
    if (it == entries_.end()) {
        if (!writable_directory) return sys_result::failure(ERROR_ACCESS);
        node created;
        created.mode = 0664 & ~creation_mask;
        append(path, created);
        return {open_descriptor(path, true), 0};
    }
    node& n = it->second;
    switch (n.kind) {
        case node_kind::link: return sys_result::failure(ERROR_LOOP);  // never followed
        case node_kind::directory: return sys_result::failure(ERROR_IS_DIRECTORY);
        case node_kind::fifo: return sys_result::failure(ERROR_NO_READER);
        case node_kind::device:
        case node_kind::socket: return sys_result::failure(ERROR_ACCESS);
        case node_kind::file: break;
    }
    if ((n.mode & 0200) == 0) return sys_result::failure(ERROR_ACCESS);
    // A file with a second name is opened, seen for what it is, and closed
    // unwritten.
    if (n.links != 1) {
        ++n.opens;
        return sys_result::failure(ERROR_ACCESS);
    }
    if (truncate) n.content.clear();
    return {open_descriptor(path, true), 0};
}

sys_result memory_system::read(int fd, void* buffer, std::size_t size) {
    const auto it = open_.find(fd);
    if (it == open_.end() || it->second.writing) return sys_result::failure(ERROR_IO);
    if (const fault* placed = count_call(call_kind::read, it->second.name))
        return sys_result::failure(placed->error);
    const node& file = at(it->second.name);
    const std::string& content = file.content;
    const std::size_t offset = std::min(it->second.offset, content.size());
    const std::size_t n = std::min(size, content.size() - offset);
    if (n > 0) std::memcpy(buffer, content.data() + offset, n);
    it->second.offset = offset + n;
    return {static_cast<long>(n), 0};
}

sys_result memory_system::write(int fd, const void* data, std::size_t size) {
    write_sizes.push_back(size);
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.writing) return sys_result::failure(ERROR_IO);
    std::size_t n = size;
    if (const fault* stop = count_call(call_kind::write, it->second.name)) {
        const std::size_t stored = stop->stores_half ? size / 2 : stop->stored;
        if (stored == 0 && size > 0) return sys_result::failure(stop->error);
        n = std::min(size, stored);
    }
    if (n > space_left) n = space_left;
    if (n == 0 && size > 0) return sys_result::failure(ERROR_NO_SPACE);
    space_left -= n;
    at(it->second.name).content.append(static_cast<const char*>(data), n);
    return {static_cast<long>(n), 0};
}

sys_result memory_system::close(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end()) return sys_result::failure(ERROR_IO);
    const bool writing = it->second.writing;
    const std::string name = it->second.name;
    open_.erase(it);
    if (const fault* placed = count_call(writing ? call_kind::close_output : call_kind::close_item, name))
        return sys_result::failure(placed->error);
    return {};
}

namespace {

class memory_listing final : public ears::directory_listing {
public:
    memory_listing(memory_system& owner, std::vector<ears::directory_entry> entries)
        : owner_(owner), entries_(std::move(entries)) {}

    listing_step next(ears::directory_entry& entry) override {
        if (owner_.count_call(call_kind::list, "") != nullptr) return listing_step::failed;
        if (at_ == entries_.size()) return listing_step::end;
        entry = entries_[at_++];
        return listing_step::entry;
    }

private:
    memory_system& owner_;
    std::vector<ears::directory_entry> entries_;
    std::size_t at_ = 0;
};

entry_kind listed_kind(node_kind kind) {
    switch (kind) {
        case node_kind::file: return entry_kind::regular;
        case node_kind::link: return entry_kind::unknown;
        default: return entry_kind::other;
    }
}

}  // namespace

sys_result memory_system::modification_time(const ears::directory_entry& entry,
                                            ears::file_time& time) {
    if (const fault* placed = count_call(call_kind::time, entry.name))
        return sys_result::failure(placed->error);
    const auto it = find(entry.name);
    if (it == entries_.end()) return sys_result::failure(ERROR_NO_ENTRY);
    time = it->second.modified;
    return {};
}

std::unique_ptr<ears::directory_listing> memory_system::list_directory() {
    if (count_call(call_kind::open_listing, "") != nullptr || !listable_directory) return nullptr;
    // The entries as they are when the listing starts; files the run
    // creates later are not listed.
    std::vector<ears::directory_entry> listed;
    for (const auto& e : entries_) {
        listed.push_back(
            {e.first, listing_says_kind ? listed_kind(e.second.kind) : entry_kind::unknown, {}});
    }
    return std::make_unique<memory_listing>(*this, std::move(listed));
}

void memory_system::pause_ms(int ms) {
    ++pauses;
    clock_ms += ms;
    if (on_pause) on_pause(ms);
}

void memory_system::write_console(ears::console_stream stream, std::string_view text) {
    (stream == ears::console_stream::output ? out : err) += text;
}

void memory_system::wait_for_enter() {
    ++waits;
    if (on_wait) on_wait();
    const std::size_t end = input.find('\n');
    input.erase(0, end == std::string::npos ? input.size() : end + 1);
}

}  // namespace ears_test

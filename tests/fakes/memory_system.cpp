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

int memory_system::sweep_error(bool opening) const {
    if (sweep_how != sweep_fault::exhausted) return ERROR_IO;
    return opening ? ERROR_TOO_MANY_OPEN : ERROR_NO_SPACE;
}

bool memory_system::same_owner_through_link(const std::string& name,
                                            const std::pair<std::string, node>& file) const {
    const auto it = find(name);
    return it == entries_.end() || it->second.kind != node_kind::link ||
           it->second.owner == file.second.owner;
}

sys_result memory_system::output_exists(const std::string& path) {
    if (sweep_hits("output_exists")) return sys_result::failure(ERROR_IO);
    return has(path) ? sys_result{} : sys_result::failure(ERROR_NO_ENTRY);
}

sys_result memory_system::remove_file(const std::string& path) {
    if (sweep_hits("remove_file")) return sys_result::failure(ERROR_IO);
    const auto it = find(path);
    if (it == entries_.end()) return sys_result::failure(ERROR_NO_ENTRY);
    if (!writable_directory) return sys_result::failure(ERROR_ACCESS);
    if (it->second.kind == node_kind::directory) return sys_result::failure(ERROR_IS_DIRECTORY);
    erase(it);
    return {};
}

item_open memory_system::open_item(const ears::directory_entry& entry) {
    if (entry.kind == entry_kind::other) return {item_status::not_a_file, -1, 0};
    int error = ERROR_NO_ENTRY;
    if (entry.kind == entry_kind::unknown) {
        // The existence test follows links; only a regular file is opened.
        const auto* found = resolve(entry.name, error);
        if (found == nullptr) return {ears::item_status_of_error(error), -1, error};
        if (found->second.kind != node_kind::file) return {item_status::not_a_file, -1, 0};
        if (!same_owner_through_link(entry.name, *found)) return {item_status::not_a_file, -1, 0};
    }
    if (before_item_open) before_item_open(entry.name);
    if (sweep_hits("open_item")) return {item_status::unreadable, -1, sweep_error(true)};
    const auto* found = resolve(entry.name, error);
    if (found == nullptr) return {ears::item_status_of_error(error), -1, error};
    const node& n = found->second;
    // A failed open means what it means on a real system: one rule for all.
    const int open_error = !n.readable ? ERROR_ACCESS : n.open_error;
    if (open_error != 0) return {ears::item_status_of_error(open_error), -1, open_error};
    if (n.kind == node_kind::directory) return {item_status::not_a_file, -1, 0};
    // Whatever was opened is checked, and anything but a file of the
    // link's owner let go unread.
    const int fd = open_descriptor(found->first, false);
    if (n.kind != node_kind::file || !same_owner_through_link(entry.name, *found)) {
        open_.erase(fd);
        return {item_status::not_a_file, -1, 0};
    }
    return {item_status::opened, fd, 0};
}

void memory_system::fail_output_open(const std::string& name, int nth, int error) {
    output_open_fails_[name][nth] = error;
}

sys_result memory_system::open_output(const std::string& path, bool truncate) {
    if (sweep_hits("open_output")) return sys_result::failure(sweep_error(true));
    const int call = ++open_output_calls;
    const auto fault = open_output_fails.find(call);
    if (fault != open_output_fails.end()) return sys_result::failure(fault->second);
    const int nth = ++output_opens_[path];
    const auto by_name = output_open_fails_.find(path);
    if (by_name != output_open_fails_.end()) {
        const auto at = by_name->second.find(nth);
        if (at != by_name->second.end()) return sys_result::failure(at->second);
    }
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
    if (truncate) n.content.clear();
    return {open_descriptor(path, true), 0};
}

sys_result memory_system::read(int fd, void* buffer, std::size_t size) {
    if (sweep_hits("read")) return sys_result::failure(ERROR_IO);
    const auto fault = read_fails.find(++read_calls);
    if (fault != read_fails.end()) return sys_result::failure(fault->second);
    const auto it = open_.find(fd);
    if (it == open_.end() || it->second.writing) return sys_result::failure(ERROR_IO);
    const node& file = at(it->second.name);
    if (file.read_error != 0) return sys_result::failure(file.read_error);
    const std::string& content = file.content;
    const std::size_t offset = std::min(it->second.offset, content.size());
    const std::size_t n = std::min(size, content.size() - offset);
    if (n > 0) std::memcpy(buffer, content.data() + offset, n);
    it->second.offset = offset + n;
    return {static_cast<long>(n), 0};
}

sys_result memory_system::write(int fd, const void* data, std::size_t size) {
    const int call = ++write_calls;
    write_sizes.push_back(size);
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.writing) return sys_result::failure(ERROR_IO);
    std::size_t n = size;
    if (sweep_hits("write") && size > 0) {
        if (sweep_how != sweep_fault::short_write) return sys_result::failure(sweep_error(false));
        n = size / 2;
    }
    const auto stop = write_stops.find(call);
    if (stop != write_stops.end()) {
        if (stop->second.count == 0 && size > 0) return sys_result::failure(stop->second.error);
        n = std::min(size, stop->second.count);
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
    open_.erase(it);
    if (sweep_hits("close")) return sys_result::failure(ERROR_IO);
    if (!writing) return {};
    const auto fault = close_fails.find(++output_close_calls);
    if (fault != close_fails.end()) return sys_result::failure(fault->second);
    return {};
}

namespace {

class memory_listing final : public ears::directory_listing {
public:
    memory_listing(memory_system& owner, std::vector<ears::directory_entry> entries)
        : owner_(owner), entries_(std::move(entries)) {}

    listing_step next(ears::directory_entry& entry) override {
        if (static_cast<int>(at_) == owner_.listing_fails_at) return listing_step::failed;
        if (owner_.sweep_hits("list")) return listing_step::failed;
        if (at_ == entries_.size()) return listing_step::end;
        entry = entries_[at_++];
        if (owner_.on_listed) owner_.on_listed(entry.name);
        const auto& vanish = owner_.vanish_when_listed;
        if (std::find(vanish.begin(), vanish.end(), entry.name) != vanish.end())
            (void)owner_.remove_file(entry.name);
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

std::unique_ptr<ears::directory_listing> memory_system::list_directory() {
    if (sweep_hits("open_listing") || !listable_directory) return nullptr;
    // The entries as they are when the listing starts; files the run
    // creates later are not listed.
    std::vector<ears::directory_entry> listed;
    for (const auto& e : entries_) {
        listed.push_back(
            {e.first, listing_says_kind ? listed_kind(e.second.kind) : entry_kind::unknown, {}});
    }
    return std::make_unique<memory_listing>(*this, std::move(listed));
}

void memory_system::write_console(ears::console_stream stream, std::string_view text) {
    (stream == ears::console_stream::output ? out : err) += text;
}

void memory_system::wait_for_enter() {
    ++waits;
    if (on_wait) on_wait();
    if (input_closed) return;
    const std::size_t end = input.find('\n');
    input.erase(0, end == std::string::npos ? input.size() : end + 1);
}

}  // namespace ears_test

#include "core/folder_walk.h"

#include <cerrno>
#include <utility>

#include "core/opening.h"

namespace ears {

std::vector<std::string> path_names(std::string_view path, std::string_view separators) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && separators.find(path[at]) != std::string_view::npos) ++at;
        std::size_t end = at;
        while (end < path.size() && separators.find(path[end]) == std::string_view::npos) ++end;
        if (end > at) names.emplace_back(path.substr(at, end - at));
        at = end;
    }
    return names;
}

namespace {

using folder_result = result<folder_handle>;

// One walk to a folder, and how many more links it may follow.
class folder_walk {
public:
    explicit folder_walk(file_system& files) : files_(files) {}

    // Walks `path` name by name from the held `start`, each name opened in
    // the folder the step before holds: nothing is looked up again by a
    // path, so a link swapped after its step leads nowhere new.
    folder_result walk_names(folder_handle start, std::string_view path) {
        folder_handle here = std::move(start);
        for (const std::string& name : path_names(path, files_.path_separators())) {
            const sys_result opened = files_.open_folder_step(here.id(), name);
            if (opened.ok()) {
                here = folder_handle(files_, static_cast<folder_id>(opened.value()));
            } else if (opened.error() == ENOTDIR || opened.error() == ELOOP) {
                folder_result followed = follow_link(here, name);
                if (!followed.ok()) return followed;
                here = followed.take();
            } else {
                return opened.failure();
            }
        }
        return here;
    }

private:
    // Where a walk from `from` to `target` begins: the root for a target
    // that starts there, `from` itself otherwise.
    result<path_start> start_of(const folder_handle& from, const std::string& target) {
        if (starts_at_root(files_, target)) return files_.open_path_start(target);
        const sys_result here = files_.open_folder_step(from.id(), ".");
        if (!here.ok()) return here.failure();
        return path_start{static_cast<folder_id>(here.value()), target};
    }

    // Follows the link `name` of `from`: judged on the link itself, its
    // target read through the same descriptor that told its owner, then
    // walked from the folder that holds the link (or from the root). The
    // folder it leads to counts only when it is the link's owner's.
    folder_result follow_link(const folder_handle& from, const std::string& name) {
        const result<link_facts> looked = files_.read_link(from.id(), name);
        if (!looked.ok()) return looked.failure();
        const link_facts& link = looked.value();
        if (link.facts.kind != file_kind::link || link.target.empty()) return failure(ENOTDIR);
        if (--links_left_ < 0) return failure(ELOOP);
        const result<path_start> start = start_of(from, link.target);
        if (!start.ok()) return start.failure();
        folder_result led_to = walk_names(folder_handle(files_, start->folder), start->rest);
        if (!led_to.ok()) return led_to;
        const result<file_facts> found = files_.describe_folder(led_to->id());
        if (!found.ok()) return found.failure();
        if (!owned_by_links_owner(link.facts, found.value())) return failure(EACCES);
        return led_to;
    }

    file_system& files_;
    int links_left_ = MAX_LINKS_FOLLOWED;
};

}  // namespace

bool starts_at_root(file_system& files, std::string_view path) {
    const std::string_view separators = files.path_separators();
    if (path.empty()) return false;
    if (separators.find(path[0]) != std::string_view::npos) return true;
    // On Windows a drive ("C:") starts from its own root too.
    return separators.size() > 1 && path.size() >= 2 && path[1] == ':';
}

result<folder_handle> open_folder_checked(file_system& files, const std::string& path) {
    const result<path_start> start = files.open_path_start(path);
    if (!start.ok()) return start.failure();
    folder_result reached = folder_walk(files).walk_names(folder_handle(files, start->folder), start->rest);
    if (!reached.ok()) return reached;
    // A folder the run could not make its files in is refused before
    // anything is touched, not at its first output.
    const sys_result usable = files.check_folder_use(reached->id());
    if (!usable.ok()) return usable.failure();
    return reached;
}

}  // namespace ears

#include "site/served_files.h"

#include "core/file_handle.h"
#include "core/lease_wait.h"
#include "model/site_names.h"

namespace ears {

namespace {

bool ends_with(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

// The name a path asks for, or empty for none a preview serves: one name
// of the folder itself, never a hidden one.
std::string_view name_asked(std::string_view path) {
    if (path.empty() || path.front() != '/') return {};
    path.remove_prefix(1);
    if (path.empty()) return INDEX_PAGE_NAME;
    if (path.front() == '.' || path.find_first_of(std::string_view("/\\\0:", 4)) != std::string_view::npos) return {};
    return path;
}

}  // namespace

std::string_view content_type_of(std::string_view name) {
    if (ends_with(name, ".htm") || ends_with(name, ".html")) return "text/html; charset=utf-8";
    if (ends_with(name, ".txt")) return "text/plain; charset=utf-8";
    if (name == FEED_NAME) return "application/atom+xml";
    if (ends_with(name, ".css")) return "text/css; charset=utf-8";
    if (ends_with(name, ".jpg") || ends_with(name, ".jpeg")) return "image/jpeg";
    if (ends_with(name, ".gif")) return "image/gif";
    if (ends_with(name, ".png")) return "image/png";
    if (ends_with(name, ".csv")) return "text/csv; charset=utf-8";
    if (ends_with(name, ".json")) return "application/json";
    return "application/octet-stream";
}

served_file serve_site_file(system_interface& sys, folder_id folder, std::string_view path) {
    served_file answer;
    const std::string_view name = name_asked(path);
    if (name.empty()) return answer;
    // A file another program holds is not waited for: a visitor asks again.
    lease_budget no_wait;
    no_wait.waits = false;
    // Never through a link: the open itself refuses one.
    result<file_handle> file = file_handle::open(sys, folder, std::string(name), open_mode::read, &no_wait);
    if (!file.ok()) return answer;
    const result<file_facts> facts = file->describe();
    if (!facts.ok() || facts->kind != file_kind::regular) return answer;
    std::string body;
    char piece[64 * 1024];
    for (;;) {
        const sys_result n = file->read(piece, sizeof piece);
        if (!n.ok()) return answer;
        if (n.value() == 0) break;
        body.append(piece, static_cast<std::size_t>(n.value()));
    }
    answer.status = HTTP_OK;
    answer.type = std::string(content_type_of(name));
    answer.body = std::move(body);
    return answer;
}

}  // namespace ears

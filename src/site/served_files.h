// What a preview of the site serves: for a request's path, a regular file
// of the site's folder by its own name, with the type a browser needs, or
// nothing (404): no folder, no hidden name (a part, the lock file), no
// link, whether it leads out of the folder or not, and nothing above it.
#pragma once

#include <string>
#include <string_view>

#include "core/system.h"

namespace ears {

// The HTTP answers a preview gives.
constexpr int HTTP_OK = 200;
constexpr int HTTP_NOT_FOUND = 404;

struct served_file {
    int status = HTTP_NOT_FOUND;
    std::string type;  // its content type, with HTTP_OK
    std::string body;
};

// The content type of a site's file by its name: the pages and the listing
// as UTF-8, the feed as Atom, the stylesheet, the pictures and the data as
// what they are.
std::string_view content_type_of(std::string_view name);

// The answer to a GET of `path` (as the request names it, its %-escapes
// read) from the files of `folder`: "/" is index.html.
served_file serve_site_file(system_interface& sys, folder_id folder, std::string_view path);

}  // namespace ears

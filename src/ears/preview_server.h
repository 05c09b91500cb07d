// The preview of a site, served on this machine alone (127.0.0.1) while
// its collector works on it: each request answered from the site's folder
// as serve_site_file() says, the folder the last run published into.
#pragma once

#include <memory>
#include <mutex>

#include "core/output_folder.h"
#include "core/result.h"
#include "core/system.h"

namespace ears {

// The folder a preview serves, swapped for another's when a run publishes
// elsewhere; a request keeps the folder it began with.
class served_folder {
public:
    void serve(std::shared_ptr<const output_folder> folder) {
        std::lock_guard<std::mutex> held(mutex_);
        folder_ = std::move(folder);
    }
    std::shared_ptr<const output_folder> current() const {
        std::lock_guard<std::mutex> held(mutex_);
        return folder_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const output_folder> folder_;
};

class preview_server {
public:
    virtual ~preview_server() = default;
    // Listens on 127.0.0.1 at `port` (0: a free one) and answers from
    // another thread: the port, or the error number of the failed listen.
    virtual result<int> start(int port) = 0;
    // Stops answering, and waits for the requests under way.
    virtual void stop() = 0;
};

// The preview of `folder`'s files; null where this build has no server.
std::unique_ptr<preview_server> make_preview_server(system_interface& sys, const served_folder& folder);
using preview_maker = std::unique_ptr<preview_server> (*)(system_interface& sys, const served_folder& folder);

}  // namespace ears

// The preview server on cpp-httplib, the distribution's HTTP library.
#include <httplib.h>

#include <cerrno>
#include <thread>

#include "ears/preview_server.h"
#include "site/served_files.h"

namespace ears {

namespace {

// Runs an httplib server on its own thread, answering any GET path from the folder `folder` holds
// at the moment each request arrives.
class httplib_preview final : public preview_server {
public:
    httplib_preview(system_interface& sys, const served_folder& folder) : sys_(sys), folder_(folder) {
        // GET, and HEAD with it; a preview always shows what is there now.
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // Read once per request, so a folder swap in the middle of a request does not change
            // what that request reads. Before the first publication it is null, and `file` is sent
            // as default-constructed.
            const std::shared_ptr<const output_folder> served = folder_.current();
            served_file file;
            if (served) file = serve_site_file(sys_, served->id(), request.path);
            response.status = file.status;
            response.set_header("Cache-Control", "no-cache");
            response.set_header("X-Content-Type-Options", "nosniff");
            if (file.status == HTTP_OK) response.set_content(std::move(file.body), file.type.c_str());
            else response.set_content("Not found\n", "text/plain; charset=utf-8");
        });
    }
    ~httplib_preview() override { stop(); }

    result<int> start(int port) override {
        // bind_to_any_port returns the port it got. bind_to_port only succeeds or fails, so the
        // requested port is returned on success and -1 on failure. Every failure is reported as
        // EADDRINUSE, whatever its cause.
        const int bound = port == 0 ? server_.bind_to_any_port("127.0.0.1") : server_.bind_to_port("127.0.0.1", port) ? port : -1;
        if (bound <= 0) return failure(EADDRINUSE);
        // Listening begins only after a successful bind; stop() joins this thread.
        listening_ = std::thread([this] { server_.listen_after_bind(); });
        return result<int>(bound);
    }

    void stop() override {
        // Returns at once when no thread is running, so stop() before start(), or stop() followed
        // by the destructor, does nothing.
        if (!listening_.joinable()) return;
        server_.stop();
        listening_.join();
    }

private:
    system_interface& sys_;
    const served_folder& folder_;
    httplib::Server server_;
    std::thread listening_;
};

}  // namespace

std::unique_ptr<preview_server> make_preview_server(system_interface& sys, const served_folder& folder) {
    return std::make_unique<httplib_preview>(sys, folder);
}

}  // namespace ears

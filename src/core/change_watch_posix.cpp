#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "core/change_watch.h"

namespace ears {

namespace {

volatile sig_atomic_t stop_asked = 0;

void ask_to_stop(int) { stop_asked = 1; }

// The changes of a folder's names and files that a new site may follow from.
constexpr std::uint32_t CHANGES =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY;

class inotify_watch final : public change_watch {
public:
    explicit inotify_watch(int fd) : fd_(fd) {}
    ~inotify_watch() override { ::close(fd_); }
    inotify_watch(const inotify_watch&) = delete;
    inotify_watch& operator=(const inotify_watch&) = delete;

    bool wait(int ms, const std::function<bool(std::string_view)>& matters) override {
        pollfd ready{fd_, POLLIN, 0};
        // A signal may land on another thread: the wait is short enough to
        // see the request soon all the same.
        constexpr int STEP_MS = 100;
        for (int waited = 0; waited < ms && stop_asked == 0; waited += STEP_MS) {
            const int n = ::poll(&ready, 1, ms - waited < STEP_MS ? ms - waited : STEP_MS);
            if (n <= 0) continue;
            alignas(inotify_event) char events[16 * 1024];
            const ssize_t got = ::read(fd_, events, sizeof events);
            bool changed = false;
            for (ssize_t at = 0; got > 0 && at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The folder itself gone or moved counts, as does any name that matters.
                if ((event->mask & (IN_IGNORED | IN_Q_OVERFLOW)) != 0) changed = true;
                else if (event->len > 0 && matters(std::string_view(event->name, std::strlen(event->name))))
                    changed = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (changed) return true;
        }
        return false;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<change_watch> watch_current_folder() {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::inotify_add_watch(fd, ".", CHANGES) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<inotify_watch>(fd);
}

void catch_stop_requests() {
    struct sigaction action {};
    action.sa_handler = ask_to_stop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool stop_requested() { return stop_asked != 0; }

}  // namespace ears

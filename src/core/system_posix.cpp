// The system interface on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/system.h"

namespace ears {

namespace {

sys_result answer(long value) { return value >= 0 ? sys_result{value, 0} : sys_result::failure(errno); }

// What a failed lookup or open of an item says about the item: errors of
// the item's own state keep the run's exit status; anything else is a
// failure of the system (no descriptors or memory left, an I/O error) and
// loses the ear.
item_status status_of_failure(int error) {
    switch (error) {
        case ENOENT:
        case ELOOP:
        case ENOTDIR:
        case ENAMETOOLONG: return item_status::missing;
        case EACCES:
        case EPERM:
        case ENXIO:
        case ENODEV:
        case EISDIR: return item_status::not_a_file;
        default: return item_status::unreadable;
    }
}

// The opens are non-blocking, so that a FIFO can never hang a run. On a
// regular file that another process holds a lease on (a file server's
// oplock, an NFS delegation) such an open fails at once with EWOULDBLOCK,
// having told the holder to give the lease up; the system breaks it itself
// after its lease-break time. Trying again after a short pause waits for
// it as an ordinary open would, without ever blocking on a FIFO swapped in
// meanwhile.
int open_waiting_for_lease(const char* name, int flags, mode_t mode = 0) {
    constexpr timespec PAUSE {0, 10 * 1000 * 1000};
    for (;;) {
        const int fd = ::open(name, flags, mode);
        if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR)) return fd;
        if (errno != EINTR) ::nanosleep(&PAUSE, nullptr);
    }
}

// After a read or write on `fd` failed: when it failed only because the
// descriptor is non-blocking and not ready yet, waits until it is and
// returns true, so the caller tries again.
bool await_ready(int fd, int error, bool writing) {
    if (error != EAGAIN && error != EWOULDBLOCK) return false;
    pollfd ready {fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    int n;
    do n = ::poll(&ready, 1, -1);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

long read_retrying(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long write_retrying(int fd, const void* data, std::size_t size) {
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

entry_kind kind_of(unsigned char type) {
    switch (type) {
        case DT_REG: return entry_kind::regular;
        case DT_DIR:
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK: return entry_kind::other;
        default: return entry_kind::unknown;  // DT_LNK, DT_UNKNOWN
    }
}

class posix_listing final : public directory_listing {
public:
    // A directory that cannot be opened gives a listing whose first step
    // fails.
    posix_listing() : dir_(::opendir(".")) {}
    ~posix_listing() override {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    posix_listing(const posix_listing&) = delete;
    posix_listing& operator=(const posix_listing&) = delete;

    listing_step next(directory_entry& entry) override {
        if (dir_ == nullptr) return listing_step::failed;
        // readdir tells its end from a failure only through errno.
        errno = 0;
        const dirent* found = ::readdir(dir_);
        if (found == nullptr) return errno == 0 ? listing_step::end : listing_step::failed;
        entry.name.assign(found->d_name);
        entry.kind = kind_of(found->d_type);
        return listing_step::entry;
    }

private:
    DIR* dir_;
};

class posix_system final : public system_interface {
public:
    sys_result output_exists(const std::string& path) override {
        struct stat st {};
        return answer(::lstat(path.c_str(), &st));
    }

    sys_result remove_file(const std::string& path) override {
        return answer(::unlink(path.c_str()));
    }

    item_open open_item(const directory_entry& entry) override {
        const char* name = entry.name.c_str();
        if (entry.kind == entry_kind::other) return {item_status::not_a_file, -1, 0};
        struct stat st {};
        if (entry.kind == entry_kind::unknown) {
            // The existence test follows the link to what it leads to; only
            // a regular file is opened.
            if (::stat(name, &st) != 0) return {status_of_failure(errno), -1, errno};
            if (!S_ISREG(st.st_mode)) return {item_status::not_a_file, -1, 0};
        }
        // O_NONBLOCK: should the entry have been swapped for a FIFO since it
        // was looked at, the open still does not wait for a writer.
        const int fd = open_waiting_for_lease(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return {status_of_failure(errno), -1, errno};
        // What was opened is what counts, not what was listed or looked up:
        // the entry may have been swapped for a FIFO or a directory since.
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return {item_status::unreadable, -1, error};
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return {item_status::not_a_file, -1, 0};
        }
        return {item_status::opened, fd, 0};
    }

    sys_result open_output(const std::string& path, bool truncate) override {
        // O_NOFOLLOW: a name that is still a link (one that could not be
        // removed) fails instead of writing wherever the link points.
        // O_NONBLOCK: an output name that is a FIFO with no reader fails at
        // once instead of hanging the run.
        int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        if (truncate) flags |= O_TRUNC;
        return answer(open_waiting_for_lease(path.c_str(), flags, 0664));
    }

    sys_result read(int fd, void* buffer, std::size_t size) override {
        return answer(read_retrying(fd, buffer, size));
    }

    sys_result write(int fd, const void* data, std::size_t size) override {
        return answer(write_retrying(fd, data, size));
    }

    sys_result close(int fd) override {
        // After EINTR the descriptor is gone all the same.
        return ::close(fd) == 0 || errno == EINTR ? sys_result{} : sys_result::failure(errno);
    }

    std::unique_ptr<directory_listing> list_directory() override {
        return std::make_unique<posix_listing>();
    }

    void write_console(console_stream stream, std::string_view text) override {
        const int fd = stream == console_stream::output ? STDOUT_FILENO : STDERR_FILENO;
        const char* data = text.data();
        std::size_t size = text.size();
        while (size > 0) {
            const long n = write_retrying(fd, data, size);
            if (n < 0 && await_ready(fd, errno, /*writing=*/true)) continue;
            if (n <= 0) break;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void wait_for_enter() override {
        // One read, as a line-buffered console gives it: it returns when
        // Enter is pressed, and at once at the end of input or on an error.
        char line[512];
        while (read_retrying(STDIN_FILENO, line, sizeof line) < 0 &&
               await_ready(STDIN_FILENO, errno, /*writing=*/false)) {
        }
    }

    local_time now() override {
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        ::localtime_r(&now, &tm);
        return {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

// Puts a descriptor into the free slot `fd`, the lowest one, as the
// null device, or else as something that is still no output file: the
// directory opened for reading, or one end of a pipe.
void hold_console_slot(int fd) {
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) opened = ::open(".", O_RDONLY | O_DIRECTORY);
    if (opened < 0) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        // The lower end took the slot; the other one is not needed.
        ::close(ends[1]);
        opened = ends[0];
    }
    // open() takes the lowest free descriptor, which is `fd` itself unless
    // another thread got there first; a descriptor in the slot stays.
    if (opened != fd) ::close(opened);
}

void prepare_console() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) hold_console_slot(fd);
    }
    // A console whose reader has gone away (a closed pipe) must not end the
    // run: its writes fail with EPIPE instead, and are dropped.
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

system_interface& real_system() {
    static posix_system& system = [] () -> posix_system& {
        prepare_console();
        static posix_system instance;
        return instance;
    }();
    return system;
}

}  // namespace ears

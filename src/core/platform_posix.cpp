#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace ears::platform {

namespace {

// Errors of an open or a lookup that mean the name leads nowhere.
bool is_missing(int error) {
    return error == ENOENT || error == ELOOP || error == ENOTDIR || error == ENAMETOOLONG;
}

}  // namespace

int open_item(const char* name, entry_kind kind, item_open_result& result) {
    result = item_open_result::not_openable;
    if (kind == entry_kind::other) {
        errno = EACCES;
        return -1;
    }
    if (kind == entry_kind::unknown) {
        // The existence test follows the link to what it leads to; only a
        // regular file is opened.
        struct stat st {};
        if (::stat(name, &st) != 0) {
            result = item_open_result::missing;
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EACCES;
            return -1;
        }
    }
    // O_NONBLOCK: should the entry have been swapped for a FIFO since it was
    // looked at, the open still does not wait for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (is_missing(errno)) result = item_open_result::missing;
        return -1;
    }
    // A listed regular file is trusted: an fstat would be an eighth of the
    // system calls of an item. Anything that was looked up is checked again
    // on the open descriptor, in case it changed in between.
    struct stat st {};
    if (kind != entry_kind::regular && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    result = item_open_result::opened;
    return fd;
}

int open_output(const char* path, bool truncate) {
    // O_NOFOLLOW: a name that is still a link (one that could not be
    // removed) fails instead of writing wherever the link points.
    // O_NONBLOCK: an output name that is a FIFO with no reader fails at once
    // instead of hanging the run.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (truncate) flags |= O_TRUNC;
    return ::open(path, flags, 0664);
}

bool exists(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0;
}
void remove_file(const char* path) { ::unlink(path); }

long read_file(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long write_file(int fd, const void* data, std::size_t size) {
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

bool await_ready(int fd, bool writing) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd ready {fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    int n;
    do n = ::poll(&ready, 1, -1);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

int close_file(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

struct directory_listing {
    DIR* dir;
};

directory_listing* open_listing() {
    // A listing that could not be opened is still handed out, so that its
    // first step reports the failure.
    return new directory_listing{::opendir(".")};
}

namespace {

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

}  // namespace

listing_step next_entry(directory_listing* listing, std::string& name, entry_kind& kind) {
    if (listing->dir == nullptr) return listing_step::failed;
    // readdir tells its end from a failure only through errno; an entry or
    // the end leaves errno as it was, for a later "errno = %d" line.
    const int saved = errno;
    errno = 0;
    const dirent* entry = ::readdir(listing->dir);
    if (entry == nullptr && errno != 0) return listing_step::failed;
    errno = saved;
    if (entry == nullptr) return listing_step::end;
    name.assign(entry->d_name);
    kind = kind_of(entry->d_type);
    return listing_step::entry;
}

void close_listing(directory_listing* listing) {
    if (listing->dir != nullptr) ::closedir(listing->dir);
    delete listing;
}

local_time local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    return {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void prepare_console() {
    // A console whose reader has gone away (a closed pipe) must not end the
    // run: its writes fail with EPIPE instead, and are dropped.
    ::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

}  // namespace ears::platform

// The system interface on POSIX systems.
#include <dirent.h>
#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/system.h"

namespace ears {

// Outputs grow past 2 GiB and fstat must still describe them; the date
// stamp must hold dates past 2038.
static_assert(sizeof(off_t) >= 8, "file sizes past 2 GiB need a 64-bit off_t");
static_assert(sizeof(std::time_t) >= 8, "dates past 2038 need a 64-bit time_t");

namespace {

// The system's lease-break time, after which it breaks another process's
// lease (a file server's oplock, an NFS delegation) itself. Read once,
// when the first lease is met.
std::int64_t lease_break_time_ms() {
    static const std::int64_t limit = [] {
        long seconds = 45;  // the system's own default
        const int fd = ::open("/proc/sys/fs/lease-break-time", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            char text[32] = {};
            const ssize_t n = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            char* end = nullptr;
            const long read_seconds = n > 0 ? std::strtol(text, &end, 10) : -1;
            if (end != text && read_seconds >= 0 && read_seconds < 24 * 3600) seconds = read_seconds;
        }
        return static_cast<std::int64_t>(seconds) * 1000;
    }();
    return limit;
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
        case DT_BLK: return entry_kind::not_regular;
        default: return entry_kind::unknown;  // DT_LNK, DT_UNKNOWN
    }
}

class posix_entries final : public folder_entries {
public:
    explicit posix_entries(DIR* dir) : dir_(dir) {}
    ~posix_entries() override {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    posix_entries(const posix_entries&) = delete;
    posix_entries& operator=(const posix_entries&) = delete;

    entry_step next(directory_entry& entry) override {
        // readdir tells its end from a failure only through errno.
        errno = 0;
        const dirent* found = ::readdir(dir_);
        if (found == nullptr) return errno == 0 ? entry_step::end : entry_step::failed;
        entry.name.assign(found->d_name);
        entry.kind = kind_of(found->d_type);
        entry.number = static_cast<std::uint64_t>(found->d_ino);
        return entry_step::entry;
    }

private:
    DIR* dir_;
};

file_kind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return file_kind::regular;
    if (S_ISDIR(mode)) return file_kind::directory;
    if (S_ISLNK(mode)) return file_kind::link;
    return file_kind::other;
}

file_facts facts_of(const struct stat& st) {
    file_facts facts;
    facts.kind = kind_of_mode(st.st_mode);
    facts.owner = static_cast<std::uint32_t>(st.st_uid);
    facts.hard_links = static_cast<std::uint64_t>(st.st_nlink);
    facts.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    facts.sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    facts.modified_since_1970 = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    facts.modified_nanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    return facts;
}

// Every open is non-blocking, so that a FIFO can never hang a run (and
// one without a reader fails at once), and never makes a terminal the
// process's console. On a regular file that another process holds a lease
// on, such an open fails at once with EWOULDBLOCK, having told the holder
// to give the lease up, and the caller tries again (lease_wait.h).
int flags_of(open_mode mode) {
    constexpr int ALWAYS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    constexpr int APPEND = O_WRONLY | O_APPEND | O_NOFOLLOW | ALWAYS;
    switch (mode) {
        case open_mode::read:
        case open_mode::hold: return O_RDONLY | O_NOFOLLOW | ALWAYS;
        case open_mode::read_through_link: return O_RDONLY | ALWAYS;
        case open_mode::append: return APPEND;
        case open_mode::append_or_create: return APPEND | O_CREAT;
        case open_mode::create_new: return APPEND | O_CREAT | O_EXCL;
    }
    return O_RDONLY | O_NOFOLLOW | ALWAYS;
}

// A folder of the interface as a descriptor of the *at() calls.
int at(folder_id folder) { return folder == CURRENT_FOLDER ? AT_FDCWD : folder; }

// A descriptor that only names what it opened, for its facts and as the
// folder of the *at() calls: nothing is read, and a folder needs no more
// than to be entered.
#ifdef O_PATH
constexpr int LOOK_ONLY = O_PATH | O_CLOEXEC;
#else
constexpr int LOOK_ONLY = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif
constexpr int FOLDER_STEP = LOOK_ONLY | O_DIRECTORY;

#ifndef RENAME_NOREPLACE
constexpr unsigned RENAME_NOREPLACE = 1U << 0;
#endif
#ifndef RENAME_EXCHANGE
constexpr unsigned RENAME_EXCHANGE = 1U << 1;
#endif

constexpr const char* LOCK_FILE = ".ears-lock";
static_assert(LOCK_FILE_NAME == ".ears-lock", "one lock file");

// A rename of one step with flags (RENAME_NOREPLACE, RENAME_EXCHANGE); a
// file system or a kernel that has no such step answers ENOTSUP.
sys_result rename_with(folder_id folder, const std::string& from, const std::string& to, unsigned flags) {
    const int renamed = ::renameat2(folder == CURRENT_FOLDER ? AT_FDCWD : folder, from.c_str(),
                                    folder == CURRENT_FOLDER ? AT_FDCWD : folder, to.c_str(), flags);
    if (renamed == 0) return sys_result(0L);
    return failure(errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno);
}

// Whether the name of `folder` is the file `file` is.
bool is_named(folder_id folder, const char* name, const struct stat& file) {
    struct stat named {};
    return ::fstatat(folder == CURRENT_FOLDER ? AT_FDCWD : folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == file.st_dev && named.st_ino == file.st_ino;
}

// An open that a signal interrupted is made again.
int open_at(folder_id folder, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::openat(at(folder), name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

class posix_file_system final : public file_system {
public:
    sys_result open(folder_id folder, const std::string& name, open_mode mode) override {
        const int fd = open_at(folder, name.c_str(), flags_of(mode), 0664);
        return answer(fd);
    }

    result<path_start> open_path_start(const std::string& path) override {
        const char* start = !path.empty() && path[0] == '/' ? "/" : ".";
        const int fd = open_at(CURRENT_FOLDER, start, FOLDER_STEP);
        if (fd < 0) return failure(errno);
        return path_start{fd, path};
    }

    sys_result open_folder_step(folder_id from, const std::string& name) override {
        if (name.empty() || name.find('/') != std::string::npos) return failure(EINVAL);
        return answer(open_at(from, name.c_str(), FOLDER_STEP | O_NOFOLLOW));
    }

    result<link_facts> read_link(folder_id from, const std::string& name) override {
        // One descriptor of the entry itself tells its owner and gives its
        // target: a link swapped between the two is never mixed up.
        const int fd = open_at(from, name.c_str(), LOOK_ONLY | O_NOFOLLOW);
        if (fd < 0) return failure(errno);
        struct stat st {};
        link_facts link;
        int error = 0;
        if (::fstat(fd, &st) != 0) {
            error = errno;
        } else {
            link.facts = facts_of(st);
            if (link.facts.kind == file_kind::link) {
                char text[4096];
                const ssize_t n = ::readlinkat(fd, "", text, sizeof text);
                if (n < 0) error = errno;
                else if (static_cast<std::size_t>(n) == sizeof text) error = ENAMETOOLONG;
                else link.target.assign(text, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        if (error != 0) return failure(error);
        return link;
    }

    sys_result rename_replacing(folder_id folder, const std::string& from, const std::string& to) override {
        return answer(::renameat(at(folder), from.c_str(), at(folder), to.c_str()));
    }

    sys_result link_name(folder_id folder, const std::string& existing, const std::string& to) override {
        // Without AT_SYMLINK_FOLLOW a link gets the second name itself.
        return answer(::linkat(at(folder), existing.c_str(), at(folder), to.c_str(), 0));
    }

    sys_result lock_folder(folder_id folder) override {
        // A run that lets go removes the file: a lock taken meanwhile on the
        // file it removed is tried again on the one the name holds now.
        constexpr int TRIES = 8;
        for (int tried = 0; tried < TRIES; ++tried) {
            const int fd = open_at(folder, LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                   0600);
            if (fd < 0) return failure(errno);
            struct stat held {};
            int error = ::fstat(fd, &held) != 0 ? errno : 0;
            if (error == 0 && (!S_ISREG(held.st_mode) || held.st_nlink != 1 || held.st_uid != ::geteuid())) error = EPERM;
            if (error == 0) {
                int locked;
                do locked = ::flock(fd, LOCK_EX | LOCK_NB);
                while (locked != 0 && errno == EINTR);
                if (locked != 0) error = errno == EAGAIN ? EWOULDBLOCK : errno;
            }
            if (error != 0) {
                ::close(fd);
                return failure(error);
            }
            if (is_named(folder, LOCK_FILE, held)) return answer(fd);
            ::close(fd);
        }
        return failure(EWOULDBLOCK);
    }

    sys_result unlock_folder(folder_id folder, int fd) override {
        struct stat held {};
        int error = 0;
        if (::fstat(fd, &held) == 0 && is_named(folder, LOCK_FILE, held) &&
            ::unlinkat(at(folder), LOCK_FILE, 0) != 0)
            error = errno;
        const sys_result closed = close(fd);
        if (error != 0) return failure(error);
        return closed;
    }

    sys_result sync_folder(folder_id folder) override {
        const int fd = open_at(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return failure(errno);
        const sys_result synced = sync_file(fd);
        ::close(fd);
        return synced;
    }

    sys_result sync_file(int fd) override {
        int synced;
        do synced = ::fsync(fd);
        while (synced != 0 && errno == EINTR);
        // A file system that keeps nothing to flush (a pipe, some special
        // file systems) has nothing to lose either.
        if (synced != 0 && (errno == EINVAL || errno == EROFS)) return answer(0);
        return answer(synced);
    }

    sys_result sync_file_system(int fd) override { return answer(::syncfs(fd)); }

    result<file_facts> describe_folder(folder_id folder) override {
        if (folder != CURRENT_FOLDER) return describe(folder);
        struct stat st {};
        if (::fstatat(AT_FDCWD, ".", &st, 0) != 0) return failure(errno);
        return facts_of(st);
    }

    sys_result check_folder_use(folder_id folder) override {
        // The effective user's permissions, as the opens will meet them.
        return answer(::faccessat(at(folder), ".", R_OK | W_OK | X_OK, AT_EACCESS));
    }

    std::string_view path_separators() override { return "/"; }

    void close_folder(folder_id folder) override {
        if (folder != CURRENT_FOLDER) ::close(folder);
    }

    std::optional<std::uint32_t> run_user() override { return static_cast<std::uint32_t>(::geteuid()); }

    result<file_facts> describe(int fd) override {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return failure(errno);
        return facts_of(st);
    }

    result<name_facts> describe_name(folder_id folder, const std::string& name) override {
        struct stat st {};
        if (::fstatat(at(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failure(errno);
        name_facts facts;
        facts.entry = facts_of(st);
        if (facts.entry.kind == file_kind::link) {
            if (::fstatat(at(folder), name.c_str(), &st, 0) == 0) facts.target = facts_of(st);
            else facts.target_error = errno;
        }
        return facts;
    }

    sys_result remove_file(folder_id folder, const std::string& name) override {
        return answer(::unlinkat(at(folder), name.c_str(), 0));
    }

    sys_result rename_no_replace(folder_id folder, const std::string& from, const std::string& to) override {
        return rename_with(folder, from, to, RENAME_NOREPLACE);
    }

    sys_result exchange_names(folder_id folder, const std::string& a, const std::string& b) override {
        return rename_with(folder, a, b, RENAME_EXCHANGE);
    }

    sys_result empty_file(int fd) override { return answer(::ftruncate(fd, 0)); }

    sys_result read(int fd, void* buffer, std::size_t size) override {
        return answer(read_retrying(fd, buffer, size));
    }

    sys_result write(int fd, const void* data, std::size_t size) override {
        return answer(write_retrying(fd, data, size));
    }

    std::optional<std::int64_t> lease_break_ms() override { return lease_break_time_ms(); }

    sys_result close(int fd) override {
        // After EINTR the descriptor is gone all the same.
        return ::close(fd) == 0 || errno == EINTR ? answer(0) : failure(errno);
    }

    result<file_time> modification_time(const directory_entry& entry) override {
        struct stat st {};
        if (::lstat(entry.name.c_str(), &st) != 0) return failure(errno);
        return file_time{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    }

    // Every call is the system's own, holding no state of this class.
    bool takes_calls_from_two_threads() const override { return true; }

    result<std::unique_ptr<folder_entries>> list_folder(folder_id folder) override {
        // The listing takes a descriptor of its own, which closedir() closes.
        const int fd = open_at(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return failure(errno);
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            ::close(fd);
            return failure(error);
        }
        return std::unique_ptr<folder_entries>(std::make_unique<posix_entries>(dir));
    }
};

class posix_console final : public console_interface {
public:
    bool is_terminal(console_stream stream) override {
        return ::isatty(stream == console_stream::output ? 1 : 2) == 1;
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
};

class posix_clock final : public clock_interface {
public:
    std::int64_t monotonic_ms() override {
        timespec t {};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

    void pause_ms(int ms) override {
        const timespec pause {ms / 1000, static_cast<long>(ms % 1000) * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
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
    static system_interface& system = []() -> system_interface& {
        prepare_console();
        static posix_file_system files;
        static posix_console console;
        static posix_clock clock;
        static system_interface parts{files, console, clock};
        return parts;
    }();
    return system;
}

}  // namespace ears

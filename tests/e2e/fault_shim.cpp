// Faults at the level of the system calls, for the end-to-end tests: a
// library that the tests preload into a program (LD_PRELOAD) so that the
// real program meets a disk or a directory that misbehaves in a chosen way.
// It acts only on the name in EARS_FAULT_NAME:
//
//   EARS_FAULT=read_error  every read of that file fails with EIO
//   EARS_FAULT=open_error  its open fails with EMFILE (no descriptors left)
//   EARS_FAULT=vanish      it is removed just before its open
//   EARS_FAULT=fifo        it is swapped for a FIFO just before its open
//   EARS_FAULT=busy        every open of it fails with EAGAIN, as a file
//                          system that never lets a lease go would answer
//   EARS_FAULT=write_error every write to it fails with EIO
//   EARS_FAULT=close_error every close of it fails with EIO (after closing,
//                          as a network file system reports a lost write-back)
//   EARS_FAULT=swap_folder at the first open of the file, the folder
//                          EARS_FAULT_FOLDER is renamed FOLDER.moved and a
//                          link to EARS_FAULT_TARGET takes its name
//   EARS_FAULT=hard_link   just before each open, the name becomes a second
//                          name of the file EARS_FAULT_TARGET (whatever it
//                          named is removed), and just after, the name is
//                          removed again: a neighbour racing the open
//
// EARS_FAULT_KILL_AT=N kills the program (SIGKILL) just before its Nth call
// of open, read, write, close, ftruncate, unlink, link, rename, fsync,
// syncfs or flock, whatever the name: a run cut short at any step. EARS_FAULT_COUNT
// names a file into which the program's end writes how many such calls it
// made.
//
// EARS_FAULT_NO_LINKS=1 refuses every second name (linkat fails with EPERM,
// as on a file system without them), and EARS_FAULT_NO_RENAMEAT2=1 every
// rename of one step with flags (renameat2 fails with EINVAL, as on a
// file system that has neither a rename that never replaces nor an
// exchange of two names).
//
// EARS_FAULT_UNCLASSIFIED=1 makes the directory listing say nothing of any
// entry's kind (as some file systems do), and EARS_FAULT_NO_NULL=1 makes the
// null device impossible to open. EARS_FAULT_REPORT names a file into which
// the program's end writes which of its standard descriptors are open.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The descriptors open on the named file: a program may hold more than
// one (an output is held while each unit opens it again). A program's
// two threads (its items read ahead) call at once.
constexpr int FD_LIMIT = 4096;
std::atomic<bool> faulty_fds[FD_LIMIT] = {};

bool is_faulty(int fd) { return fd >= 0 && fd < FD_LIMIT && faulty_fds[fd]; }

bool is(const char* variable, const char* value) {
    const char* set = std::getenv(variable);
    return set != nullptr && std::strcmp(set, value) == 0;
}

bool is_fault_name(const char* path) {
    const char* name = std::getenv("EARS_FAULT_NAME");
    return name != nullptr && path != nullptr && std::strcmp(path, name) == 0;
}

std::atomic<long> call_count{0};

// Counts a call that changes or reads the disk; at the one the test
// names, the program dies before it is made.
void count_call() {
    static const long kill_at = [] {
        const char* set = std::getenv("EARS_FAULT_KILL_AT");
        return set != nullptr ? std::atol(set) : 0L;
    }();
    if (++call_count == kill_at && kill_at > 0) ::kill(::getpid(), SIGKILL);
}

__attribute__((destructor)) void write_call_count() {
    const char* file = std::getenv("EARS_FAULT_COUNT");
    if (file == nullptr) return;
    const std::string count = std::to_string(call_count.load()) + "\n";
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, count.data(), count.size());
    ::close(fd);
}

template <class F>
F next(const char* symbol) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

// What happens to the named file (in the folder `at`) before the real
// open; -1 with errno set when the open is to fail instead.
int before_open(int at, const char* path) {
    if (path != nullptr && std::strcmp(path, "/dev/null") == 0 && is("EARS_FAULT_NO_NULL", "1")) {
        errno = EACCES;
        return -1;
    }
    if (!is_fault_name(path)) return 0;
    if (is("EARS_FAULT", "swap_folder")) {
        // Once: the folder is moved away and a link to another takes its
        // name, as a neighbour would do while the run writes.
        static bool swapped = false;
        const char* folder = std::getenv("EARS_FAULT_FOLDER");
        const char* target = std::getenv("EARS_FAULT_TARGET");
        if (!swapped && folder != nullptr && target != nullptr) {
            swapped = true;
            const std::string moved = std::string(folder) + ".moved";
            (void)::rename(folder, moved.c_str());
            (void)::symlink(target, folder);
        }
        return 0;
    }
    if (is("EARS_FAULT", "open_error")) {
        errno = EMFILE;
        return -1;
    }
    if (is("EARS_FAULT", "busy")) {
        errno = EAGAIN;
        return -1;
    }
    if (is("EARS_FAULT", "vanish")) ::unlinkat(at, path, 0);
    if (is("EARS_FAULT", "hard_link")) {
        ::unlinkat(at, path, 0);
        const char* target = std::getenv("EARS_FAULT_TARGET");
        if (target != nullptr) (void)::linkat(AT_FDCWD, target, at, path, 0);
    }
    if (is("EARS_FAULT", "fifo")) {
        ::unlinkat(at, path, 0);
        ::mkfifoat(at, path, 0644);
    }
    return 0;
}

int opened(const char* path, int fd) {
    if (fd >= 0 && fd < FD_LIMIT && is_fault_name(path)) faulty_fds[fd] = true;
    return fd;
}

using open_function = int (*)(const char*, int, ...);
using openat_function = int (*)(int, const char*, int, ...);
using read_function = ssize_t (*)(int, void*, size_t);
using readdir_function = dirent* (*)(DIR*);
using readdir64_function = dirent64* (*)(DIR*);

// Every open, by name or relative to a folder, goes through here to the
// system's openat (or openat64).
int openat_with(const char* symbol, int at, const char* path, int flags, mode_t mode) {
    count_call();
    if (before_open(at, path) != 0) return -1;
    const int fd = next<openat_function>(symbol)(at, path, flags, mode);
    const int error = errno;
    if (is_fault_name(path) && is("EARS_FAULT", "hard_link")) ::unlinkat(at, path, 0);
    errno = error;
    return opened(path, fd);
}

ssize_t read_with(const char* symbol, int fd, void* buffer, size_t size) {
    count_call();
    if (is_faulty(fd) && is("EARS_FAULT", "read_error")) {
        errno = EIO;
        return -1;
    }
    return next<read_function>(symbol)(fd, buffer, size);
}

mode_t mode_argument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// At the end of the program: "012" less the standard descriptors that are
// closed by then. Only the first process to end writes it: the program
// ends before any wrapper around it that loads this library too.
__attribute__((destructor)) void report_standard_descriptors() {
    const char* report = std::getenv("EARS_FAULT_REPORT");
    if (report == nullptr) return;
    char held[4] = {};
    int n = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) held[n++] = static_cast<char>('0' + fd);
    }
    const int out = next<open_function>("open")(report, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) return;
    (void)!::write(out, held, static_cast<size_t>(n));
    next<int (*)(int)>("close")(out);
}

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return openat_with("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return openat_with("openat64", AT_FDCWD, path, flags, mode);
}

int openat(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return openat_with("openat", at, path, flags, mode);
}

int openat64(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return openat_with("openat64", at, path, flags, mode);
}

int close(int fd) {
    count_call();
    const bool faulty = is_faulty(fd);
    if (faulty) faulty_fds[fd] = false;
    const int closed = next<int (*)(int)>("close")(fd);
    if (faulty && closed == 0 && is("EARS_FAULT", "close_error")) {
        errno = EIO;
        return -1;
    }
    return closed;
}

ssize_t write(int fd, const void* data, size_t size) {
    count_call();
    if (is_faulty(fd) && is("EARS_FAULT", "write_error")) {
        errno = EIO;
        return -1;
    }
    return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

ssize_t read(int fd, void* buffer, size_t size) { return read_with("read", fd, buffer, size); }

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t) {
    return read_with("read", fd, buffer, size);
}

int ftruncate(int fd, off_t length) {
    count_call();
    return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int unlinkat(int at, const char* path, int flags) {
    count_call();
    return next<int (*)(int, const char*, int)>("unlinkat")(at, path, flags);
}

int linkat(int from_at, const char* from, int to_at, const char* to, int flags) {
    count_call();
    if (is("EARS_FAULT_NO_LINKS", "1")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(from_at, from, to_at, to, flags);
}

int renameat(int from_at, const char* from, int to_at, const char* to) {
    count_call();
    return next<int (*)(int, const char*, int, const char*)>("renameat")(from_at, from, to_at, to);
}

int fsync(int fd) {
    count_call();
    return next<int (*)(int)>("fsync")(fd);
}

int syncfs(int fd) {
    count_call();
    return next<int (*)(int)>("syncfs")(fd);
}

int flock(int fd, int operation) {
    count_call();
    return next<int (*)(int, int)>("flock")(fd, operation);
}

int renameat2(int from_at, const char* from, int to_at, const char* to, unsigned flags) {
    count_call();
    if (is("EARS_FAULT_NO_RENAMEAT2", "1")) {
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from_at, from, to_at, to,
                                                                                  flags);
}

dirent* readdir(DIR* dir) {
    dirent* entry = next<readdir_function>("readdir")(dir);
    if (entry != nullptr && is("EARS_FAULT_UNCLASSIFIED", "1")) entry->d_type = DT_UNKNOWN;
    return entry;
}

dirent64* readdir64(DIR* dir) {
    dirent64* entry = next<readdir64_function>("readdir64")(dir);
    if (entry != nullptr && is("EARS_FAULT_UNCLASSIFIED", "1")) entry->d_type = DT_UNKNOWN;
    return entry;
}

}  // extern "C"

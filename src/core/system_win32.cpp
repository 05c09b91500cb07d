// The system interface on Windows.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <ctime>

#include "system.h"

namespace ears {

namespace {

sys_result answer(long value) { return value >= 0 ? sys_result{value, 0} : sys_result::failure(errno); }

// Files are opened in binary mode underneath, shared with other processes:
// the programs do their own line-end translation.
int open_shared(const char* name, int flags, int mode) {
    return _sopen(name, flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, mode);
}

class win32_listing final : public directory_listing {
public:
    win32_listing() {
        // Every name, filtered by the caller: a "*.itm" search would also
        // match 8.3 short names such as those of a.itmx or a.itm~.
        find_ = FindFirstFileA("*", &data_);
        pending_ = find_ != INVALID_HANDLE_VALUE;
        // An empty directory (the root of a drive has no "." entry) is not a
        // failure.
        failed_ = !pending_ && GetLastError() != ERROR_FILE_NOT_FOUND;
    }
    ~win32_listing() override {
        if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
    }
    win32_listing(const win32_listing&) = delete;
    win32_listing& operator=(const win32_listing&) = delete;

    listing_step next(directory_entry& entry) override {
        if (find_ == INVALID_HANDLE_VALUE) return failed_ ? listing_step::failed : listing_step::end;
        if (!pending_ && !FindNextFileA(find_, &data_))
            return GetLastError() == ERROR_NO_MORE_FILES ? listing_step::end : listing_step::failed;
        pending_ = false;
        entry.name.assign(data_.cFileName);
        const DWORD attributes = data_.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) entry.kind = entry_kind::unknown;
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY) entry.kind = entry_kind::other;
        else entry.kind = entry_kind::regular;
        return listing_step::entry;
    }

private:
    HANDLE find_;
    WIN32_FIND_DATAA data_ {};
    bool pending_ = false;  // data_ holds an entry not yet handed out
    bool failed_ = false;   // the listing could not be started
};

class win32_system final : public system_interface {
public:
    // GetFileAttributesA looks at a link itself, so a dangling one counts.
    sys_result output_exists(const std::string& path) override {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return {};
        return sys_result::failure(ENOENT);
    }

    sys_result remove_file(const std::string& path) override {
        return answer(_unlink(path.c_str()));
    }

    item_open open_item(const directory_entry& entry) override {
        const char* name = entry.name.c_str();
        if (entry.kind == entry_kind::other) return {item_status::not_a_file, -1, 0};
        const DWORD attributes = GetFileAttributesA(name);
        if (attributes == INVALID_FILE_ATTRIBUTES) return {item_status::missing, -1, ENOENT};
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {item_status::not_a_file, -1, 0};
        const int fd = open_shared(name, _O_RDONLY, 0);
        if (fd < 0) {
            // A link whose target is gone is there by its attributes but
            // opens as missing.
            const int error = errno;
            return {error == ENOENT ? item_status::missing : item_status::not_a_file, -1, error};
        }
        // Only disk files: a device name such as CON must not wait for input.
        if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
            _close(fd);
            return {item_status::not_a_file, -1, 0};
        }
        return {item_status::opened, fd, 0};
    }

    sys_result open_output(const std::string& path, bool truncate) override {
        // A name that is a reparse point (a symbolic link or a junction) is
        // never opened, so nothing is written through it to a file elsewhere.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return sys_result::failure(EACCES);
        int flags = _O_WRONLY | _O_APPEND | _O_CREAT;
        if (truncate) flags |= _O_TRUNC;
        return answer(open_shared(path.c_str(), flags, _S_IREAD | _S_IWRITE));
    }

    sys_result read(int fd, void* buffer, std::size_t size) override {
        return answer(_read(fd, buffer, static_cast<unsigned>(size)));
    }

    sys_result write(int fd, const void* data, std::size_t size) override {
        return answer(_write(fd, data, static_cast<unsigned>(size)));
    }

    sys_result close(int fd) override { return answer(_close(fd)); }

    std::unique_ptr<directory_listing> list_directory() override {
        return std::make_unique<win32_listing>();
    }

    void write_console(console_stream stream, std::string_view text) override {
        const int fd = stream == console_stream::output ? 1 : 2;
        const char* data = text.data();
        std::size_t size = text.size();
        while (size > 0) {
            const int n = _write(fd, data, static_cast<unsigned>(size));
            if (n <= 0) break;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    // Console and pipe handles of the C runtime always block: one read
    // returns at Enter, at the end of input or on an error.
    void wait_for_enter() override {
        char line[512];
        (void)_read(0, line, sizeof line);
    }

    local_time now() override {
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_s(&tm, &now);
        return {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

// The C runtime would turn every LF on the console into CR LF; the programs
// write their own bytes, the same on every system.
void prepare_console() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

}  // namespace

system_interface& real_system() {
    static win32_system& system = [] () -> win32_system& {
        prepare_console();
        static win32_system instance;
        return instance;
    }();
    return system;
}

}  // namespace ears

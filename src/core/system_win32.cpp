// The system interface on Windows. Names travel through the programs as
// WTF-8, which turns back into exactly the UTF-16 the system listed, and
// are written as UTF-8; they meet the system only through its
// wide-character ("W") calls and as full "\\?\" paths: every listed entry
// is opened as itself, whatever its name, never as a look-alike of the
// process's code page or a short name, never as a device (AUX, CON, NUL,
// PRN, COM1, LPT1 with any extension), and past 260 characters as well.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/system.h"
#include "core/system_win32_errors.h"
#include "core/wtf8.h"

namespace ears {

// The widths the code relies on, held in the 32-bit and the 64-bit build
// alike.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide names are UTF-16 code units");
static_assert(sizeof(intptr_t) == sizeof(HANDLE), "a handle passes to the C runtime whole");
static_assert(sizeof(DWORD) == 4, "lengths of the wide calls are 32-bit counts");
static_assert(sizeof(__time64_t) == 8, "the date stamp must hold dates past 2038");
static_assert(sizeof(__int64) == 8 && sizeof(std::int64_t) == 8,
              "file times are 64-bit counts of 100 ns");
// A unit, a block or a console message is far shorter than 2 GiB: the
// unsigned int of _read and _write and the long of a count take them whole.
static_assert(sizeof(unsigned) == 4 && sizeof(long) == 4, "counts of the C runtime");

namespace {

sys_result answer(long value) { return value >= 0 ? sys_result{value, 0} : sys_result::failure(errno); }

std::wstring wide(std::string_view text) {
    const std::u16string units = utf16_from_wtf8(text);
    return std::wstring(units.begin(), units.end());
}

// The current directory as the start of a "\\?\" path, which the system
// takes as it is: no device names, no trailing dots or spaces dropped, no
// length limit of 260. Taken once; the programs never change directory.
const std::wstring& directory_prefix() {
    static const std::wstring prefix = [] {
        std::wstring cwd(MAX_PATH, L'\0');
        DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), &cwd[0]);
        if (n >= cwd.size()) {
            cwd.resize(n);
            n = GetCurrentDirectoryW(n, &cwd[0]);
        }
        cwd.resize(n);
        if (n == 0) return std::wstring();  // relative names, as a last resort
        std::wstring full;
        if (cwd.compare(0, 4, L"\\\\?\\") == 0) full = cwd;
        else if (cwd.compare(0, 2, L"\\\\") == 0) full = L"\\\\?\\UNC\\" + cwd.substr(2);
        else full = L"\\\\?\\" + cwd;
        if (full.back() != L'\\') full += L'\\';
        return full;
    }();
    return prefix;
}

// A name of the current directory as the full path that opens exactly it.
std::wstring full_path(std::string_view name) { return directory_prefix() + wide(name); }

sys_result failure_of(DWORD error) { return sys_result::failure(error_number_of(error)); }

// The handle as a descriptor of the C runtime, which owns it from then on.
int descriptor_of(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// A regular file on a disk: not a directory, a device, a pipe or a
// reparse point (a symbolic link or a junction); with `one_name`, also no
// file with a second name (a hard link).
bool is_regular_disk_file(HANDLE handle, bool one_name = false) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    if (one_name && info.nNumberOfLinks != 1) return false;
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class win32_listing final : public directory_listing {
public:
    win32_listing() {
        // Every name, filtered by the caller: a "*.itm" search would also
        // match 8.3 short names such as those of a.itmx or a.itm~.
        find_ = FindFirstFileW((directory_prefix() + L"*").c_str(), &data_);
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

    // The directory cannot be listed at all.
    bool could_not_start() const { return failed_; }

    listing_step next(directory_entry& entry) override {
        if (find_ == INVALID_HANDLE_VALUE) return failed_ ? listing_step::failed : listing_step::end;
        if (!pending_ && !FindNextFileW(find_, &data_))
            return GetLastError() == ERROR_NO_MORE_FILES ? listing_step::end : listing_step::failed;
        pending_ = false;
        const auto* units = reinterpret_cast<const char16_t*>(data_.cFileName);
        entry.name = wtf8_from_utf16(units);
        entry.shown_name = utf8_where_it_differs(entry.name);
        const DWORD attributes = data_.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) entry.kind = entry_kind::unknown;
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY) entry.kind = entry_kind::other;
        else entry.kind = entry_kind::regular;
        return listing_step::entry;
    }

private:
    HANDLE find_;
    WIN32_FIND_DATAW data_ {};
    bool pending_ = false;  // data_ holds an entry not yet handed out
    bool failed_ = false;   // the listing could not be started
};

class win32_system final : public system_interface {
public:
    // GetFileAttributesW looks at a link itself, so a dangling one counts.
    sys_result output_exists(const std::string& path) override {
        if (GetFileAttributesW(full_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return {};
        return failure_of(GetLastError());
    }

    // DeleteFileW removes a symbolic link itself, never what it points to.
    sys_result remove_file(const std::string& path) override {
        if (DeleteFileW(full_path(path).c_str())) return {};
        return failure_of(GetLastError());
    }

    item_open open_item(const directory_entry& entry) override {
        if (entry.kind == entry_kind::other) return {item_status::not_a_file, 0, -1};
        // Shared with every other process, reading, writing or deleting; a
        // link is followed to its file.
        const HANDLE handle = CreateFileW(full_path(entry.name).c_str(), GENERIC_READ, SHARE_ALL,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A directory cannot be opened so, and says "access denied":
            // it is no file, as on other systems, not a file one may not read.
            const DWORD attributes = GetFileAttributesW(full_path(entry.name).c_str());
            if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return {item_status::not_a_file, 0, -1};
            return {status_of_error(error), error_number_of(error), -1};
        }
        // What was opened is checked: a device name such as CON must not
        // wait for input, and nothing but a regular disk file is read.
        if (!is_regular_disk_file(handle)) {
            CloseHandle(handle);
            return {item_status::not_a_file, 0, -1};
        }
        const int fd = descriptor_of(handle, _O_RDONLY);
        if (fd < 0) return {item_status::unreadable, EMFILE, -1};
        return {item_status::opened, 0, fd};
    }

    sys_result open_output(const std::string& path, bool truncate) override {
        // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or a junction
        // itself, not what it points to; the handle then shows it, and it
        // is closed unwritten. So nothing is ever written through a link,
        // and nothing lies between the check and the open.
        const HANDLE handle =
            CreateFileW(full_path(path).c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return failure_of(GetLastError());
        // Nor is a file written that has a second name: a hard link put in
        // its place may lead outside the directory.
        if (!is_regular_disk_file(handle, /*one_name=*/true)) {
            CloseHandle(handle);
            return sys_result::failure(EACCES);
        }
        if (truncate && !SetEndOfFile(handle)) {  // the new handle stands at offset 0
            const DWORD error = GetLastError();
            CloseHandle(handle);
            return failure_of(error);
        }
        const int fd = descriptor_of(handle, _O_WRONLY | _O_APPEND);
        if (fd < 0) return sys_result::failure(EMFILE);
        return {fd, 0};
    }

    sys_result read(int fd, void* buffer, std::size_t size) override {
        return answer(_read(fd, buffer, static_cast<unsigned>(size)));
    }

    sys_result write(int fd, const void* data, std::size_t size) override {
        return answer(_write(fd, data, static_cast<unsigned>(size)));
    }

    sys_result close(int fd) override { return answer(_close(fd)); }

    std::int64_t monotonic_ms() override { return static_cast<std::int64_t>(GetTickCount64()); }

    void pause_ms(int ms) override { Sleep(static_cast<DWORD>(ms)); }

    // Windows answers a file held by another process as a sharing
    // violation, which is never waited for; this bound is for form's sake.
    std::int64_t lease_wait_limit_ms() override { return 46 * 1000; }

    // GetFileAttributesExW looks at a link itself, not at what it leads to.
    sys_result modification_time(const directory_entry& entry, file_time& time) override {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (!GetFileAttributesExW(full_path(entry.name).c_str(), GetFileExInfoStandard, &data))
            return failure_of(GetLastError());
        // 100-nanosecond ticks since 1601.
        const std::int64_t ticks =
            (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime;
        time = {ticks / 10000000, (ticks % 10000000) * 100};
        return {};
    }

    std::unique_ptr<directory_listing> list_directory() override {
        auto listing = std::make_unique<win32_listing>();
        if (listing->could_not_start()) return nullptr;
        return listing;
    }

    // Names are UTF-8, as on Linux. A real console is given them through
    // its wide-character call, so that they show as they were typed; a
    // file or a pipe takes the UTF-8 bytes.
    void write_console(console_stream stream, std::string_view text) override {
        const int fd = stream == console_stream::output ? 1 : 2;
        const HANDLE handle = GetStdHandle(stream == console_stream::output ? STD_OUTPUT_HANDLE
                                                                            : STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
            const std::wstring shown = wide(text);
            DWORD written = 0;
            WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
            return;
        }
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

    // The 64-bit calls, whatever width time_t has: a 32-bit build's own
    // time_t ends in 2038.
    local_time now() override {
        const __time64_t now = _time64(nullptr);
        std::tm tm {};
        _localtime64_s(&tm, &now);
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

item_status status_of_error(unsigned long error) {
    return item_status_of_error(error_number_of(error));
}

int error_number_of(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_CANT_RESOLVE_FILENAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_DIRECTORY: return EACCES;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        // Another process holds the file: its ear is missing this time.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        default: return EIO;
    }
}

system_interface& real_system() {
    static win32_system& system = [] () -> win32_system& {
        prepare_console();
        static win32_system instance;
        return instance;
    }();
    return system;
}

}  // namespace ears

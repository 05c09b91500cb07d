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
#include <winternl.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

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


std::wstring wide(std::string_view text) {
    const std::u16string units = utf16_from_wtf8(text);
    return std::wstring(units.begin(), units.end());
}

// A whole path ("C:\\a", "\\\\server\\share\\a") in the long form "\\?\",
// which the system takes as it is: no device names, no trailing dots or
// spaces dropped, no length limit of 260. One already long stays as it is.
std::wstring long_form(const std::wstring& whole) {
    if (whole.compare(0, 4, L"\\\\?\\") == 0) return whole;
    if (whole.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + whole.substr(2);
    return L"\\\\?\\" + whole;
}

// What GetFullPathNameW makes of a path: relative to the current
// directory, "." and ".." taken out by their text; empty when it cannot.
std::wstring full_path_name(const std::wstring& given) {
    const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(given.c_str(), n, &full[0], nullptr);
    full.resize(written < n ? written : 0);
    return full;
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
        std::wstring full = long_form(cwd);
        if (full.back() != L'\\') full += L'\\';
        return full;
    }();
    return prefix;
}

// A path as the full "\\?\" path that opens exactly it: a listed name
// of the current directory as it is; a path the owner wrote (with folders
// or a drive) completed and with its separators made the system's own.
std::wstring full_path(std::string_view name) {
    if (name.find_first_of("/\\:") == std::string_view::npos) return directory_prefix() + wide(name);
    const std::wstring given = wide(name);
    if (given.compare(0, 4, L"\\\\?\\") == 0) return given;
    const std::wstring full = full_path_name(given);
    return full.empty() ? given : long_form(full);
}

// A folder the run holds: its handle, shared for reading and
// writing but not for deleting, so that no one can rename or remove it
// while the run writes into it; its names are opened through it.
struct held_folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

std::vector<held_folder>& held_folders() {
    static std::vector<held_folder> folders;
    return folders;
}

const held_folder* folder_of(folder_id folder) {
    std::vector<held_folder>& folders = held_folders();
    if (folder < 0 || static_cast<std::size_t>(folder) >= folders.size()) return nullptr;
    const held_folder& held = folders[static_cast<std::size_t>(folder)];
    return held.handle == INVALID_HANDLE_VALUE ? nullptr : &held;
}

// The failure of a Windows call, as its error number.
failure_of<int> windows_failure(DWORD error) { return failure(error_number_of(error)); }

// The error number of the thread's last Windows error.
int last_error() { return error_number_of(GetLastError()); }

// The handle as a descriptor of the C runtime, which owns it from then on.
int descriptor_of(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

// The facts of an open handle: a file on a disk by its attributes, anything
// else (a console, a pipe, a device) as other. Windows files have no
// owners here: links are not followed to another user's files by rule of
// the system's own permissions.
result<file_facts> facts_of_handle(HANDLE handle) {
    file_facts facts;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts.kind = file_kind::other;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) return failure(last_error());
    const DWORD attributes = info.dwFileAttributes;
    facts.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? file_kind::link
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0  ? file_kind::directory
                                                                  : file_kind::regular;
    facts.hard_links = info.nNumberOfLinks;
    // 100-nanosecond ticks since 1601, 11,644,473,600 seconds before 1970.
    const std::int64_t ticks = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                               info.ftLastWriteTime.dwLowDateTime;
    // Ticks of 100 ns since 1601; a time before 1970 still rounds down.
    std::int64_t seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    if (rest < 0) {
        --seconds;
        rest += 10000000;
    }
    facts.modified_since_1970 = seconds - 11644473600LL;
    facts.modified_nanoseconds = static_cast<std::int32_t>(rest * 100);
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return facts;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a held folder is opened for: its names listed, entered, described.
constexpr DWORD FOLDER_ACCESS = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Keeps a handle as a held folder when it is one; closes it otherwise.
sys_result hold_folder(HANDLE handle) {
    const result<file_facts> facts = facts_of_handle(handle);
    if (!facts.ok() || facts->kind != file_kind::directory) {
        CloseHandle(handle);
        return failure(ENOTDIR);
    }
    held_folders().push_back({handle});
    return sys_result(static_cast<long>(held_folders().size() - 1));
}

// A path the owner wrote, made whole by the system: "C:\\a\\b" or
// "\\\\server\\share\\a"; empty when it cannot be.
std::wstring whole_path(std::string_view path) {
    const std::wstring given = wide(path.empty() ? std::string_view(".") : path);
    const std::wstring whole = full_path_name(given);
    // A path given in the long form is whole already.
    if (whole.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + whole.substr(8);
    if (whole.compare(0, 4, L"\\\\?\\") == 0) return whole.substr(4);
    return whole;
}

// The length of a whole path's root with its separator: "C:\\", or
// "\\\\server\\share\\"; 0 for anything else.
std::size_t root_length(const std::wstring& whole) {
    if (whole.size() >= 3 && whole[1] == L':' && whole[2] == L'\\') return 3;
    if (whole.compare(0, 2, L"\\\\") != 0 || whole.compare(0, 4, L"\\\\?\\") == 0) return 0;
    const std::size_t server_end = whole.find(L'\\', 2);
    if (server_end == std::wstring::npos) return 0;
    const std::size_t share_end = whole.find(L'\\', server_end + 1);
    return share_end == std::wstring::npos ? whole.size() : share_end + 1;
}

// An entry as a listing gives it: its name, and what its attributes say.
void fill_entry(directory_entry& entry, std::u16string_view units, DWORD attributes) {
    entry.name = wtf8_from_utf16(units);
    entry.shown_name = utf8_where_it_differs(entry.name);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) entry.kind = entry_kind::unknown;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY) entry.kind = entry_kind::not_regular;
    else entry.kind = entry_kind::regular;
}

// The entries of a held folder, read through its own handle: the folder
// the run holds, whatever has become of its path.
class held_folder_entries final : public folder_entries {
public:
    explicit held_folder_entries(HANDLE folder) : folder_(folder), buffer_(8 * 1024) {}

    entry_step next(directory_entry& entry) override {
        if (at_ == nullptr) {
            if (done_) return entry_step::end;
            const FILE_INFO_BY_HANDLE_CLASS kind = started_ ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
            started_ = true;
            if (!GetFileInformationByHandleEx(folder_, kind, buffer_.data(),
                                              static_cast<DWORD>(buffer_.size() * sizeof buffer_[0]))) {
                done_ = true;
                return GetLastError() == ERROR_NO_MORE_FILES ? entry_step::end : entry_step::failed;
            }
            at_ = reinterpret_cast<const char*>(buffer_.data());
        }
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at_);
        at_ = info->NextEntryOffset == 0 ? nullptr : at_ + info->NextEntryOffset;
        fill_entry(entry,
                   std::u16string_view(reinterpret_cast<const char16_t*>(info->FileName),
                                       info->FileNameLength / sizeof(wchar_t)),
                   info->FileAttributes);
        return entry_step::entry;
    }

private:
    HANDLE folder_;
    std::vector<std::uint64_t> buffer_;  // aligned as the entries need
    const char* at_ = nullptr;           // the next entry in the buffer
    bool started_ = false;
    bool done_ = false;
};

class win32_entries final : public folder_entries {
public:
    explicit win32_entries(const std::wstring& prefix) {
        // Every name, filtered by the caller: a "*.itm" search would also
        // match 8.3 short names such as those of a.itmx or a.itm~.
        find_ = FindFirstFileW((prefix + L"*").c_str(), &data_);
        pending_ = find_ != INVALID_HANDLE_VALUE;
        // An empty directory (the root of a drive has no "." entry) is not a
        // failure.
        const DWORD why = pending_ ? ERROR_SUCCESS : GetLastError();
        failed_ = !pending_ && why != ERROR_FILE_NOT_FOUND;
        error_ = failed_ ? error_number_of(why) : 0;
    }
    ~win32_entries() override {
        if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
    }
    win32_entries(const win32_entries&) = delete;
    win32_entries& operator=(const win32_entries&) = delete;

    // The directory cannot be listed at all: why, or 0.
    int could_not_start() const { return error_; }

    entry_step next(directory_entry& entry) override {
        if (find_ == INVALID_HANDLE_VALUE) return failed_ ? entry_step::failed : entry_step::end;
        if (!pending_ && !FindNextFileW(find_, &data_))
            return GetLastError() == ERROR_NO_MORE_FILES ? entry_step::end : entry_step::failed;
        pending_ = false;
        fill_entry(entry, reinterpret_cast<const char16_t*>(data_.cFileName), data_.dwFileAttributes);
        return entry_step::entry;
    }

private:
    HANDLE find_;
    WIN32_FIND_DATAW data_ {};
    bool pending_ = false;  // data_ holds an entry not yet handed out
    bool failed_ = false;   // the listing could not be started
    int error_ = 0;         // ... and why
};

// A handle that closes itself, for the lookups of a name.
struct scoped_handle {
    HANDLE handle;
    ~scoped_handle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// How a name is opened: what for, shared how, made or not (CreateFileW's
// OPEN_EXISTING, OPEN_ALWAYS, CREATE_NEW), whether a link is followed, and
// whether a directory may be opened too.
struct open_request {
    DWORD access;
    DWORD share;
    DWORD disposition;
    bool follow;
    bool directory_too;
    bool delete_on_close = false;
};

// One name, never a path: a name given relative to a held folder's handle
// cannot leave the folder.
bool is_one_name(const std::wstring& name) {
    return !name.empty() && name.size() <= 255 && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// Opens a name of a held folder through the folder's own handle, as
// openat() does on POSIX: the name is looked up in the folder the run
// holds, whatever has become of the path that led there.
HANDLE open_in_held_folder(HANDLE folder, const std::wstring& name, const open_request& how) {
    if (!is_one_name(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<PWSTR>(name.c_str());
    object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
    const ULONG disposition = how.disposition == OPEN_ALWAYS ? FILE_OPEN_IF
                              : how.disposition == CREATE_NEW ? FILE_CREATE
                                                              : FILE_OPEN;
    const ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | (how.follow ? 0 : FILE_OPEN_REPARSE_POINT) |
                          (how.directory_too ? 0 : FILE_NON_DIRECTORY_FILE) |
                          (how.delete_on_close ? FILE_DELETE_ON_CLOSE : 0);
    IO_STATUS_BLOCK io {};
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status = NtCreateFile(&handle, how.access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, how.share, disposition, options, nullptr, 0);
    if (status < 0) {
        SetLastError(RtlNtStatusToDosError(status));
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Opens a name of the current directory by its full path, or of a held
// folder through the folder's handle; GetLastError() tells why not.
HANDLE open_name(folder_id folder, std::string_view name, const open_request& how) {
    if (folder != CURRENT_FOLDER) {
        const held_folder* held = folder_of(folder);
        if (held == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return INVALID_HANDLE_VALUE;
        }
        return open_in_held_folder(held->handle, wide(name), how);
    }
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (how.follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT) |
                        (how.directory_too ? FILE_FLAG_BACKUP_SEMANTICS : 0) |
                        (how.delete_on_close ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    return CreateFileW(full_path(name).c_str(), how.access, how.share, nullptr, how.disposition, flags,
                       nullptr);
}

// Opens a name only to ask what it is: a link itself, or what it leads
// to; a directory too.
HANDLE open_to_describe(folder_id folder, std::string_view name, bool follow) {
    return open_name(folder, name, {FILE_READ_ATTRIBUTES, SHARE_ALL, OPEN_EXISTING, follow, true});
}

// Gives the file `file` the name `to` in the held folder `held`, never
// made a path of the current directory: a rename or a second name
// (FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION, which share one
// layout), replacing what has the name or not.
template <typename Information>
sys_result set_name_in_held_folder(HANDLE file, const held_folder& held, const std::string& to, bool replace,
                                   FILE_INFORMATION_CLASS kind) {
    const std::wstring new_name = wide(to);
    if (!is_one_name(new_name)) return failure(EINVAL);
    std::vector<std::uint64_t> buffer(
        (sizeof(Information) + new_name.size() * sizeof(wchar_t)) / sizeof(std::uint64_t) + 1);
    auto* information = reinterpret_cast<Information*>(buffer.data());
    information->ReplaceIfExists = replace ? TRUE : FALSE;
    information->RootDirectory = held.handle;
    information->FileNameLength = static_cast<ULONG>(new_name.size() * sizeof(wchar_t));
    std::copy(new_name.begin(), new_name.end(), information->FileName);
    IO_STATUS_BLOCK io {};
    const NTSTATUS status =
        NtSetInformationFile(file, &io, information, static_cast<ULONG>(buffer.size() * sizeof buffer[0]), kind);
    if (status < 0) return windows_failure(RtlNtStatusToDosError(status));
    return sys_result(0L);
}

// Renames a name of a folder; without replacing, a taken name is never
// replaced. In a held folder the new name is given in the folder the run
// holds.
sys_result rename_in(folder_id folder, const std::string& from, const std::string& to, bool replace) {
    if (folder == CURRENT_FOLDER) {
        if (MoveFileExW(full_path(from).c_str(), full_path(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
            return sys_result(0L);
        return windows_failure(GetLastError());
    }
    const held_folder* held = folder_of(folder);
    const scoped_handle file {open_name(folder, from, {DELETE, SHARE_ALL, OPEN_EXISTING, false, false})};
    if (held == nullptr || file.handle == INVALID_HANDLE_VALUE) return windows_failure(GetLastError());
    return set_name_in_held_folder<FILE_RENAME_INFORMATION>(file.handle, *held, to, replace, FileRenameInformation);
}

// Gives the entry `existing` of a folder the second name `to` (a link or
// junction itself, never what it leads to), never over a taken name. In a
// held folder the name is given in the folder the run holds.
sys_result link_in(folder_id folder, const std::string& existing, const std::string& to) {
    if (folder == CURRENT_FOLDER) {
        if (CreateHardLinkW(full_path(to).c_str(), full_path(existing).c_str(), nullptr)) return sys_result(0L);
        return windows_failure(GetLastError());
    }
    const held_folder* held = folder_of(folder);
    const scoped_handle file {open_name(folder, existing, {0, SHARE_ALL, OPEN_EXISTING, false, false})};
    if (held == nullptr || file.handle == INVALID_HANDLE_VALUE) return windows_failure(GetLastError());
    return set_name_in_held_folder<FILE_LINK_INFORMATION>(file.handle, *held, to, false,
                                                          static_cast<FILE_INFORMATION_CLASS>(FileLinkInformation));
}

class win32_file_system final : public file_system {
public:
    sys_result open(folder_id folder, const std::string& name, open_mode mode) override {
        const bool follow = mode == open_mode::read_through_link;
        const bool holding = mode == open_mode::hold;
        const bool reading = follow || holding || mode == open_mode::read;
        DWORD disposition = OPEN_EXISTING;
        if (mode == open_mode::append_or_create) disposition = OPEN_ALWAYS;
        if (mode == open_mode::create_new) disposition = CREATE_NEW;
        // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or a junction
        // itself, not what it points to; it is then closed, as O_NOFOLLOW
        // answers, so nothing is ever written through a link. Shared with
        // every other process, reading, writing or deleting; a hold asks
        // for nothing but the file's facts, and shares no deleting.
        const DWORD access = holding ? FILE_READ_ATTRIBUTES : reading ? GENERIC_READ : GENERIC_WRITE;
        const DWORD share = holding ? FILE_SHARE_READ | FILE_SHARE_WRITE : SHARE_ALL;
        const HANDLE handle = open_name(folder, name, {access, share, disposition, follow, false});
        if (handle == INVALID_HANDLE_VALUE) return windows_failure(GetLastError());
        if (!follow) {
            const result<file_facts> facts = facts_of_handle(handle);
            if (facts.ok() && facts->kind == file_kind::link) {
                CloseHandle(handle);
                return failure(ELOOP);
            }
        }
        const int fd = descriptor_of(handle, reading ? _O_RDONLY : _O_WRONLY | _O_APPEND);
        if (fd < 0) return failure(EMFILE);
        return sys_result(fd);
    }

    result<file_facts> describe(int fd) override {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        if (handle == INVALID_HANDLE_VALUE) return failure(EBADF);
        return facts_of_handle(handle);
    }

    result<path_start> open_path_start(const std::string& path) override {
        // Made whole as Windows itself makes a path whole: relative to the
        // current directory, "." and ".." taken out by their text. The walk
        // then starts at the drive or share and opens each name through the
        // handle of the folder before it.
        const std::wstring whole = whole_path(path);
        const std::size_t root_end = root_length(whole);
        if (root_end == 0) return failure(ENOENT);
        const std::wstring root = whole.substr(0, root_end);
        const std::u16string names(whole.begin() + static_cast<std::ptrdiff_t>(root_end), whole.end());
        const std::wstring long_root = long_form(root);
        const HANDLE handle = CreateFileW(long_root.c_str(), FOLDER_ACCESS, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return failure(last_error());
        const sys_result held = hold_folder(handle);
        if (!held.ok()) return held.failure();
        return path_start{static_cast<folder_id>(held.value()), wtf8_from_utf16(names)};
    }

    // Files have no owners here, so the rule on links has nothing to judge
    // on the way to a folder: a link or junction is followed by the system
    // itself, still relative to the handle of the folder before it.
    sys_result open_folder_step(folder_id from, const std::string& name) override {
        const held_folder* held = folder_of(from);
        if (held == nullptr) return failure(EBADF);
        if (name == ".") {
            HANDLE copy = INVALID_HANDLE_VALUE;
            if (!DuplicateHandle(GetCurrentProcess(), held->handle, GetCurrentProcess(), &copy, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS))
                return windows_failure(GetLastError());
            return hold_folder(copy);
        }
        if (name == "..") return failure(EINVAL);  // taken out when the path was made whole
        const HANDLE handle = open_in_held_folder(
            held->handle, wide(name),
            {FOLDER_ACCESS, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, true, true});
        if (handle == INVALID_HANDLE_VALUE) return windows_failure(GetLastError());
        return hold_folder(handle);
    }

    result<link_facts> read_link(folder_id from, const std::string& name) override {
        const scoped_handle entry {open_to_describe(from, name, /*follow=*/false)};
        if (entry.handle == INVALID_HANDLE_VALUE) return failure(last_error());
        const result<file_facts> facts = facts_of_handle(entry.handle);
        if (!facts.ok()) return facts.failure();
        link_facts link;
        link.facts = facts.value();
        // The step follows links itself: one it could not follow leads
        // nowhere.
        if (link.facts.kind == file_kind::link) return failure(ENOENT);
        return link;
    }

    result<file_facts> describe_folder(folder_id folder) override {
        if (folder == CURRENT_FOLDER) {
            const scoped_handle here {CreateFileW(L".", FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
            if (here.handle == INVALID_HANDLE_VALUE) return failure(last_error());
            return facts_of_handle(here.handle);
        }
        const held_folder* held = folder_of(folder);
        if (held == nullptr) return failure(EBADF);
        return facts_of_handle(held->handle);
    }

    // A folder's access list is the file system's to judge, at each open:
    // read-only attributes do not keep files from being made in a folder.
    sys_result check_folder_use(folder_id folder) override {
        return folder == CURRENT_FOLDER || folder_of(folder) != nullptr ? sys_result(0L) : failure(EBADF);
    }

    std::string_view path_separators() override { return "\\/"; }

    void close_folder(folder_id folder) override {
        if (folder_of(folder) == nullptr) return;
        held_folder& held = held_folders()[static_cast<std::size_t>(folder)];
        CloseHandle(held.handle);
        held.handle = INVALID_HANDLE_VALUE;
    }

    result<name_facts> describe_name(folder_id folder, const std::string& name) override {
        const scoped_handle entry {open_to_describe(folder, name, /*follow=*/false)};
        if (entry.handle == INVALID_HANDLE_VALUE) return failure(last_error());
        const result<file_facts> own = facts_of_handle(entry.handle);
        if (!own.ok()) return own.failure();
        name_facts facts;
        facts.entry = own.value();
        if (facts.entry.kind == file_kind::link) {
            const scoped_handle target {open_to_describe(folder, name, /*follow=*/true)};
            const result<file_facts> led_to =
                target.handle == INVALID_HANDLE_VALUE ? result<file_facts>(failure(last_error()))
                                                      : facts_of_handle(target.handle);
            if (led_to.ok()) facts.target = led_to.value();
            else facts.target_error = led_to.error();
        }
        return facts;
    }

    // DeleteFileW removes a symbolic link itself, never what it points to;
    // in a held folder the name is opened as itself, and marked for
    // deleting.
    sys_result remove_file(folder_id folder, const std::string& name) override {
        if (folder == CURRENT_FOLDER) {
            if (DeleteFileW(full_path(name).c_str())) return sys_result(0L);
            return windows_failure(GetLastError());
        }
        const scoped_handle file {open_name(folder, name, {DELETE, SHARE_ALL, OPEN_EXISTING, false, false})};
        if (file.handle == INVALID_HANDLE_VALUE) return windows_failure(GetLastError());
        FILE_DISPOSITION_INFO disposition {TRUE};
        if (!SetFileInformationByHandle(file.handle, FileDispositionInfo, &disposition, sizeof disposition))
            return windows_failure(GetLastError());
        return sys_result(0L);
    }

    sys_result rename_no_replace(folder_id folder, const std::string& from, const std::string& to) override {
        return rename_in(folder, from, to, /*replace=*/false);
    }

    sys_result rename_replacing(folder_id folder, const std::string& from, const std::string& to) override {
        return rename_in(folder, from, to, /*replace=*/true);
    }

    // NTFS gives a file second names; a file system without them (FAT)
    // answers so, and the core keeps old files otherwise.
    sys_result link_name(folder_id folder, const std::string& existing, const std::string& to) override {
        return link_in(folder, existing, to);
    }

    // Windows has no exchange of two names in one step.
    sys_result exchange_names(folder_id, const std::string&, const std::string&) override {
        return failure(ENOTSUP);
    }

    // A lock file that no other process may open while the run holds it,
    // and that the system removes when its handle closes, however the run
    // ends.
    sys_result lock_folder(folder_id folder) override {
        const HANDLE handle = open_name(folder, LOCK_FILE_NAME,
                                        {GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_ALWAYS, false, false, true});
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_SHARING_VIOLATION ? failure(EWOULDBLOCK) : windows_failure(error);
        }
        const int fd = descriptor_of(handle, _O_RDWR);
        if (fd < 0) return failure(EMFILE);
        return sys_result(fd);
    }

    // The lock file goes with its handle (FILE_FLAG_DELETE_ON_CLOSE).
    sys_result unlock_folder(folder_id, int fd) override { return close(fd); }

    // NTFS keeps a folder's names in its journal: there is nothing of them
    // to flush.
    sys_result sync_folder(folder_id) override { return sys_result(0L); }

    sys_result sync_file(int fd) override {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        if (handle == INVALID_HANDLE_VALUE) return failure(EBADF);
        if (!FlushFileBuffers(handle)) return windows_failure(GetLastError());
        return sys_result(0L);
    }

    sys_result sync_file_system(int) override { return failure(ENOTSUP); }

    sys_result empty_file(int fd) override {
        const errno_t error = _chsize_s(fd, 0);
        return error == 0 ? sys_result(0L) : failure(error);
    }

    sys_result read(int fd, void* buffer, std::size_t size) override {
        return answer(_read(fd, buffer, static_cast<unsigned>(size)));
    }

    sys_result write(int fd, const void* data, std::size_t size) override {
        return answer(_write(fd, data, static_cast<unsigned>(size)));
    }

    sys_result close(int fd) override { return answer(_close(fd)); }

    // Windows has no leases that turn an open away for a while: a file
    // held by another process is a sharing violation, never waited for.
    std::optional<std::int64_t> lease_break_ms() override { return std::nullopt; }

    // Files have no owners here (file_facts::owner).
    std::optional<std::uint32_t> run_user() override { return std::nullopt; }

    // GetFileAttributesExW looks at a link itself, not at what it leads to.
    result<file_time> modification_time(const directory_entry& entry) override {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (!GetFileAttributesExW(full_path(entry.name).c_str(), GetFileExInfoStandard, &data))
            return failure(last_error());
        // 100-nanosecond ticks since 1601.
        const std::int64_t ticks =
            (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime;
        return file_time{ticks / 10000000, (ticks % 10000000) * 100};
    }

    result<std::unique_ptr<folder_entries>> list_folder(folder_id folder) override {
        if (folder != CURRENT_FOLDER) {
            const held_folder* held = folder_of(folder);
            if (held == nullptr) return failure(EBADF);
            return std::unique_ptr<folder_entries>(std::make_unique<held_folder_entries>(held->handle));
        }
        auto listing = std::make_unique<win32_entries>(directory_prefix());
        if (const int error = listing->could_not_start()) return failure(error);
        return std::unique_ptr<folder_entries>(std::move(listing));
    }
};

class win32_console final : public console_interface {
public:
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

    bool is_terminal(console_stream stream) override {
        const HANDLE handle = GetStdHandle(stream == console_stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
        DWORD mode = 0;
        return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
    }

};

class win32_clock final : public clock_interface {
public:
    std::int64_t monotonic_ms() override { return static_cast<std::int64_t>(GetTickCount64()); }

    void pause_ms(int ms) override { Sleep(static_cast<DWORD>(ms)); }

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

int error_number_of(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_CANT_RESOLVE_FILENAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_DIRECTORY: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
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
    static system_interface& system = []() -> system_interface& {
        prepare_console();
        static win32_file_system files;
        static win32_console console;
        static win32_clock clock;
        static system_interface parts{files, console, clock};
        return parts;
    }();
    return system;
}

}  // namespace ears

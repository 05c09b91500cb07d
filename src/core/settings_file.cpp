#include "core/settings_file.h"

#include <cerrno>
#include <optional>

#include "core/file_handle.h"
#include "core/folder_walk.h"
#include "core/opening.h"

namespace ears {

namespace {

settings_error problem(std::string what, std::size_t line = 0) { return {std::move(what), line, 0}; }

}  // namespace

namespace {

// A file beside ears.ini (itself, or the owner's stylesheet) that the
// system could not read, said as `what`. What keeps an item from being
// read (its permissions, a link that leads nowhere or in a loop) is the
// owner's to mend, as a bad file is; a failure of the system keeps its
// error number, as the output folder's does.
settings_error unreadable(int error, const std::string& what = "could not be read", std::size_t line = 0) {
    if (owners_to_mend(error)) return problem(what, line);
    return {what, line, error};
}

// The whole file, or the error of the read that failed; past `most` bytes,
// nothing more is read.
result<std::string> read_whole_file(file_handle& file, std::size_t most) {
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const sys_result n = file.read(buffer, sizeof buffer);
        if (!n.ok()) return n.failure();
        if (n.value() == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n.value()));
        if (text.size() > most) return text;
    }
}

// Why the run could not open the output folder. A folder that is not
// there or is no folder the run may use is a bad settings file; a failure
// of the system is not, and keeps its error number.
settings_error output_folder_problem(const owner_settings& settings, int error) {
    const std::string folder = "\"output\" folder \"" + settings.output_folder_path + "\"";
    if (!owners_to_mend(error)) return {folder + " could not be opened", settings.output_folder_line, error};
    const auto bad = [&settings](std::string what) { return problem(std::move(what), settings.output_folder_line); };
    switch (meaning_of(error)) {
        case error_meaning::gone:
            return bad(folder + (error == ENOTDIR ? " is not a folder" : " does not exist"));
        case error_meaning::unreachable:
            return bad(folder + (error == ELOOP ? " has more than " + std::to_string(MAX_LINKS_FOLLOWED) +
                                                      " links on its way"
                                                : " has a name too long on its way"));
        case error_meaning::read_only: return bad(folder + " is on a read-only file system");
        case error_meaning::not_a_file: return bad(folder + " is not a folder");
        default: return bad(folder + " may not be used (its permissions, or a link to another owner's)");
    }
}

// A file beside ears.ini, or ears.ini itself, opened as its lookup found
// it, without asking again: a regular file at once, a link looked at
// through its lookup. None when there is no file; the failed lookup or
// open otherwise (REFUSED_BY_RULES for no regular file, or a link to a
// file of another owner).
result<std::optional<file_handle>> open_file_beside(system_interface& sys, const std::string& name,
                                                    lease_budget* leases) {
    const result<name_facts> there = sys.files.describe_name(CURRENT_FOLDER, name);
    // A lookup that fails otherwise than by finding nothing is no proof
    // that there is no file.
    if (!there.ok() && name_is_gone(there.error())) return std::optional<file_handle>();
    if (!there.ok()) return there.failure();
    const directory_entry entry{name, listing_kind_of(there->entry.kind), {}, there->entry.identity.number};
    result<file_handle> opened = open_for_reading(sys, entry, CURRENT_FOLDER, leases);
    if (!opened.ok()) return opened.failure();
    return std::optional<file_handle>(opened.take());
}

constexpr const char* NOT_A_REGULAR_FILE = "not a regular file (or a link to a file of another owner)";

// The owner's stylesheet, read with the care given to ears.ini: its bytes,
// or what is wrong with it.
result<std::string, settings_error> read_style_sheet(system_interface& sys, const owner_settings& settings,
                                                     lease_budget* leases) {
    const std::string file = "\"style\" file \"" + settings.style_file + "\"";
    const std::size_t line = settings.style_line;
    result<std::optional<file_handle>> opened = open_file_beside(sys, settings.style_file, leases);
    if (opened.ok() && !opened.value()) return failure(problem(file + " does not exist", line));
    if (!opened.ok() && opened.error() == REFUSED_BY_RULES)
        return failure(problem(file + " is " + NOT_A_REGULAR_FILE, line));
    if (!opened.ok()) return failure(unreadable(opened.error(), file + " could not be read", line));
    result<std::string> bytes = read_whole_file(*opened.value(), STYLE_SHEET_MAX_BYTES);
    if (!bytes.ok()) return failure(unreadable(bytes.error(), file + " could not be read", line));
    if (bytes->size() > STYLE_SHEET_MAX_BYTES)
        return failure(problem(file + " is larger than " + std::to_string(STYLE_SHEET_MAX_BYTES / 1024) + " KiB", line));
    return bytes.take();
}

}  // namespace

result<loaded_settings, settings_error> load_settings(system_interface& sys, lease_budget* leases) {
    result<std::optional<file_handle>> file = open_file_beside(sys, SETTINGS_PATH, leases);
    if (!file.ok() && file.error() == REFUSED_BY_RULES) return failure(problem(NOT_A_REGULAR_FILE));
    if (!file.ok()) return failure(unreadable(file.error()));
    // No file: the programs' own texts.
    if (!file.value()) return loaded_settings{};
    const result<std::string> text = read_whole_file(*file.value(), SETTINGS_MAX_BYTES);
    if (!text.ok()) return failure(unreadable(text.error()));
    if (text->size() > SETTINGS_MAX_BYTES) return failure(settings_too_large());
    result<owner_settings, settings_error> parsed = parse_settings(text.value());
    if (!parsed.ok()) return parsed.failure();
    loaded_settings loaded{parsed.take(), {}};
    if (!loaded.settings.style_file.empty()) {
        result<std::string, settings_error> style = read_style_sheet(sys, loaded.settings, leases);
        if (!style.ok()) return style.failure();
        loaded.settings.style_sheet = style.take();
    }
    const std::string& path = loaded.settings.output_folder_path;
    if (path.empty()) return loaded;
    result<folder_handle> folder = open_folder_checked(sys.files, path);
    if (!folder.ok()) return failure(output_folder_problem(loaded.settings, folder.error()));
    loaded.destination = output_folder(path, folder.take());
    return loaded;
}

}  // namespace ears

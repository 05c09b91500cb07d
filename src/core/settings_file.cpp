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

// A settings file the system could not read. What keeps an item from
// being read (its permissions, a link that leads nowhere or in a loop) is
// the owner's to mend, as a bad file is; a failure of the system keeps its
// error number, as the output folder's does.
settings_error unreadable(int error) {
    if (owners_to_mend(error)) return problem("could not be read");
    return {"could not be read", 0, error};
}

// The whole file, or what keeps it from being had.
result<std::string, settings_error> read_settings_text(file_handle& file) {
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const sys_result n = file.read(buffer, sizeof buffer);
        if (!n.ok()) return failure(unreadable(n.error()));
        if (n.value() == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n.value()));
        if (text.size() > SETTINGS_MAX_BYTES) return failure(settings_too_large());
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

// The settings file, opened as its lookup found it, without asking again:
// a regular file at once, a link looked at through its lookup. None when
// there is no file.
result<std::optional<file_handle>, settings_error> open_settings_file(system_interface& sys, lease_budget* leases) {
    const result<name_facts> there = sys.files.describe_name(CURRENT_FOLDER, SETTINGS_PATH);
    // A lookup that fails otherwise than by finding nothing is no proof
    // that there is no file.
    if (!there.ok() && name_is_gone(there.error())) return std::optional<file_handle>();
    if (!there.ok()) return failure(unreadable(there.error()));
    const directory_entry entry{SETTINGS_PATH, listing_kind_of(there->entry.kind), {},
                                there->entry.identity.number};
    result<file_handle> opened = open_for_reading(sys, entry, CURRENT_FOLDER, leases);
    if (opened.ok()) return std::optional<file_handle>(opened.take());
    if (opened.error() == REFUSED_BY_RULES)
        return failure(problem("not a regular file (or a link to a file of another owner)"));
    return failure(unreadable(opened.error()));
}

}  // namespace

result<loaded_settings, settings_error> load_settings(system_interface& sys, lease_budget* leases) {
    result<std::optional<file_handle>, settings_error> file = open_settings_file(sys, leases);
    if (!file.ok()) return file.failure();
    // No file: the programs' own texts.
    if (!file.value()) return loaded_settings{};
    const result<std::string, settings_error> text = read_settings_text(*file.value());
    if (!text.ok()) return text.failure();
    result<owner_settings, settings_error> parsed = parse_settings(text.value());
    if (!parsed.ok()) return parsed.failure();
    loaded_settings loaded{parsed.take(), {}};
    const std::string& path = loaded.settings.output_folder_path;
    if (path.empty()) return loaded;
    result<folder_handle> folder = open_folder_checked(sys.files, path);
    if (!folder.ok()) return failure(output_folder_problem(loaded.settings, folder.error()));
    loaded.destination = output_folder(path, folder.take());
    return loaded;
}

}  // namespace ears

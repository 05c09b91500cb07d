// A folder's entries as a run reads them: a step that fails is said and
// fails the run, and names are acted on only once every entry is read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_record.h"

namespace ears {

// The next step through a folder's entries, filling `entry` as an
// iterator's step does; one that fails is said, naming the folder as
// `shown`, and fails the run: the entries it did not yield are missing.
inline entry_step next_entry(run_record& run, folder_entries& entries, std::string_view shown,
                             directory_entry& entry) {
    const entry_step step = entries.next(entry);
    if (step == entry_step::failed) run.fail_unreadable(shown);
    return step;
}

// Reads every entry of a folder, each handed to `visit`, before the
// caller acts on any (a folder changed while it is read may have entries
// skipped or given twice). Entries that fail part way are said, naming
// the folder as `shown`, and fail the run: the answer is then false, and
// what was read must not be acted on.
template <typename Visit>
bool read_all_entries(run_record& run, folder_entries& entries, std::string_view shown, Visit visit) {
    directory_entry entry;
    entry_step step;
    while ((step = next_entry(run, entries, shown, entry)) == entry_step::entry) visit(entry);
    return step == entry_step::end;
}

// The names in a folder that `pick` takes, every entry read before any is
// acted on. A folder that cannot be read to its end is said, naming it as
// `shown`, and fails the run: no names then.
template <typename Pick>
std::optional<std::vector<std::string>> pick_names(run_record& run, folder_id folder, std::string_view shown,
                                                   Pick pick) {
    result<std::unique_ptr<folder_entries>> entries = run.sys.files.list_folder(folder);
    if (!entries.ok()) {
        run.fail_unreadable(shown);
        return std::nullopt;
    }
    std::vector<std::string> names;
    const bool read = read_all_entries(run, *entries.value(), shown, [&](const directory_entry& entry) {
        if (pick(std::string_view(entry.name))) names.push_back(entry.name);
    });
    if (!read) return std::nullopt;
    return names;
}

}  // namespace ears

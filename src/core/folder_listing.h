// A folder's listing as a run reads it: a step that fails is said and
// fails the run, and names are acted on only once the whole listing is read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_record.h"

namespace ears {

// The next step of a listing; one that fails is said, naming the folder as
// `shown`, and fails the run: the entries it did not yield are missing.
inline listing_step next_listed(run_record& run, directory_listing& listing, std::string_view shown,
                                directory_entry& entry) {
    const listing_step step = listing.next(entry);
    if (step == listing_step::failed) run.fail_unreadable(shown);
    return step;
}

// Reads every entry of a folder's listing, each handed to `visit`, before
// the caller acts on any (a folder changed while it is listed may have
// entries skipped or listed twice). A listing that fails part way is said,
// naming the folder as `shown`, and fails the run: the answer is then
// false, and what was read must not be acted on.
template <typename Visit>
bool read_whole_listing(run_record& run, directory_listing& listing, std::string_view shown, Visit visit) {
    directory_entry entry;
    listing_step step;
    while ((step = next_listed(run, listing, shown, entry)) == listing_step::entry) visit(entry);
    return step == listing_step::end;
}

// The names in a folder that `pick` takes, the whole listing read before
// any is acted on. A folder that cannot be listed to its end is said,
// naming it as `shown`, and fails the run: no names then.
template <typename Pick>
std::optional<std::vector<std::string>> pick_names(run_record& run, folder_id folder, std::string_view shown,
                                                   Pick pick) {
    result<std::unique_ptr<directory_listing>> listing = run.sys.files.list_directory(folder);
    if (!listing.ok()) {
        run.fail_unreadable(shown);
        return std::nullopt;
    }
    std::vector<std::string> names;
    const bool read = read_whole_listing(run, *listing.value(), shown, [&](const directory_entry& entry) {
        if (pick(std::string_view(entry.name))) names.push_back(entry.name);
    });
    if (!read) return std::nullopt;
    return names;
}

}  // namespace ears

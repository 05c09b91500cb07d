#include "earpages/site.h"

#include "earpages/page_name.h"
#include "earpages/pictures.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace ears {

int remove_pages_after(run_state& run, int last_page) {
    const folder_id folder = run.output_folder.id();
    const std::unique_ptr<directory_listing> listing = run.sys.list_directory(folder);
    const std::string shown_folder = run.shown_output_folder();
    if (!listing) {
        run.fail_unreadable(shown_folder);
        return 0;
    }
    // Every name is read before the first is removed: a folder changed
    // while it is listed may have entries skipped or listed twice. The
    // pages then go in their order, whatever the order of the listing.
    std::vector<std::pair<int, std::string>> stale;
    directory_entry entry;
    for (;;) {
        const listing_step step = listing->next(entry);
        if (step == listing_step::end) break;
        if (step == listing_step::failed) {
            run.fail_unreadable(shown_folder);
            break;
        }
        const int page = page_number_of(entry.name);
        if (page > last_page) stale.emplace_back(page, entry.name);
    }
    std::sort(stale.begin(), stale.end());
    int removed_pages = 0;
    for (const auto& page : stale) {
        const output_target target = run.output_named(page.second);
        const sys_result removed = run.note(run.sys.remove_file(target.folder, target.name));
        if (removed.ok()) {
            ++removed_pages;
            run.print_error("Removed " + target.shown() + "\n");
        } else if (!name_is_gone(removed.error)) {
            run.fail_with_error(target.shown() + " could not be removed", removed.error);
        }
    }
    return removed_pages;
}

std::vector<std::string_view> pictures_shown(const ear_tally& tally) {
    std::vector<std::string_view> shown = {"BACKGROUND.jpg", "lu.jpg"};
    for (std::size_t i = 0; i < tallied_classes(EARPAGES_CLASSES); ++i) {
        if (tally.of_class[i] != 0) shown.push_back(class_at(EARPAGES_CLASSES, i).graphic_ear);
    }
    return shown;
}

const built_in_picture* built_in_picture_named(std::string_view name) {
    for (std::size_t i = 0; i < BUILT_IN_PICTURE_COUNT; ++i) {
        if (BUILT_IN_PICTURES[i].name == name) return &BUILT_IN_PICTURES[i];
    }
    return nullptr;
}

std::string picture_part_name(std::string_view name) { return ".earpages-" + std::string(name); }

namespace {

void say_not_copied(run_state& run, const output_target& target, int error) {
    run.fail_with_error("The picture " + target.shown() + " could not be copied", error);
}

// Writes the whole picture into `part`, a file the write makes itself.
sys_result write_part(run_state& run, const output_target& part, std::string_view bytes) {
    sys_result how;
    file_handle file =
        file_handle::open(run.sys, part.folder, part.name, open_mode::create_new, how, &run.leases, part.shown());
    if (!file.is_open()) return how;
    while (!bytes.empty()) {
        const sys_result written = file.write(bytes.data(), bytes.size());
        if (!written.ok()) return written;
        if (written.value == 0) return sys_result::failure(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written.value));
    }
    return file.close();
}

// A picture appears under its name only whole: it is written under a name
// of the run's own, which no page shows, and then given its name where
// that is still free. A run cut short leaves at most that part, which the
// next run that lacks the picture removes first; a name taken meanwhile is
// left to whoever took it.
bool place_picture(run_state& run, const output_target& target, std::string_view bytes) {
    const output_target part = run.output_named(picture_part_name(target.name));
    const sys_result cleared = run.sys.remove_file(part.folder, part.name);
    if (!cleared.ok() && !name_is_gone(cleared.error)) {
        say_not_copied(run, target, cleared.error);
        return false;
    }
    run.print_error("Copying " + target.shown() + "\n");
    sys_result placed = write_part(run, part, bytes);
    if (placed.ok()) placed = run.sys.rename_no_replace(part.folder, part.name, target.name);
    if (placed.ok()) return true;
    (void)run.sys.remove_file(part.folder, part.name);
    if (placed.error != EEXIST) say_not_copied(run, target, placed.error);
    return false;
}

}  // namespace

int add_missing_pictures(run_state& run) {
    int added = 0;
    for (const std::string_view name : pictures_shown(run.tally)) {
        const output_target target = run.output_named(std::string(name));
        name_facts facts;
        const sys_result there = run.sys.describe_name(target.folder, target.name, facts);
        // Whatever stands under the name is the owner's: a link or a
        // folder as well as their own picture.
        if (there.ok()) continue;
        if (!name_is_gone(there.error)) {
            say_not_copied(run, target, there.error);
            continue;
        }
        if (place_picture(run, target, built_in_picture_named(name)->bytes)) ++added;
    }
    return added;
}

}  // namespace ears

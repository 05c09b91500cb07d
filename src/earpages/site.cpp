#include "earpages/site.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace ears {

int page_number_of(std::string_view name) {
    constexpr std::string_view head = "ears_zek";
    constexpr std::string_view tail = ".htm";
    if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
        return 0;
    const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.front() == '0') return 0;
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(number);
}

void remove_pages_after(run_state& run, int last_page) {
    const folder_id folder = run.output_folder.id();
    const std::unique_ptr<directory_listing> listing = run.sys.list_directory(folder);
    const std::string shown_folder = run.settings.output.empty() ? "." : run.settings.output;
    const auto say_unreadable = [&run, &shown_folder] {
        run.print_error("\n" + shown_folder + " could not be read\n");
        run.fail();
    };
    if (!listing) {
        say_unreadable();
        return;
    }
    // Every name is read before the first is removed, and the pages go
    // in their order, whatever the order of the listing.
    std::vector<std::pair<int, std::string>> stale;
    directory_entry entry;
    for (;;) {
        const listing_step step = listing->next(entry);
        if (step == listing_step::end) break;
        if (step == listing_step::failed) {
            say_unreadable();
            break;
        }
        const int page = page_number_of(entry.name);
        if (page > last_page) stale.emplace_back(page, entry.name);
    }
    std::sort(stale.begin(), stale.end());
    for (const auto& page : stale) {
        const output_target target = run.output_named(page.second);
        const sys_result removed = run.note(run.sys.remove_file(target.folder, target.path));
        if (removed.ok()) {
            run.print_error("Removed " + target.shown() + "\n");
        } else if (removed.error != ENOENT) {
            run.print_error("\n" + target.shown() + " could not be removed\nerrno = " +
                            std::to_string(removed.error) + "\n");
            run.fail();
        }
    }
}

std::vector<std::string_view> pictures_shown(const ear_tally& tally) {
    std::vector<std::string_view> shown = {"BACKGROUND.jpg", "lu.jpg"};
    for (std::size_t i = 0; i < tallied_classes(EARPAGES_CLASSES); ++i) {
        if (tally.of_class[i] != 0) shown.push_back(class_at(EARPAGES_CLASSES, i).graphic_ear);
    }
    return shown;
}

namespace {

// The pictures that come with the programs: beside the program (the
// build tree, the Windows zip), or in the data folder of its prefix (an
// install, the Debian package).
bool open_picture_source(run_state& run, folder_handle& source) {
    std::string program;
    if (!run.sys.program_folder(program).ok()) return false;
    for (const char* place : {"/pictures", "/../share/ears/pictures"}) {
        if (open_folder_checked(run.sys, program + place, source).ok()) return true;
    }
    return false;
}

void say_not_copied(run_state& run, const output_target& target, int error) {
    run.print_error("\nThe picture " + target.shown() + " could not be copied\nerrno = " +
                    std::to_string(error) + "\n");
    run.fail();
}

// Copies the picture of the target's name from `source` into a file the
// copy makes itself: a name taken meanwhile is left to whoever took it.
void copy_picture(run_state& run, folder_id source, output_target& target) {
    item_open picture = open_item(run.sys, {target.path, entry_kind::unknown, {}}, source, &run.leases);
    if (picture.status != item_status::opened) {
        say_not_copied(run, target, picture.error != 0 ? picture.error : ENOENT);
        return;
    }
    sys_result how;
    file_handle copy = open_output(run.sys, target, how, &run.leases);
    if (!copy.is_open()) {
        if (how.error != EEXIST) say_not_copied(run, target, how.error);
        return;
    }
    run.print_error("Copying " + target.shown() + "\n");
    std::vector<char> buffer(64 * 1024);
    int error = 0;
    while (error == 0) {
        const sys_result n = picture.file.read(buffer.data(), buffer.size());
        if (!n.ok()) error = n.error;
        if (!n.ok() || n.value == 0) break;
        for (long done = 0; done < n.value && error == 0;) {
            const sys_result w = copy.write(buffer.data() + done, static_cast<std::size_t>(n.value - done));
            if (!w.ok()) error = w.error;
            else if (w.value == 0) error = ENOSPC;
            else done += w.value;
        }
    }
    const sys_result closed = copy.close();
    if (error == 0 && !closed.ok()) error = closed.error;
    if (error == 0) return;
    run.note_error(error);
    say_not_copied(run, target, error);
    // A picture cut short would pass for the owner's own on the next run.
    // Let go first: a held file cannot be removed on Windows.
    target.held = {};
    (void)run.sys.remove_file(target.folder, target.path);
}

}  // namespace

void add_missing_pictures(run_state& run) {
    folder_handle source;
    bool looked = false;
    bool found = false;
    for (const std::string_view name : pictures_shown(run.tally)) {
        output_target target = run.output_named(std::string(name));
        name_facts facts;
        const sys_result there = run.sys.describe_name(target.folder, target.path, facts);
        // Whatever stands under the name is the owner's: a link or a
        // folder as well as their own picture.
        if (there.ok()) continue;
        if (there.error != ENOENT) {
            say_not_copied(run, target, there.error);
            continue;
        }
        if (!looked) {
            looked = true;
            found = open_picture_source(run, source);
        }
        if (!found) {
            run.print_error("\nThe picture " + target.shown() +
                            " could not be copied: the pictures that come with earpages were not found\n");
            run.fail();
            continue;
        }
        copy_picture(run, source.id(), target);
    }
}

}  // namespace ears

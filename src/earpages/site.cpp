#include "earpages/site.h"

#include "earpages/page_name.h"
#include "earpages/pictures.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <utility>
#include <vector>

// Made from pictures/ when earpages is built.
#include "built_in_pictures.h"

namespace ears {

void retire_pages_after(publication& site, int last_page) {
    site.retire_leaving(
        [&](std::string_view name) {
            const int page = page_number_of(name);
            return page > last_page ? page : 0;
        },
        [](std::string_view) { return placement::page; });
}

std::vector<std::string_view> pictures_shown(const ear_tally& tally) {
    std::vector<std::string_view> shown(std::begin(EVERY_PAGES_PICTURES), std::end(EVERY_PAGES_PICTURES));
    for (const std::size_t i : classes_with_ears(tally, EARPAGES_CLASSES)) {
        shown.push_back(class_at(EARPAGES_CLASSES, i).graphic_ear);
    }
    return shown;
}

namespace {

constexpr std::size_t CARRIED_PICTURES = sizeof built_in::PICTURES / sizeof built_in::PICTURES[0];

// The place of the picture of this name in the table, or CARRIED_PICTURES
// when earpages carries none. A place, not an address: an address is no
// constant under the sanitizers.
constexpr std::size_t place_of_picture(std::string_view name) {
    std::size_t at = 0;
    while (at < CARRIED_PICTURES && built_in::PICTURES[at].name != name) ++at;
    return at;
}

constexpr bool carries_every_picture_a_page_names() {
    for (const std::string_view name : EVERY_PAGES_PICTURES) {
        if (place_of_picture(name) == CARRIED_PICTURES) return false;
    }
    for (std::size_t i = 0; i <= EARPAGES_CLASSES.size; ++i) {
        if (place_of_picture(class_at(EARPAGES_CLASSES, i).graphic_ear) == CARRIED_PICTURES) return false;
    }
    return true;
}
// A page that names a picture earpages does not carry would show it broken.
static_assert(carries_every_picture_a_page_names(), "a picture the pages name is missing from pictures/");

}  // namespace

bool is_site_output(std::string_view name) {
    return page_number_of(name) > 0 || name == INDEX_PAGE_NAME || built_in_picture_named(name) != nullptr;
}

const built_in_picture* built_in_picture_named(std::string_view name) {
    const std::size_t at = place_of_picture(name);
    return at < CARRIED_PICTURES ? &built_in::PICTURES[at] : nullptr;
}

namespace {

void say_not_copied(run_record& run, const output_target& target, int error) {
    run.fail_with_error("The picture " + target.shown() + " could not be copied", error);
}

// Writes the whole picture into its part, a file the write makes itself.
sys_result write_part(run_state& run, output_target& part, std::string_view bytes) {
    result<file_handle> file = part.open_checked(run.sys, &run.leases);
    if (!file.ok()) return file.failure();
    const sys_result written = file->write_all(bytes);
    return written.ok() ? file->close() : written;
}

}  // namespace

void write_missing_pictures(run_state& run) {
    for (const std::string_view name : pictures_shown(run.tally)) {
        if (run.stopped()) return;
        const output_target shown_as = run.output_named(std::string(name));
        const result<name_facts> there = run.sys.files.describe_name(shown_as.folder(), shown_as.written_name());
        // Whatever stands under the name is the owner's: a link or a
        // folder as well as their own picture. One that shows no picture
        // is said, so that the owner knows why the pages miss it.
        if (there.ok()) {
            const name_facts& facts = there.value();
            const bool a_picture = facts.entry.kind == file_kind::regular ||
                                   (facts.entry.kind == file_kind::link && facts.target_error == 0 &&
                                    facts.target.kind == file_kind::regular);
            if (!a_picture) {
                run.print_error("\nThe pages will miss the picture " + shown_as.shown() +
                                ": something that is no picture has its name\n");
            }
            continue;
        }
        if (!name_is_gone(there.error())) {
            say_not_copied(run, shown_as, there.error());
            continue;
        }
        run.narrate("Copying " + shown_as.shown() + "\n");
        output_target part = run.output_to_publish(std::string(name), placement::picture);
        const sys_result written = write_part(run, part, built_in_picture_named(name)->bytes);
        if (written.ok()) continue;
        run.site.withdraw(part);
        say_not_copied(run, part, written.error());
        // A full disk takes every picture after it as well.
        if (written.error() == ENOSPC) run.stop();
    }
}

}  // namespace ears

#include "site/pictures.h"

#include <cerrno>
#include <iterator>

#include "core/output_file.h"
#include "model/site_names.h"

// Made from pictures/ when the programs are built.
#include "built_in_pictures.h"

namespace ears {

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
// when the programs carry none. A place, not an address: an address is no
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
// A page that names a picture the programs do not carry would show it broken.
static_assert(carries_every_picture_a_page_names(), "a picture the pages name is missing from pictures/");

}  // namespace

const built_in_picture* built_in_picture_named(std::string_view name) {
    const std::size_t at = place_of_picture(name);
    return at < CARRIED_PICTURES ? &built_in::PICTURES[at] : nullptr;
}

namespace {

void say_not_copied(run_record& run, const output_target& target, int error) {
    run.fail_with_error("The picture " + target.shown() + " could not be copied", error);
}

}  // namespace

void write_missing_pictures(run_state& run, const ear_tally& tally) {
    for (const std::string_view name : pictures_shown(tally)) {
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
        output_target& part = run.open_output(std::string(name), placement::picture);
        const sys_result written = write_whole_part(run, part, built_in_picture_named(name)->bytes);
        if (written.ok()) continue;
        say_not_copied(run, part, written.error());
        run.publication.withdraw(part);
        // A full disk takes every picture after it as well.
        if (written.error() == ENOSPC) run.stop();
    }
}

}  // namespace ears

/*
 * Clears what a cut-short run left, checks that every output's published name can be replaced,
 * then renames the parts into place, or removes them and says nothing was published. Each function
 * reports through the shared run_state: its outputs folder, its part prefix, and its fail and say
 * calls. can_publish is to run before publish_parts, so that a name that cannot be replaced fails
 * the run before anything is renamed.
 */
#include "core/publishing.h"

#include <cerrno>
#include <string>

namespace ears {

void remove_left_parts(run_state& run) {
    // An empty prefix would match every name in the folder, so nothing is removed then.
    if (run.part_prefix.empty()) return;
    const folder_id folder = run.outputs.id();
    const std::unique_ptr<directory_listing> listing = run.sys.files.list_directory(folder);
    if (!listing) {
        run.fail_unreadable(run.outputs.shown());
        return;
    }
    std::vector<std::string> left;
    const bool read = read_whole_listing(run, *listing, run.outputs.shown(), [&](const directory_entry& entry) {
        if (entry.name.compare(0, run.part_prefix.size(), run.part_prefix) == 0) left.push_back(entry.name);
    });
    // The names are removed only once the listing was read to its end; a listing cut short removes
    // none.
    if (!read) return;
    for (const std::string& name : left) {
        const sys_result removed = run.note(run.sys.files.remove_file(folder, name));
        // A name already gone counts as removed.
        if (!removed.ok() && !name_is_gone(removed.error()))
            run.fail_with_error(run.output_named(name).shown() + " could not be removed", removed.error());
    }
}

namespace {

// Why a name cannot be replaced by a rename, or 0 when it can.
int why_not_replaceable(run_state& run, const output_target& output) {
    const result<name_facts> there = run.sys.files.describe_name(output.folder, output.published_name);
    // A name that is not there is free to take: 0.
    if (!there.ok()) return name_is_gone(there.error()) ? 0 : there.error();
    if (there->entry.kind == file_kind::directory) return EISDIR;
    const std::optional<std::uint32_t> user = run.sys.files.run_user();
    if (there->entry.owner == user) return 0;
    const result<file_facts> folder = run.sys.files.describe_folder(output.folder);
    if (!folder.ok()) return folder.error();
    // Another owner's file may be replaced unless the folder is sticky and not the run user's;
    // then EPERM.
    return folder->sticky && folder->owner != user ? EPERM : 0;
}

}  // namespace

bool can_publish(run_state& run, const std::vector<output_target*>& outputs) {
    // Every output is checked, so each name that cannot be replaced is said, not only the first.
    bool all = true;
    for (const output_target* output : outputs) {
        const int error = why_not_replaceable(run, *output);
        if (error == 0) continue;
        run.fail_with_error(output->shown() + " cannot be replaced", error);
        all = false;
    }
    return all;
}

int publish_parts(run_state& run, const std::vector<output_target*>& outputs) {
    int published = 0;
    // A failed rename does not stop the rest: with three outputs and one failing, the answer is 2.
    for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) {
        output_target& output = **it;
        const sys_result renamed =
            run.note(run.sys.files.rename_replacing(output.folder, output.name, output.published_name));
        if (!renamed.ok()) {
            run.fail_with_error(output.shown() + " could not be published", renamed.error());
            continue;
        }
        ++published;
    }
    return published;
}

void publish_nothing(run_state& run, const std::vector<output_target*>& parts) {
    for (output_target* part : parts) {
        part->writer = {};
        part->held = {};
        // A name with the run's part prefix is the run's own, made or not.
        (void)run.sys.files.remove_file(part->folder, part->name);
    }
    say_nothing_published(run, "the run failed");
}

void say_nothing_published(run_state& run, std::string_view why) {
    std::string line = "Nothing published: ";
    line += why;
    line += "; the site in " + run.outputs.shown() + " is as it was\n";
    run.print_error(line);
}

}  // namespace ears

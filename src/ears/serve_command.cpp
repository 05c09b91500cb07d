#include "ears/serve_command.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/change_watch.h"
#include "core/item_names.h"
#include "core/settings.h"
#include "ears/preview_server.h"
#include "ears/site_command.h"

namespace ears {

namespace {

// How long a run waits for a change to settle (an editor's save, a copy
// of many items) before it makes the site again, and at most.
constexpr int SETTLE_MS = 200;
constexpr int SETTLE_MOST_MS = 2000;
// How often a folder whose system tells of no change is looked at.
constexpr int LOOK_EVERY_MS = 1000;

// The names whose change may change the site: the items, ears.ini and the
// owner's stylesheet.
bool matters(std::string_view name, const std::string& style_file) {
    return matches_item_pattern(name) || name == SETTINGS_PATH || (!style_file.empty() && name == style_file);
}

// What a look at the folder sees of the names that matter: each one's
// identity and time.
using folder_look = std::map<std::string, std::pair<std::uint64_t, std::int64_t>>;

folder_look look_at_folder(system_interface& sys, const std::string& style_file) {
    folder_look seen;
    result<std::unique_ptr<folder_entries>> entries = sys.files.list_folder(CURRENT_FOLDER);
    if (!entries.ok()) return seen;
    directory_entry entry;
    while (entries.value()->next(entry) == entry_step::entry) {
        if (!matters(entry.name, style_file)) continue;
        const result<name_facts> facts = sys.files.describe_name(CURRENT_FOLDER, entry.name);
        if (!facts.ok()) continue;
        seen[entry.name] = {facts->entry.identity.number,
                            facts->entry.modified_since_1970 * 1000000000LL + facts->entry.modified_nanoseconds};
    }
    return seen;
}

// Waits for the next change that matters, told by the system or seen by a
// look now and then; false when a stop was asked for first.
class change_waiter {
public:
    change_waiter(system_interface& sys, const std::string& style_file)
        : sys_(sys), watch_(watch_current_folder()), style_file_(style_file) {
        if (!watch_) seen_ = look_at_folder(sys_, style_file_);
    }

    bool next_change() {
        const auto matter = [this](std::string_view name) { return matters(name, style_file_); };
        while (!stop_requested()) {
            if (watch_) {
                if (!watch_->wait(LOOK_EVERY_MS, matter)) continue;
                // Settled: no further change for a while, or long enough.
                for (int waited = 0; waited < SETTLE_MOST_MS && watch_->wait(SETTLE_MS, matter); waited += SETTLE_MS) {}
                return !stop_requested();
            }
            sys_.clock.pause_ms(LOOK_EVERY_MS);
            folder_look now = look_at_folder(sys_, style_file_);
            if (now == seen_) continue;
            seen_ = std::move(now);
            return !stop_requested();
        }
        return false;
    }

    void set_style_file(const std::string& style_file) { style_file_ = style_file; }

private:
    system_interface& sys_;
    std::unique_ptr<change_watch> watch_;
    std::string style_file_;
    folder_look seen_;
};

// Makes the site; tells `served` of the folder it was published into.
int make_and_serve(system_interface& sys, const serve_options& options, bool rebuild, served_folder& served,
                   std::string& style_file) {
    site_report report;
    site_options site;
    site.voice = options.voice;
    site.rebuild = rebuild;
    site.report = &report;
    const int status = run_site(sys, site);
    if (report.folder) {
        served.serve(report.folder);
        style_file = report.style_file;
    }
    return status;
}

void say(system_interface& sys, const std::string& line) {
    sys.console.write_console(console_stream::error, line);
}

}  // namespace

int run_serve(system_interface& sys, const serve_options& options, preview_maker make_preview) {
    served_folder served;
    const std::unique_ptr<preview_server> server = make_preview != nullptr ? make_preview(sys, served) : nullptr;
    if (!server) {
        say(sys, "ears serve: this build serves no preview (it was built without cpp-httplib);\n"
                 "publish with 'ears site' and open the site's folder with any web server.\n");
        return RUN_BAD_SETTINGS;
    }
    // Ctrl-C ends the serving, never a run part way.
    catch_stop_requests();
    std::string style_file;
    const int first = make_and_serve(sys, options, false, served, style_file);
    if (!served.current()) return first;
    const result<int> port = server->start(options.port);
    if (!port.ok()) {
        say(sys, "\nears serve: 127.0.0.1 port " + std::to_string(options.port) + " could not be listened on\n" +
                     errno_line(port.error(), true));
        return RUN_FAILED;
    }
    say(sys, "Serving the site in " + served.current()->shown() + " at http://127.0.0.1:" +
                 std::to_string(port.value()) + "/ (Ctrl-C stops)\n");
    change_waiter changes(sys, style_file);
    while (changes.next_change()) {
        if (make_and_serve(sys, options, true, served, style_file) == RUN_BAD_SETTINGS)
            say(sys, "Not rebuilt: ears.ini is bad; the site served is as it was\n");
        changes.set_style_file(style_file);
    }
    server->stop();
    say(sys, "Stopped serving\n");
    return RUN_DONE;
}

}  // namespace ears

// What every part of a run reports to: the system it runs on, whether
// something went wrong (fail), and its console. The writer of outputs
// needs no more of the run than this. An error number travels in the
// result that failed, never beside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/lease_wait.h"
#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// How a run speaks on its console. The classic programs narrate: each item's
// name, each page begun and finished. A report says each problem once, as it
// happens, and a closing line; it may add the items' names, or say nothing
// but the problems.
enum class console_voice { narrate, report, report_items, problems_only };

// The exit status of a run.
constexpr int RUN_DONE = 0;          // the run did its job
constexpr int RUN_FAILED = 1;        // something is missing, and a message says what
constexpr int RUN_BAD_SETTINGS = 2;  // ears.ini is bad, and nothing was touched

// A run that ends before its scan, and the exit status it ends with: an
// error of its own kind, never taken for an error number.
struct early_exit {
    int status;
};

class run_record {
public:
    explicit run_record(system_interface& system) : sys(system) {}
    run_record(const run_record&) = delete;
    run_record& operator=(const run_record&) = delete;

    system_interface& sys;
    // What the run's opens have waited for other processes' leases: all of
    // them together wait no longer than one open may.
    lease_budget leases;

    // The run did not do its whole job: an item or the directory could not
    // be read, an output could not be opened, a write fell short or a close
    // failed. The exit status is 1 then.
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    // Nothing the run could still do would be published (a part could not
    // be written): it ends at once, failed.
    void stop() {
        failed_ = true;
        stopped_ = true;
    }
    bool stopped() const { return stopped_; }
    // The exit status of a run that got as far as its scan.
    int exit_status() const { return failed_ ? RUN_FAILED : RUN_DONE; }

    // The one way a run says that something failed through the system:
    // "\n<what>\nerrno = <number>\n" on standard error, the number kept.
    // Said alone, it is a problem the run's job survives (a file left
    // over that the next run removes); said with fail_with_error, the run
    // fails.
    void say_with_error(std::string_view what, int error) {
        std::string message = "\n";
        message += what;
        message += "\n" + errno_line(error, errors_in_words_);
        print_error(message);
    }
    // With settings an error number is said with the system's words for
    // it; without them, as the programs always said it.
    void say_errors_in_words() { errors_in_words_ = true; }
    bool errors_in_words() const { return errors_in_words_; }
    void fail_with_error(std::string_view what, int error) {
        say_with_error(what, error);
        fail();
    }

    // Something that is there could not be read (an item, a folder's
    // listing): what it held is missing, so the run says so and fails.
    void fail_unreadable(std::string_view name) {
        std::string message = "\n";
        message += name;
        message += " could not be read\n";
        print_error(message);
        fail();
    }

    void print_output(std::string_view text) {
        clear_progress();
        sys.console.write_console(console_stream::output, text);
    }
    // A problem, or anything else every voice says.
    void print_error(std::string_view text) {
        clear_progress();
        sys.console.write_console(console_stream::error, text);
    }

    void set_voice(console_voice voice) { voice_ = voice; }
    bool narrating() const { return voice_ == console_voice::narrate; }
    // What the classic programs tell as they go (a page begun, an item that
    // is no ear): said by them alone.
    void narrate(std::string_view text) {
        if (voice_ == console_voice::narrate) print_error(text);
    }
    // The name of the item the run comes to, the first after "Working on ".
    void say_item(std::string_view name, bool first) {
        if (voice_ == console_voice::narrate) print_error(std::string(first ? "Working on " : "") + std::string(name) + "\n");
        else if (voice_ == console_voice::report_items) print_error(std::string(name) + "\n");
    }
    // The line that ends a run and says what it came to: said but where only
    // problems are, unless the run failed.
    void conclude(std::string_view text) {
        if (voice_ != console_voice::problems_only || failed_) print_error(text);
    }
    // A line that says how far the run is, rewritten in place on a
    // terminal; cleared before anything else is said.
    void show_progress(const std::string& line) {
        std::string shown = "\r" + line;
        if (line.size() < progress_width_) shown.append(progress_width_ - line.size(), ' ');
        progress_width_ = line.size();
        sys.console.write_console(console_stream::error, shown);
    }
    void clear_progress() {
        if (progress_width_ == 0) return;
        sys.console.write_console(console_stream::error, "\r" + std::string(progress_width_, ' ') + "\r");
        progress_width_ = 0;
    }

private:
    console_voice voice_ = console_voice::narrate;
    std::size_t progress_width_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
    bool errors_in_words_ = false;
};

}  // namespace ears

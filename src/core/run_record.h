// What every part of a run reports to: the system it runs on, whether
// something went wrong (fail) and the error number it holds (note). The
// writer of outputs needs no more of the run than this.
#pragma once

#include <string>
#include <string_view>

#include "core/lease_wait.h"
#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// The exit status of a run.
constexpr int RUN_DONE = 0;          // the run did its job
constexpr int RUN_FAILED = 1;        // something is missing, and a message says what
constexpr int RUN_BAD_SETTINGS = 2;  // ears.ini is bad, and nothing was touched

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

    // The error number the process holds: that of the last system call
    // that failed, 0 while none has. A field write that stores only part of
    // its text reports it, as the system's own error number would be.
    int error_number() const { return error_number_; }

    // Keeps the error number of a failed call; returns the result.
    template <class T>
    result<T> note(result<T> answer) {
        if (!answer.ok()) note_error(answer.error());
        return answer;
    }
    void note_error(int error) {
        if (error > 0) error_number_ = error;
    }

    // The one way a run says that something failed through the system:
    // "\n<what>\nerrno = <number>\n" on standard error; the number is
    // kept, and the run fails.
    void fail_with_error(std::string_view what, int error) {
        note_error(error);
        std::string message = "\n";
        message += what;
        message += "\n" + errno_line(error);
        print_error(message);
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

    void print_output(std::string_view text) { sys.console.write_console(console_stream::output, text); }
    void print_error(std::string_view text) { sys.console.write_console(console_stream::error, text); }

private:
    bool failed_ = false;
    bool stopped_ = false;
    int error_number_ = 0;
};

// Reads every entry of a folder's listing, each handed to `visit`, before
// the caller acts on any (a folder changed while it is listed may have
// entries skipped or listed twice). A listing that fails part way is said,
// naming the folder as `shown`, and fails the run: the answer is then
// false, and what was read must not be acted on.
template <typename Visit>
bool read_whole_listing(run_record& run, directory_listing& listing, std::string_view shown, Visit visit) {
    directory_entry entry;
    for (;;) {
        switch (listing.next(entry)) {
            case listing_step::entry: visit(entry); break;
            case listing_step::end: return true;
            case listing_step::failed: run.fail_unreadable(shown); return false;
        }
    }
}

}  // namespace ears

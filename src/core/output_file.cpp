#include "core/output_file.h"

#include <cerrno>

namespace ears {

file_handle open_output_file(run_record& run, output_target& output) {
    result<file_handle> file = output.open_checked(run.sys, &run.leases);
    if (file.ok()) return file.take();
    run.print_error("\n unable to create ears file: " + output.shown() + "\n");
    run.fail();
    return {};
}

void close_output_file(run_record& run, file_handle& file, const std::string& shown) {
    const sys_result closed = file.close();
    if (closed.ok()) return;
    // A network file system tells of a failed write-back only here: the
    // file may be incomplete, and the user must know which.
    run.fail_with_error("Error! closing " + shown, closed.error());
}

namespace {

// What has been said of one unit's short writes: a text that falls short
// is said once a unit, since the file is incomplete either way; each
// field keeps its own message.
struct short_reports {
    bool text_said = false;
};

// Reports a text or field that was not stored whole, with its message and
// the error number of the write that fell short.
void report_short(run_record& run, const std::string& path, const output_unit::piece& p, int error,
                  short_reports& said) {
    if (!p.checked) {
        if (said.text_said) return;
        said.text_said = true;
    }
    std::string message = "\nError! writing ";
    message += p.checked ? field_message_name(*p.checked) : std::string_view("text");
    message += " to " + path + "\n";
    run.print_error(message);
    run.print_error(errno_line(error, run.errors_in_words()));
}

// Writes `size` bytes; how many were stored, and the error of the write
// that failed. A write that stores only part is made once more for the
// rest: either the rest goes in (a write may stop early and lose
// nothing), or that write's own error number says why not, where one
// left by an earlier failure would say nothing true.
struct stored_bytes {
    std::size_t count = 0;
    bool failed = false;  // the first write failed: nothing was stored
    int error = 0;        // the error of the write that failed, if one did
};

stored_bytes write_stored(file_handle& output, const char* data, std::size_t size) {
    const sys_result n = output.write(data, size);
    if (!n.ok()) return {0, true, n.error()};
    std::size_t stored = static_cast<std::size_t>(n.value());
    int error = 0;
    if (stored < size) {
        const sys_result again = output.write(data + stored, size - stored);
        if (again.ok()) stored += static_cast<std::size_t>(again.value());
        else error = again.error();
    }
    return {stored, false, error};
}

// Writes one piece on its own; false when it stored less than all.
bool write_piece(run_record& run, file_handle& output, const std::string& path, const output_unit& unit,
                 const output_unit::piece& p, short_reports& said) {
    const std::size_t size = p.end - p.begin;
    const stored_bytes written = write_stored(output, unit.bytes().data() + p.begin, size);
    if (written.count == size) return true;
    report_short(run, path, p, written.error, said);
    return false;
}

}  // namespace

void write_unit_to_file(run_record& run, file_handle& output, const std::string& shown, const output_unit& unit) {
    const std::string_view bytes = unit.bytes();
    const std::vector<output_unit::piece>& pieces = unit.pieces();
    const std::size_t total = bytes.size();
    if (total == 0) return;
    const stored_bytes written = write_stored(output, bytes.data(), total);
    const std::size_t stored = written.count;
    if (stored == total) return;
    short_reports said;
    std::size_t next = 0;  // first piece still to be written
    // Pieces wholly stored (empty ones at the stop included) are done.
    while (next < pieces.size() && pieces[next].end <= stored) ++next;
    if (next < pieces.size() && (written.failed || pieces[next].begin < stored)) {
        // The write stopped inside this piece (or failed at its start): it
        // is the short or failed write.
        report_short(run, shown, pieces[next], written.error, said);
        run.fail();
        ++next;
    }
    // A stop between two pieces is no short write of either: the rest are
    // written as they would have been on their own.
    for (; next < pieces.size(); ++next) {
        if (!write_piece(run, output, shown, unit, pieces[next], said)) run.fail();
    }
}

namespace {

// Where the unit's date stamp lands in its part, for the comparison with
// the old file.
void note_stamp(output_target& part, const output_unit& unit) {
    if (unit.stamp()) part.old_file().note_stamp(part.produced() + unit.stamp()->begin, unit.stamp()->end - unit.stamp()->begin);
}

void write_pending(run_record& run, output_target& part, file_handle& file) {
    if (run.stopped() || part.gathered().empty()) return;
    part.old_file().compare(run.sys, part.gathered());
    // A dry run's part is made and let go of, a piece at a time.
    if (part.in_memory()) {
        part.clear_gathered();
        return;
    }
    const sys_result written = file.write_all(part.gathered());
    part.clear_gathered();
    if (written.ok()) return;
    run.fail_with_error(part.shown() + " could not be written", written.error());
    run.stop();
}

}  // namespace

void write_unit_to_output(run_record& run, output_target& target, file_handle& file, const output_unit& unit) {
    if (!target.publishing()) {
        write_unit_to_file(run, file, target.shown(), unit);
        return;
    }
    if (run.stopped()) return;
    // The piece is written before the unit would grow it past its room.
    if (!target.has_room_for(unit.bytes().size())) write_pending(run, target, file);
    note_stamp(target, unit);
    if (target.gather(unit.bytes())) write_pending(run, target, file);
}

void flush_part(run_record& run, output_target& part) {
    write_pending(run, part, part.writer());
    part.free_gathered_room();
}

void set_part_aside(run_record& run, output_target& part) {
    flush_part(run, part);
    close_output_file(run, part.writer(), part.shown());
    part.old_file().pause();
    part.set_aside();
}

bool write_unit(run_record& run, output_target& output, const output_unit& unit) {
    if (output.writer().is_open() || output.in_memory()) {
        write_unit_to_output(run, output, output.writer(), unit);
        return true;
    }
    file_handle file = open_output_file(run, output);
    if (!file.is_open()) return false;
    write_unit_to_output(run, output, file, unit);
    // A part keeps its descriptor for the units that follow.
    if (output.publishing()) output.keep_writer(std::move(file));
    else close_output_file(run, file, output.shown());
    return true;
}

void finish_output(run_record& run, output_target& output) {
    if (output.publishing()) flush_part(run, output);
    if (!run.stopped()) output.old_file().end(run.sys);
    close_output_file(run, output.writer(), output.shown());
    output.let_go_of_file();
    output.set_finished();
}

bool write_unit_whole(run_record& run, output_target& part, const output_unit& unit) {
    if (run.stopped()) return false;
    // A part the same as its old file, the stamp aside, is never made.
    if (part.old_file().comparing()) {
        note_stamp(part, unit);
        part.old_file().compare(run.sys, unit.bytes());
        part.old_file().end(run.sys);
    }
    if (part.unchanged() || part.in_memory()) {
        part.set_finished();
        return true;
    }
    file_handle file = open_output_file(run, part);
    if (!file.is_open()) return false;
    const sys_result written = file.write_all(unit.bytes());
    if (!written.ok()) {
        run.fail_with_error(part.shown() + " could not be written", written.error());
        run.stop();
        return false;
    }
    close_output_file(run, file, part.shown());
    part.set_finished();
    return !run.failed();
}

sys_result write_whole_part(run_record& run, output_target& part, std::string_view bytes) {
    if (part.in_memory()) {
        part.set_finished();
        return sys_result(0L);
    }
    result<file_handle> file = part.open_checked(run.sys, &run.leases);
    if (!file.ok()) return file.failure();
    sys_result written = file->write_all(bytes);
    if (written.ok()) written = file->close();
    if (written.ok()) part.set_finished();
    return written;
}

}  // namespace ears

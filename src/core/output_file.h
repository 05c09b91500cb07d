// Output files: how they are opened and closed for one unit of writing,
// and how a unit reaches them.
#pragma once

#include <string>

#include "core/file_handle.h"
#include "core/output_unit.h"
#include "core/output_target.h"
#include "core/run_record.h"

namespace ears {

// Opens an output file for one unit of writing (opening.h: the first unit
// makes it, later ones must find the file it made). On failure prints the
// creation failure message and marks the run failed.
file_handle open_output_file(run_record& run, output_target& output);

// Closes an output file; a failed close is said, naming the file as
// `shown`, with the error number, and marks the run failed.
void close_output_file(run_record& run, file_handle& file, const std::string& shown);

// Writes `unit` to the open `output`. When that one write stores
// everything, the file holds exactly what separate writes of its texts and
// fields would have stored. When it stores part, the rest is written once
// more, which either stores it or tells the system's own error; when still
// short, the text or field in which it stopped counts as the short write,
// and the rest are written one by one, so the file and the messages are
// what separate writes could have given and no byte is written twice. A
// short field write is reported naming the file as `shown`, with the
// field's message and "errno = %d", the first short text of the unit
// likewise as "text"; any short write marks the run failed.
void write_unit_to_file(run_record& run, file_handle& output, const std::string& shown, const output_unit& unit);

// Writes `unit` to the output `target` through `file`, the descriptor open
// on it. A part gathers its units and is written in pieces of
// PART_BUFFER_BYTES, whole or the run ends: the first write that falls
// short is said once, with the system's error number, and stops the run,
// since nothing it did after could be published. Any other output is
// written as write_unit_to_file() says.
void write_unit_to_output(run_record& run, output_target& target, file_handle& file, const output_unit& unit);

// Writes what a part has gathered.
void flush_part(run_record& run, output_target& part);

// A part that waits for its last unit: what it gathered written, and its
// descriptor closed (a failed close said), to be opened again by its name.
void set_part_aside(run_record& run, output_target& part);

// Writes `unit` to `output`: through the part's own descriptor when it has
// one; otherwise opened for this unit (see open_output_file) and closed,
// or, for a part, kept open for the units that follow. Returns false when
// the file could not be opened.
bool write_unit(run_record& run, output_target& output, const output_unit& unit);

// After an output's last unit: what its part gathered written and its
// descriptor closed (a failed close said, as close_output_file says it),
// its hold let go, and the output finished. The publication has every part
// reach the disk before the first is given its name.
void finish_output(run_record& run, output_target& output);

// Writes a part whole in one go (a picture, stored as its bytes): made,
// written, closed and finished; the failed step otherwise.
sys_result write_whole_part(run_record& run, output_target& part, std::string_view bytes);

// Writes a part that is one unit (a view's page, the feed) whole in one go,
// its bytes written as they stand, never gathered first: made, written,
// closed and finished. A part that cannot be made is said as any output's
// open is; a write that falls short is said, with the system's error
// number, and stops the run. False when it was not written whole.
bool write_unit_whole(run_record& run, output_target& part, const output_unit& unit);

}  // namespace ears

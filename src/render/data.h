// The collection as data for other tools: CSV (RFC 4180: a header row, CR
// LF line ends, fields quoted where they must be) and JSON (an array of
// objects), the same fields in the collection's order: number, file,
// name, class, level, collected. One ear at a time, as the items are
// read: neither is held.
#pragma once

#include "core/output_unit.h"
#include "model/ear.h"

namespace ears {

void add_csv_header(output_unit& unit);
void add_csv_row(output_unit& unit, const ear& listed);
void add_json_start(output_unit& unit);
// `first`: the array's first object.
void add_json_row(output_unit& unit, const ear& listed, bool first);
void add_json_end(output_unit& unit);

}  // namespace ears

// The collection as a picture, below the summary of the last page: the
// ears per class and per band of levels as bars (inline SVG, no script),
// with the same counts in words for a screen reader.
#pragma once

#include "core/output_unit.h"
#include "model/ear_tally.h"

namespace ears {

// Nothing when there is no ear.
void add_collection_chart(output_unit& unit, const ear_tally& tally);

}  // namespace ears

// What a run owns for its whole life: its record of failures, the number
// of the next ear, the output being filled and the owner's settings.
#pragma once

#include "core/opening.h"
#include "core/run_record.h"
#include "core/settings.h"
#include "core/system.h"

namespace ears {

struct run_state : run_record {
    explicit run_state(system_interface& system) : run_record(system) {}

    int ear_count = 1;        // the number the next listed record receives
    output_target output;     // the output file being filled
    owner_settings settings;  // the owner's texts, from ears.ini or the programs' own
};

}  // namespace ears

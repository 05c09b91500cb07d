// What a run owns for its whole life: its record of failures, the number
// of the next ear, the output being filled, the owner's settings, the
// folder the outputs go to and the tally of the ears listed.
#pragma once

#include <utility>

#include "core/ear_tally.h"
#include "core/output_folder.h"
#include "core/publication.h"
#include "core/run_record.h"
#include "core/settings.h"
#include "core/system.h"

namespace ears {

struct run_state : run_record {
    explicit run_state(system_interface& system) : run_record(system) {}

    int ear_count = 1;        // the number the next listed record receives
    output_target output;     // the output file being filled
    owner_settings settings;  // the owner's texts, from ears.ini or the programs' own
    // The folder the owner named for the outputs, held for the whole run;
    // the collection's own when they named none.
    output_folder destination;
    ear_tally tally;          // what the ears listed so far add up to

    // How many ears the run has listed so far.
    int ears_listed() const { return ear_count - 1; }

    // With settings, what the run publishes, and how.
    publication site;

    // The output the run writes under `name`: with settings as a part of
    // the publication, placed as `how` says at its commit; without, a unit
    // at a time under its own name.
    output_target output_to_publish(const std::string& name, placement how) {
        output_target target = output_named(name);
        if (!settings.from_file) return target;
        return site.part(std::move(target), how);
    }

    // Without settings the output takes the place of the old file of its
    // name, which goes first; a part has a name of its own (cleared at the
    // start of the run, with every part an earlier run left).
    void remove_old_unless_publishing() {
        if (!output.publishing()) (void)output.remove_old(sys.files);
    }

    // The output of this name in the outputs' folder.
    output_target output_named(const std::string& name) const {
        return output_target(name, destination.id(), destination.shown_path_of(name), settings.from_file);
    }
};

}  // namespace ears

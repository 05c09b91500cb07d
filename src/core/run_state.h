// What a run owns for its whole life besides its record: the owner's
// settings, the folder the outputs go to, and, with settings, the one
// publication that owns every output; without, the outputs the run writes
// under their own names.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "core/output_folder.h"
#include "core/publication.h"
#include "core/run_record.h"
#include "core/settings.h"
#include "core/system.h"

namespace ears {

struct run_state : run_record {
    explicit run_state(system_interface& system) : run_record(system) {}

    owner_settings settings;  // the owner's texts, from ears.ini or the programs' own
    // The folder the owner named for the outputs, held for the whole run;
    // the collection's own when they named none.
    output_folder destination;
    // With settings, what the run publishes, and how.
    ears::publication publication;

    // The output `name` in the outputs' folder, opened for writing: with
    // settings a part of the publication, which owns it and places it as
    // `how` says at its commit; without, an output of the run's own, written
    // a unit at a time under its own name (its old file is the caller's to
    // remove or keep).
    output_target& open_output(const std::string& name, placement how) {
        if (settings.from_file) return publication.open(output_named(name), how);
        own_outputs_.push_back(output_named(name));
        return own_outputs_.back();
    }

    // The output of this name in the outputs' folder, as yet unopened.
    output_target output_named(const std::string& name) const {
        return output_target(name, destination.id(), destination.shown_path_of(name), settings.from_file);
    }

private:
    // Without settings: a deque, so that each keeps its place.
    std::deque<output_target> own_outputs_;
};

}  // namespace ears

// The owner's settings as a run takes them: ears.ini in the current
// directory read with the care given to an item file, and the folder it
// names for the outputs opened and held.
#pragma once

#include "core/output_folder.h"
#include "core/settings.h"

namespace ears {

struct system_interface;
struct lease_budget;

// The settings a run takes, and the folder they hand its outputs to,
// opened and held.
struct loaded_settings {
    owner_settings settings;
    output_folder destination;
};

// Reads ears.ini when the current directory holds one, with the care given
// to an item file, and opens the output folder it names (open_folder_checked):
// the settings (the programs' own when there is no file) with their folder,
// or what is wrong.
result<loaded_settings, settings_error> load_settings(system_interface& sys, lease_budget* leases = nullptr);

}  // namespace ears

// A generated collection in memory: the unit tests of whole runs stand on it.
#pragma once

#include <cstdio>

#include "expected_output.h"
#include "memory_system.h"

namespace ears_test {

// `count` ears named P0, P1, ... (generated_ear), in files ear000.itm, ...
inline void add_ears(memory_system& sys, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ear%03d.itm", i);
        sys.add_file(name, item_bytes(generated_ear(i).item));
    }
}

}  // namespace ears_test

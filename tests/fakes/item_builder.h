// Item files byte by byte: the 512-byte block with the fields of an ear at
// their offsets. For the tests, the fuzz target's seeds and make_items.
#pragma once

#include <string>

namespace ears_test {

struct item_fields {
    std::string name = "Grimwald";
    unsigned char class_code = 20;
    unsigned char level = 37;
    bool is_ear = true;
};

// A 512-byte item file with the fields at their offsets and zeros elsewhere;
// the type code is 23 for an ear, 5 for anything else.
std::string item_bytes(const item_fields& fields);

}  // namespace ears_test

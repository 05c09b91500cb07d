/*
 * Builds a 512-byte zeroed block and writes the name, class code, level and type code at their
 * fixed offsets.
 */
#include "item_builder.h"

namespace ears_test {

std::string item_bytes(const item_fields& fields) {
    std::string b(512, '\0');
    b.replace(100, fields.name.size(), fields.name);
    b[224] = static_cast<char>(fields.class_code);
    b[228] = static_cast<char>(fields.level);
    b[392] = static_cast<char>(fields.is_ear ? 23 : 5);  // 5: a weapon, say
    return b;
}

}  // namespace ears_test

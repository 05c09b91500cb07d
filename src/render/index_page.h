// index.html, the way into the site: it takes a visitor to page 1, by a
// refresh and, without one, by its link.
#pragma once

#include "core/output_unit.h"
#include "core/settings.h"

namespace ears {

void add_index_page(output_unit& unit, const owner_settings& owner);

}  // namespace ears

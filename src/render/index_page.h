// index.html, the way into the site: it takes a visitor to page 1, by a
// refresh and, without one, by its link.
#pragma once

#include "core/output_unit.h"
#include "core/settings.h"

namespace ears {

// Linked to the site's stylesheet where the site carries one, it has the
// site's look; without one, colours of its own.
void add_index_page(output_unit& unit, const owner_settings& owner, bool style_sheet_linked = false);

}  // namespace ears

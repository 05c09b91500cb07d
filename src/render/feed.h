// The feed of the newest ears (Atom 1.0) that feed readers follow, and the
// line of a page's head that points a browser or a reader at it.
#pragma once

#include <cstddef>
#include <string>

#include "core/output_unit.h"
#include "core/settings.h"
#include "model/collection.h"

namespace ears {

// The ears a feed holds: the newest.
constexpr std::size_t FEED_EARS = 50;

std::string feed_link_line();

// The feed of `newest`, newest first: each ear with its player's name,
// class and level as its title, the moment it was collected (its file's
// time, to the second) as its time, and the feed's own the newest's; an id made
// of the site's address and the item file's name (the same from run to
// run), and a link to the page of the newest view that shows it, or with
// no views to the page that does.
void add_feed(output_unit& unit, const owner_settings& owner, const collection& newest, bool views_made);

}  // namespace ears

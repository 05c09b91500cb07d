// The pictures the pages show, carried inside earpages itself (made from
// the pictures folder when the program is built): a copied program finds
// them wherever it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace ears {

// The pictures every page shows, besides the ears of its classes: its
// background and the heading's "Last Update".
constexpr std::string_view BACKGROUND_PICTURE = "BACKGROUND.jpg";
constexpr std::string_view LAST_UPDATE_PICTURE = "lu.jpg";
constexpr std::string_view EVERY_PAGES_PICTURES[] = {BACKGROUND_PICTURE, LAST_UPDATE_PICTURE};

struct built_in_picture {
    std::string_view name;   // its file name, as the pages name it
    std::string_view bytes;  // the whole file
};

// The bytes of the picture of this name; null when earpages carries none.
const built_in_picture* built_in_picture_named(std::string_view name);

}  // namespace ears

// The pictures the pages show, carried inside the programs themselves
// (made from the pictures folder when they are built): a copied program
// finds them wherever it is. With settings a run puts beside its pages
// each one the folder lacks.
#pragma once

#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "model/ear_tally.h"

namespace ears {

struct built_in_picture {
    std::string_view name;   // its file name, as the pages name it
    std::string_view bytes;  // the whole file
};

// The bytes of the picture of this name; null when the programs carry none.
const built_in_picture* built_in_picture_named(std::string_view name);

// The pictures the pages show: the background, the heading's, and the
// ear of every class the run listed.
std::vector<std::string_view> pictures_shown(const ear_tally& tally);

// Writes each picture the pages show that the folder lacks, from those
// the programs carry, whole, as a part of the publication: the owner's own
// pictures stay. A name taken by something that is no picture of theirs
// (a folder, a link, a FIFO) is kept, and the picture the pages will miss
// is said. A picture that cannot be written is said and fails the run.
void write_missing_pictures(run_state& run, const ear_tally& tally);

}  // namespace ears

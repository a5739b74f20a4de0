// Label files (.nl, .mlb, ld65 .dbg) into a project: each name at the place the project gives
// it, from the label file.
#pragma once

#include "project/Project.h"

#include <string>
#include <vector>

namespace orvane {

/// Reads label files for the game at gamePath into `out` (its labels, and comments without a
/// name as block comments), names settled as the listing settles them. A further name for a
/// place that already has one is left out. All or nothing: false with `problems` set when a
/// file or the game cannot be read. What was renamed or left out is described in `notes`.
bool importLabelFiles(const std::string &gamePath, const std::vector<std::string> &files,
                      Project &out, std::vector<std::string> &problems,
                      std::vector<std::string> &notes);

} // namespace orvane

// Label files (.nl, .mlb, ld65 .dbg) and code/data logs into a project: each name at the place
// the project gives it, from the label file; each run of logged code or data a range, from the
// log.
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

/// Reads the code/data log at cdlPath (FCEUX, Mesen 1 or Mesen 2 form) for the game at gamePath
/// into `out`: each run of bytes the log saw run becomes one code range, each run it saw only
/// read one data range (a byte seen both ways is code), unseen bytes none. A run ends at a bank's
/// end; a bank is listed at the window `placements` gives it, else its mapper's home window. A
/// game of 32 KB of PRG or less has no banks, its PRG ending at $FFFF. All or nothing: false
/// with `problems` set when the game or the log cannot be read. The log's figures are in
/// `notes`.
bool importCodeDataLog(const std::string &gamePath, const std::string &cdlPath,
                       const std::vector<ProjectBank> &placements, Project &out,
                       std::vector<std::string> &problems, std::vector<std::string> &notes);

} // namespace orvane

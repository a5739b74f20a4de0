// Whole-ROM mode: the places a bank's tables and pushed addresses lead to.
#pragma once

#include "engine/WholeRom.h"

#include <vector>

namespace orvane {

/// The targets of b's tables and pushed addresses that lie outside b's window, as entry points
/// named by b (the fixed bank there, or every bank that can sit there).
void foundTargetsOutside(const WholeRomAnalysis &rom, const BankAnalysis &b,
                         std::vector<EntryPoint> &out);
/// Labels, as jump targets, the places the tables and pushed addresses of every bank lead to
/// (in the bank targetBank names).
void labelFoundTargets(WholeRomAnalysis &rom);

} // namespace orvane

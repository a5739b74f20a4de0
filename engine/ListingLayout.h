// The listing's column layout, shared by the listing writer and the options preview so the
// preview lines up exactly as the file will.
#pragma once

#include "core/Options.h"

namespace orvane {

/// Width in columns of the lead tab, the address column and the same-line label column: the
/// column unlabelled lines are aligned to. leadTab: lines without an address are tabbed in.
int labelColumnWidth(const Options &opt, bool leadTab);

} // namespace orvane

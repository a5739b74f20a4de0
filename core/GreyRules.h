// When a setting applies under the others: a box whose setting does not apply is shown greyed,
// and a set flag then shows as state 2. Both windows and the options preview ask here.
#pragma once

#include "core/Options.h"

namespace orvane {

/// The boxes that are greyed when their setting does not apply.
enum class GreyRule {
    BeforeLabel,
    ExceptBranchLabels,
    RepJMPtoSelf,
    SeperateLines,
    CommentHeader,
    HeaderAsDB,
    DataWithOp,
    TabNonLabels,
    BranchToLabels,
    VectorsAsLabels,
    NoIrqVector,
    AutoCopy, // "Auto (windowed selection)" copies nothing with both "Name" and "Path" off
};

/// True when the setting behind the box matters under the other settings.
bool ruleApplies(GreyRule rule, const Options &o);
/// The state a box shows for a stored flag: 0 off, 1 on and applicable, 2 on but greyed.
int shownState(std::int16_t flag, bool applies);

} // namespace orvane

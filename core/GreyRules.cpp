#include "core/GreyRules.h"

namespace orvane {

bool ruleApplies(GreyRule rule, const Options &o) {
    switch (rule) {
    case GreyRule::BeforeLabel:
    case GreyRule::RepJMPtoSelf:
    case GreyRule::SeperateLines:
    case GreyRule::BranchToLabels:
    case GreyRule::VectorsAsLabels:
        return o.UseLabels != 0;
    case GreyRule::ExceptBranchLabels:
        return o.UseLabels != 0 && o.BranchToLabels != 0 && o.BlankWithLabel != 0;
    case GreyRule::CommentHeader:
    case GreyRule::HeaderAsDB:
        return o.valIncludeHeader != 0;
    case GreyRule::DataWithOp:
        return o.IncludeOpVal != 0;
    case GreyRule::TabNonLabels:
        return o.valIncludeAddress != 1 && (o.valSeperateLines != 0 || o.UseLabels != 1);
    case GreyRule::NoIrqVector:
        return o.UseLabels != 0 || o.RunTrace != 0;
    case GreyRule::AutoCopy:
        return o.valCopyName != 0 || o.valCopyPath != 0;
    }
    return true;
}

int shownState(std::int16_t flag, bool applies) {
    if (flag == 0) return 0;
    return applies ? 1 : 2;
}

} // namespace orvane

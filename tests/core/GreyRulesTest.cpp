#include "core/GreyRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;

TEST(GreyRules, EachBoxAppliesUnderItsSettings) {
    struct Row {
        GreyRule rule;
        std::function<void(Options &)> set;
        bool applies;
    };
    const Row rows[] = {
        {GreyRule::BeforeLabel, [](Options &) {}, true},
        {GreyRule::BeforeLabel, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::ExceptBranchLabels, [](Options &) {}, true},
        {GreyRule::ExceptBranchLabels, [](Options &o) { o.BranchToLabels = 0; }, false},
        {GreyRule::ExceptBranchLabels, [](Options &o) { o.BlankWithLabel = 0; }, false},
        {GreyRule::ExceptBranchLabels, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::RepJMPtoSelf, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::SeperateLines, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::VectorsAsLabels, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::BranchToLabels, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::CommentHeader, [](Options &o) { o.valIncludeHeader = 0; }, false},
        {GreyRule::HeaderAsDB, [](Options &o) { o.valIncludeHeader = 0; }, false},
        {GreyRule::HeaderAsDB, [](Options &) {}, true},
        {GreyRule::DataWithOp, [](Options &) {}, false},
        {GreyRule::DataWithOp, [](Options &o) { o.IncludeOpVal = 1; }, true},
        {GreyRule::TabNonLabels, [](Options &) {}, false},
        {GreyRule::TabNonLabels, [](Options &o) { o.valIncludeAddress = 0; }, false},
        {GreyRule::TabNonLabels,
         [](Options &o) {
             o.valIncludeAddress = 0;
             o.UseLabels = 0;
         },
         true},
        {GreyRule::TabNonLabels,
         [](Options &o) {
             o.valIncludeAddress = 0;
             o.valSeperateLines = 1;
         },
         true},
        {GreyRule::TabNonLabels, [](Options &o) { o.UseLabels = 0; }, false},
        {GreyRule::NoIrqVector, [](Options &o) { o.UseLabels = 0; }, true},
        {GreyRule::NoIrqVector, [](Options &o) { o.RunTrace = 0; }, true},
        {GreyRule::NoIrqVector,
         [](Options &o) {
             o.UseLabels = 0;
             o.RunTrace = 0;
         },
         false},
    };
    int i = 0;
    for (const Row &r : rows) {
        Options o;
        r.set(o);
        EXPECT_EQ(ruleApplies(r.rule, o), r.applies) << "row " << i;
        ++i;
    }
    {
        Options o;
        o.valCopyName = 0;
        EXPECT_TRUE(ruleApplies(GreyRule::AutoCopy, o));
        o.valCopyPath = 0;
        EXPECT_FALSE(ruleApplies(GreyRule::AutoCopy, o));
    }
    EXPECT_EQ(shownState(1, false), 2);
    EXPECT_EQ(shownState(1, true), 1);
    EXPECT_EQ(shownState(0, false), 0);
}

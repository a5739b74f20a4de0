/*
 * Checks the status log: a post with flag 0 pushes a new line on top, flag 1 appends to the newest
 * line, and a listener is told of each post and whether it appended.
 */
#include "core/StatusLog.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(StatusLog, KeepsTheNewestElevenLines) {
    StatusLog log;
    for (int i = 1; i <= 12; ++i)
        log.updateStatus("m" + std::to_string(i), 0);
    EXPECT_EQ(log.line(0), "m12");
    EXPECT_EQ(log.line(7), "m5"); // top line of the expanded panel
    EXPECT_EQ(log.line(10), "m2");
    // Only eleven lines are kept, so index 11 reads empty and m1 is gone.
    EXPECT_EQ(log.line(11), "");
}

TEST(StatusLog, AppendJoinsWithoutSeparator) {
    StatusLog log;
    log.updateStatus("Waiting for command.", 0);
    log.updateStatus("Attempt failed:", 0);
    log.updateStatus(" Input directory not found.", 1);
    log.updateStatus(" Output directory not found.", 1);
    EXPECT_EQ(log.line(0),
              "Attempt failed: Input directory not found. Output directory not found.");
    EXPECT_EQ(log.line(1), "Waiting for command.");
    // Appending an empty string leaves the top line as it was.
    log.updateStatus("", 1);
    EXPECT_EQ(log.line(0),
              "Attempt failed: Input directory not found. Output directory not found.");
}

TEST(StatusLog, ListenerHearsEveryPost) {
    StatusLog log;
    std::vector<std::pair<std::string, bool>> heard;
    log.setListener(
        [&](const StatusLog &l, bool appended) { heard.emplace_back(l.line(0), appended); });
    log.updateStatus("Waiting for command.", 0);
    log.updateStatus(" more", 1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(std::string("Waiting for command."), false));
    EXPECT_EQ(heard[1], std::make_pair(std::string("Waiting for command. more"), true));
}

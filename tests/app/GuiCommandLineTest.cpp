// The window program's words: help and version answer without a window, and a word that looks
// like an option is never taken for a game.
#include "app/GuiCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orvane::gui::CommandLine;
using orvane::gui::readCommandLine;

TEST(GuiCommandLine, HelpVersionAndGame) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> words;
        A action;
        std::string game;
    } cases[] = {
        {{}, A::Open, ""},
        {{"game.nes"}, A::Open, "game.nes"},
        {{"--help"}, A::Help, ""},
        {{"-h"}, A::Help, ""},
        {{"--version"}, A::Version, ""},
        {{"game.nes", "--help"}, A::Help, ""},
        {{"-x", "--version"}, A::Version, ""},
        {{"--", "--help"}, A::Open, "--help"},
        {{"--", "-rf.nes"}, A::Open, "-rf.nes"},
        {{"-"}, A::Open, "-"},
        {{"--helpme"}, A::Refuse, ""},
        {{"-rf.nes"}, A::Refuse, ""},
        {{"a.nes", "b.nes"}, A::Refuse, ""},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &w : c.words)
            shown += w + " ";
        SCOPED_TRACE(shown);
        const CommandLine cl = readCommandLine(c.words);
        EXPECT_EQ(cl.action, c.action);
        EXPECT_EQ(cl.game, c.game);
    }
    EXPECT_EQ(readCommandLine({"--help"}).text.rfind("Usage: nes-orvane [OPTION] [GAME]\n", 0), 0u);
    EXPECT_EQ(readCommandLine({"--version"}).text.rfind("nes-orvane ", 0), 0u);
    EXPECT_EQ(readCommandLine({"-rf.nes"}).text,
              "unknown option '-rf.nes' (a game whose name starts with '-': -- -rf.nes)");
}

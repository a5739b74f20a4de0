#include "annotations/Labels.h"

#include "core/StatusLog.h"
#include "tests/annotations/LabelTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

Label named(MemoryKind kind, std::int32_t offset, const std::string &name, int line,
            const std::string &comment = "") {
    Label l;
    l.kind = kind;
    l.offset = offset;
    l.name = name;
    l.comment = comment;
    l.origin = "g.mlb line " + std::to_string(line);
    return l;
}

bool haveTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

TEST(LabelNames, RenamingRule) {
    struct Case {
        const char *name, *symbol;
    } cases[] = {{"Player.X", "Player_X"},
                 {"Mic Test OK", "Mic_Test_OK"},
                 {"a::b", "a_b"},
                 {"trailing!", "trailing_"},
                 {"@loop", "_loop"},
                 {"\xC3\xBC"
                  "ber",
                  "_ber"},
                 {"1up", "_1up"},
                 {"", "_"},
                 {"lda", "_lda"},
                 {"LDA", "_LDA"},
                 {"lax", "_lax"},
                 {"A", "_A"},
                 {"x", "_x"},
                 {"ldax", "ldax"},
                 {"_ok", "_ok"},
                 {"x1", "x1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toAssemblerSymbol(c.name), c.symbol);
        EXPECT_EQ(isAssemblerSymbol(c.name), std::string(c.name) == c.symbol);
        EXPECT_TRUE(isAssemblerSymbol(c.symbol));
    }

    // The assembler itself takes every renamed name as a label, unofficial opcodes enabled.
    if (!haveTool("ca65")) GTEST_SKIP() << "ca65 is not installed";
    TempDir tmp;
    {
        std::ofstream s(tmp.path("names.s"));
        s << ".setcpu \"6502X\"\n.segment \"CODE\"\n";
        for (const Case &c : cases)
            s << c.symbol << ": nop\n  jmp " << c.symbol << "\n";
    }
    const std::string cmd = "ca65 -o " + tmp.path("names.o") + " " + tmp.path("names.s");
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(LabelNames, ConflictsAreRenamedOrKeptAsAliases) {
    const auto P = MemoryKind::PrgRom, R = MemoryKind::InternalRam;
    std::vector<Label> labels = {
        named(P, 0x10, "Player.X", 1), named(P, 0x20, "loop", 2),
        named(P, 0x30, "loop", 3),     named(P, 0x20, "second", 4),
        named(P, 0x40, "loop_2", 5),   named(P, 0x20, "loop", 6, "from another file"),
        named(P, 0x30, "loop", 7),     named(P, 0x20, "", 8, "a note"),
        named(R, 0x10, "a.b", 9),      named(R, 0x11, "a_b", 10),
        named(P, 0x10, "a_b", 11)};
    StatusLog status;
    settleLabelNames(labels, status);

    std::vector<Want> expected = {{P, 0x10, -1, -1, 1, "Player_X", ""},
                                  {P, 0x20, -1, -1, 1, "loop", "from another file"},
                                  {P, 0x30, -1, -1, 1, "loop_3", ""},
                                  {P, 0x20, -1, -1, 1, "second", "", false, true},
                                  {P, 0x40, -1, -1, 1, "loop_2", ""},
                                  {P, 0x20, -1, -1, 1, "", "a note"},
                                  {R, 0x10, -1, -1, 1, "a_b", ""},
                                  {R, 0x11, -1, -1, 1, "a_b_2", ""},
                                  {P, 0x10, -1, -1, 1, "a_b_3", "", false, true}};
    EXPECT_EQ(wants(labels), expected);
    ASSERT_EQ(labels.size(), expected.size());
    EXPECT_EQ(labels[0].written, "Player.X");
    EXPECT_EQ(labels[2].written, "loop");
    EXPECT_EQ(labels[6].written, "a.b");
    EXPECT_EQ(labels[7].written, "a_b");
    EXPECT_EQ(labels[1].written, "");

    const char *lines[] = {
        "Warning: Label \"Player.X\" (g.mlb line 1) is not an assembler symbol; renamed Player_X.",
        "Warning: Label \"a.b\" (g.mlb line 9) is not an assembler symbol; renamed a_b.",
        "Warning: Label \"loop\" (g.mlb line 3) names a second place; renamed loop_3.",
        "Warning: Labels \"loop\" and \"second\" (g.mlb line 4) name one place; second is kept as "
        "an alias.",
        "Warning: Label \"a_b\" (g.mlb line 10) names a second place; renamed a_b_2.",
        "Warning: Label \"a_b\" (g.mlb line 11) names a second place; renamed a_b_3.",
        "Warning: Labels \"Player_X\" and \"a_b_3\" (g.mlb line 11) name one place; a_b_3 is kept "
        "as an alias."};
    const int n = static_cast<int>(std::size(lines));
    ASSERT_EQ(status.posted(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(status.line(n - 1 - i), lines[i]);
}

TEST(LabelNames, OneNameRepeatedThroughoutAGameIsSettledQuickly) {
    // One name at every byte of a 16 KB game, and a label that already took "dup_3". Each copy
    // gets the first suffix no label uses; a search from "_2" for every copy takes minutes.
    const int copies = 16384;
    std::vector<Label> labels;
    for (int i = 0; i < copies; ++i)
        labels.push_back(named(MemoryKind::PrgRom, i, "dup", i + 1));
    labels.push_back(named(MemoryKind::InternalRam, 0, "dup_3", copies + 1));
    StatusLog status;
    const auto start = std::chrono::steady_clock::now();
    settleLabelNames(labels, status);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);

    ASSERT_EQ(labels.size(), static_cast<std::size_t>(copies + 1));
    EXPECT_EQ(labels[0].name, "dup");
    EXPECT_EQ(labels[1].name, "dup_2");
    EXPECT_EQ(labels[2].name, "dup_4");
    EXPECT_EQ(labels[copies - 1].name, "dup_" + std::to_string(copies + 1));
    EXPECT_EQ(labels[copies].name, "dup_3");
    EXPECT_EQ(status.posted(), copies - 1);
    // The same name again at a place it already names folds into that label.
    std::vector<Label> again = {named(MemoryKind::PrgRom, 5, "w", 1),
                                named(MemoryKind::PrgRom, 6, "w", 2),
                                named(MemoryKind::PrgRom, 6, "w", 3, "kept")};
    settleLabelNames(again, status);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].name, "w_2");
    EXPECT_EQ(again[1].comment, "kept");
}

TEST(LabelNames, ControlCharactersInWarningsAreShownEscaped) {
    std::vector<Label> labels = {named(MemoryKind::PrgRom, 0, std::string("\x1B[2J\0x", 6), 1),
                                 named(MemoryKind::PrgRom, 1, "ok", 2),
                                 named(MemoryKind::PrgRom, 2, "ok", 3)};
    labels[2].origin = "a\rb.mlb line 3";
    StatusLog status;
    settleLabelNames(labels, status);
    EXPECT_EQ(status.line(1), "Warning: Label \"\\x1B[2J\\x00x\" (g.mlb line 1) is not an "
                              "assembler symbol; renamed _2J_x.");
    EXPECT_EQ(status.line(0),
              "Warning: Label \"ok\" (a\\x0Db.mlb line 3) names a second place; renamed ok_2.");
    EXPECT_EQ(printable(std::string("tab\there\x7F", 9)), "tab\\x09here\\x7F");
}

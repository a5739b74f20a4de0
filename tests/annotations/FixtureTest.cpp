// A game built from generated ca65 source whose code and data bytes are known, with logs and
// label files written from that knowledge (and ld65's own debug file): the readers must give
// back exactly what was put in.
#include "annotations/Annotations.h"

#include "core/FileIo.h"
#include "core/StatusLog.h"
#include "core/Workspace.h"
#include "tests/annotations/LabelTestSupport.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace orvane;
using namespace orvane::test;

namespace {

bool haveTool(const char *name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

MemoryKind kindNamed(const std::string &s) {
    if (s == "PrgRom") return MemoryKind::PrgRom;
    if (s == "InternalRam") return MemoryKind::InternalRam;
    return MemoryKind::Register;
}

class AnnotatedGame : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *tool : {"python3", "ca65", "ld65"})
            if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        // One game for every test of the suite: building it runs the assembler.
        static TempDir built;
        static const int made = std::system((std::string("python3 ") + ORVANE_SOURCE_DIR +
                                             "/tests/support/make_annotated_game.py " + built.dir())
                                                .c_str());
        ASSERT_EQ(made, 0);
        dir = &built;
        ws.txtInPathAndFln = dir->path("game.nes");
        ASSERT_EQ(procReadHeader(ws, 0), 0);
        std::vector<std::uint8_t> prg;
        const std::size_t prgSize = static_cast<std::size_t>(ws.game.prgPages) * 16384;
        ASSERT_TRUE(readBytes(ws.txtInPathAndFln, 16, prgSize, prg));
        rom = romShape(ws.game, prg);
        truth = readAll(dir->path("truth.bin"));
        targets = readAll(dir->path("targets.bin"));
        ASSERT_EQ(truth.size(), prgSize);
        ASSERT_EQ(targets.size(), prgSize);

        std::istringstream in(readText(dir->path("labels.txt")));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string formats, kind, name, comment;
            Want w{};
            f >> formats >> kind >> w.offset >> w.cpu >> w.size >> w.name;
            std::getline(f >> std::ws, w.comment);
            w.kind = kindNamed(kind);
            w.bank = w.kind == MemoryKind::PrgRom ? w.offset / 16384 : -1;
            (formats == "all" ? everyFile : dbgOnly).push_back(w);
        }
        ASSERT_FALSE(everyFile.empty());
        ASSERT_FALSE(dbgOnly.empty());
    }

    // How many PRG bytes' attributes disagree with the truth, and the first of them.
    std::string codeDataMismatches(const CodeDataLog &log, bool starts) const {
        if (log.prg.size() != truth.size()) return "a log of " + std::to_string(log.prg.size());
        int count = 0;
        std::string first;
        for (std::size_t i = 0; i < truth.size(); ++i) {
            const std::uint8_t a = log.prg[i];
            const bool code = truth[i] == 1 || truth[i] == 2, data = truth[i] == 3;
            bool ok = ((a & cdl::kCode) != 0) == code && ((a & cdl::kData) != 0) == data;
            if (starts) ok = ok && ((a & cdl::kCodeStart) != 0) == (targets[i] != 0);
            if (!ok && count++ == 0) first = "first at PRG offset " + std::to_string(i);
        }
        return std::to_string(count) + " " + first;
    }

    CodeDataLog readLog(const char *name) const {
        CodeDataLog log;
        StatusLog status;
        EXPECT_EQ(readCodeDataLog(dir->path(name), rom, log, status), 0) << status.line(0);
        return log;
    }

    // The labels of the given files, settled; no file may need a warning.
    std::vector<Want> readSettled(std::initializer_list<const char *> files) const {
        StatusLog status;
        std::vector<Label> labels;
        for (const char *f : files)
            EXPECT_EQ(readLabelFile(dir->path(f), rom, labels, status), 0) << status.line(0);
        settleLabelNames(labels, status);
        EXPECT_EQ(status.posted(), 0) << status.line(0);
        return wants(labels);
    }

    const TempDir *dir = nullptr;
    Workspace ws;
    RomShape rom;
    std::vector<std::uint8_t> truth, targets;
    std::vector<Want> everyFile, dbgOnly;
};

} // namespace

TEST_F(AnnotatedGame, FceuxLogGivesCodeDataAndBankWindows) {
    const CodeDataLog log = readLog("game.fceux.cdl");
    EXPECT_EQ(log.form, CodeDataLog::Form::Plain);
    EXPECT_EQ(codeDataMismatches(log, false), "0 ");
    ASSERT_TRUE(log.windowsKnown);
    // Banks 0-2 sit at $8000, the fixed last bank at $C000.
    int wrong = 0;
    for (std::int32_t i = 0; i < rom.prgSize; ++i) {
        const std::int32_t expected = truth[static_cast<std::size_t>(i)] == 0
                                          ? -1
                                          : (i < 3 * 16384 ? 0x8000 : 0xC000) + (i & 0x3FFF);
        wrong += log.cpuAddress(i) != expected;
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(log.bankWindows.size(), 8u);
    for (std::size_t b = 0; b < 8; ++b) {
        bool seen = false;
        for (std::size_t i = b * 8192; i < (b + 1) * 8192; ++i)
            seen = seen || truth[i] != 0;
        const int window = static_cast<int>(b % 2) + (b >= 6 ? 2 : 0);
        EXPECT_EQ(log.bankWindows[b], seen ? 1 << window : 0) << "8 KB bank " << b;
    }
    ASSERT_EQ(log.chr.size(), 8192u);
    EXPECT_EQ(log.chr[0x0FFF], cdl::kChrDrawn);
    EXPECT_EQ(log.chr[0x1000], cdl::kChrRead);
    EXPECT_EQ(log.chr[0x1010], 0);
}

TEST_F(AnnotatedGame, MesenLogGivesCodeDataAndEntryPoints) {
    CodeDataLog log = readLog("game.mesen.cdl");
    EXPECT_EQ(log.form, CodeDataLog::Form::Headed);
    EXPECT_EQ(codeDataMismatches(log, true), "0 ");
    EXPECT_FALSE(log.windowsKnown);

    // The same log against a game one byte different is another game's.
    RomShape other = rom;
    other.prgCrc32 ^= 1;
    StatusLog status;
    EXPECT_EQ(readCodeDataLog(dir->path("game.mesen.cdl"), other, log, status), 1);
}

TEST_F(AnnotatedGame, NameListsGiveEveryLabel) {
    EXPECT_EQ(sorted(readSettled({"game.nes.0.nl", "game.nes.1.nl", "game.nes.2.nl",
                                  "game.nes.3.nl", "game.nes.ram.nl"})),
              sorted(everyFile));
}

TEST_F(AnnotatedGame, MesenLabelFileGivesEveryLabel) {
    std::vector<Want> expected = everyFile;
    for (Want &w : expected)
        if (w.kind == MemoryKind::PrgRom) w.cpu = -1; // the file holds PRG offsets only
    EXPECT_EQ(sorted(readSettled({"game.mlb"})), sorted(expected));
}

TEST_F(AnnotatedGame, Ld65DebugFileGivesEveryLabelAndTheLocalOnes) {
    // ld65 has no comments, sizes a ROM label by the line it labels, and cannot tell an equate's
    // address from a number.
    std::vector<Want> got = readSettled({"game.dbg"}), expected = everyFile;
    expected.insert(expected.end(), dbgOnly.begin(), dbgOnly.end());
    for (Want &w : expected)
        w.comment.clear();
    for (std::vector<Want> *list : {&got, &expected})
        for (Want &w : *list) {
            if (w.kind == MemoryKind::PrgRom) w.size = 1;
            w.equate = false;
        }
    EXPECT_EQ(sorted(got), sorted(expected));
}

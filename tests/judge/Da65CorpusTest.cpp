// da65 (Debian's cc65) as the outside judge: for each shared game, the da65 info file we write
// from our own analysis (every byte's role as the listing lists it, and its labels), by way of
// the project file's text, makes da65 list the same bytes as instruction starts, operands and
// data as our listing does. Games of 32 KB of PRG or less are judged in the one-window
// listing's window, larger ones bank by bank in the whole-ROM listing. One da65 run per
// window; the figures are printed per game.
#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "engine/Disassembly.h"
#include "engine/ProjectFromModel.h"
#include "project/InfoFile.h"
#include "project/ProjectFile.h"
#include "tests/engine/EngineRig.h"
#include "tests/judge/BankModels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace orvane;
using namespace orvane::test;

namespace {

enum class Seen : std::uint8_t { Unlisted, Opcode, Operand, Data };

bool hexDigits(const std::string &s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return false;
    for (std::size_t k = at; k < at + n; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
}

// What da65's listing (written with --comments 4: each line ends in "; ADDR BYTES") makes of
// each byte from `start`: a line whose statement is a mnemonic lists an instruction, one whose
// statement is a directive (.byte, .word, .addr) lists data.
std::vector<Seen> readDa65Listing(const std::string &text, std::int32_t start, std::size_t count) {
    std::vector<Seen> seen(count, Seen::Unlisted);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t semi = line.find(';');
        if (semi == std::string::npos || semi == 0) continue;
        if (!(line.compare(semi, 2, "; ") == 0 && hexDigits(line, semi + 2, 4))) continue;
        std::string statement = line.substr(0, semi);
        if (const std::size_t colon = statement.find(':');
            colon != std::string::npos && statement.find('"') > colon)
            statement.erase(0, colon + 1); // a label before the statement
        statement.erase(0, statement.find_first_not_of(' '));
        if (statement.empty()) continue;
        const bool data = statement[0] == '.';
        const std::int32_t addr = std::stoi(line.substr(semi + 2, 4), nullptr, 16);
        std::size_t pos = semi + 6, n = 0;
        while (line.compare(pos, 1, " ") == 0 && hexDigits(line, pos + 1, 2)) {
            const std::int64_t k = std::int64_t{addr} - start + static_cast<std::int64_t>(n);
            if (k >= 0 && k < static_cast<std::int64_t>(count))
                seen[static_cast<std::size_t>(k)] = data     ? Seen::Data
                                                    : n == 0 ? Seen::Opcode
                                                             : Seen::Operand;
            ++n;
            pos += 3;
        }
    }
    return seen;
}

Seen listed(ByteRole r) {
    return r == ByteRole::Start     ? Seen::Opcode
           : r == ByteRole::Operand ? Seen::Operand
                                    : Seen::Data;
}

struct Figures {
    long long compared = 0, same = 0, differ = 0;
    std::string firstDiffer;
};

bool haveDa65() {
    return std::system("command -v da65 >/dev/null 2>&1") == 0;
}

// Writes the info file of one window, runs da65 on it and compares its listing with `m`.
void judgeWindow(const std::string &game, const ByteModel &m, const InfoTarget &target,
                 std::int32_t shift, const std::string &prefix, const TempDir &tmp, Figures &f) {
    Project made;
    std::string error;
    ASSERT_TRUE(readGameIdentity(game, made.game, error)) << error;
    addModelToProject(m, {target.bank, shift, prefix}, EntrySource::User, made);
    std::vector<std::string> problems;
    ASSERT_TRUE(checkProject(made, -1, problems)) << problems.front();
    // The info file is written from the project as its file holds it.
    Project p;
    ASSERT_TRUE(parseProjectText(projectText(made), p, problems)) << problems.front();
    std::vector<std::string> notes;
    const std::string info = infoText(p, target, notes);
    EXPECT_TRUE(notes.empty()) << notes.front(); // every entry lies in the bytes da65 reads
    const std::string infoPath = tmp.path("game.info"), outPath = tmp.path("game.s");
    ASSERT_TRUE(writeNewFile(infoPath, info));
    const std::string cmd = "da65 --comments 4 -i '" + infoPath + "' -o '" + outPath + "' '" +
                            game + "' 2>'" + tmp.path("da65.err") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readText(tmp.path("da65.err"));
    const std::vector<Seen> seen = readDa65Listing(readText(outPath), target.startAddr, m.size());
    for (std::size_t k = 0; k < m.size(); ++k) {
        const std::int32_t s = m.base() + static_cast<std::int32_t>(k);
        ++f.compared;
        if (seen[k] == listed(m.role(s))) {
            ++f.same;
            continue;
        }
        if (f.differ++ == 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "$%04X", static_cast<unsigned>(s + shift));
            f.firstDiffer =
                (target.bank >= 0 ? "bank " + std::to_string(target.bank) + " " : "") + buf;
        }
    }
}

} // namespace

TEST(Da65Judge, ListsTheSameBytesAsCodeAndDataOnEveryGame) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    // scripts/install-deps.sh installs cc65, so a missing da65 is a fault of the machine.
    ASSERT_TRUE(haveDa65()) << "da65 is not installed (scripts/install-deps.sh installs cc65)";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    int judged = 0;
    for (const std::string &name : corpusGames()) {
        SCOPED_TRACE(name);
        const std::string path = base + name;
        std::vector<std::uint8_t> head;
        ASSERT_TRUE(readBytes(path, 0, 16, head));
        const BankLayout layout =
            BankLayout::fromHeader(head.data(), static_cast<std::int64_t>(fileLength(path)));
        EngineRig r;
        r.ws.txtInPathAndFln = path;
        r.ws.options.setSymbols();
        setOpSizesFromSettings(r.eng, r.ws.options);
        Figures f;
        int windows = 0;
        if (layout.prgBytes() <= 0x8000) {
            if (procLoadRom(r.ws) == 1) continue; // the one-window engine refuses it
            ASSERT_EQ(procProcess(r.ws, r.eng), 0);
            InfoTarget target;
            std::string error;
            ASSERT_TRUE(infoTargetOf(path, -1, target, error)) << error;
            ASSERT_EQ(static_cast<std::int64_t>(r.eng.model.size()), target.inputSize);
            judgeWindow(path, r.eng.model, target, target.startAddr - r.eng.model.base(),
                        r.ws.options.labelPrefix, r.tmp, f);
            windows = 1;
        } else {
            std::vector<BankModel> banks;
            ASSERT_TRUE(analyseBanks(path, banks));
            for (const BankModel &b : banks) {
                InfoTarget target;
                std::string error;
                ASSERT_TRUE(infoTargetOf(path, b.bank, target, error)) << error;
                // The info export puts a bank where the whole-ROM listing does.
                ASSERT_EQ(target.startAddr, b.windowStart);
                ASSERT_EQ(target.inputOffset, b.fileOffset);
                ASSERT_EQ(target.inputSize, b.size);
                judgeWindow(path, b.model, target, 0, r.ws.options.labelPrefix, r.tmp, f);
                ++windows;
            }
        }
        std::printf("%-32s %3d window%s %7lld bytes compared, %7lld same, %lld differ%s%s\n",
                    name.c_str(), windows, windows == 1 ? " " : "s", f.compared, f.same, f.differ,
                    f.differ ? ", first at " : "", f.firstDiffer.c_str());
        EXPECT_EQ(f.differ, 0) << "first at " << f.firstDiffer;
        ++judged;
    }
    EXPECT_GT(judged, 0);
}

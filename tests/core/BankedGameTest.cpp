// The generated banked games: their files, their truth against the assembled bytes, and the
// bank table's answers on them.
#include "tests/support/BankedGame.h"
#include "core/BankLayout.h"
#include "tests/support/ReachWalk.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

using namespace orvane;
using orvane::test::BankedGamePlan;
using orvane::test::BankedGameTruth;

namespace {

std::string hexText(int v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// The yardstick walk's own table, written apart from the engine's.
int length(std::uint8_t op) {
    return orvane::test::documentedSize(op);
}
bool isBranch(std::uint8_t op) {
    return (op & 0x1F) == 0x10;
}

struct Game {
    BankedGamePlan plan;
    std::vector<std::uint8_t> bytes;
    BankedGameTruth truth;
    std::string error;

    std::uint8_t at(int bank, int i) const {
        return bytes[16 + static_cast<std::size_t>(bank) * truth.bankSize +
                     static_cast<std::size_t>(i)];
    }
    /// Banks never switched: MMC3's last two, NROM's all, else the last one.
    int firstFixed() const {
        return plan.mapper == 4 ? plan.banks - 2 : plan.mapper == 0 ? 0 : plan.banks - 1;
    }
    /// The class of the byte a CPU address shows in a bank; ' ' outside the bank's window.
    char classAt(int bank, int addr) const {
        const int i = addr - truth.window[static_cast<std::size_t>(bank)];
        if (i < 0 || i >= truth.bankSize) return ' ';
        return truth.map[static_cast<std::size_t>(bank)][static_cast<std::size_t>(i)];
    }
};

const BankedGamePlan kPlans[] = {
    {4, 32, 11, "mmc3"}, // 256 KB
    {1, 16, 12, "mmc1"}, // 256 KB
    {2, 8, 13, "uxrom"}, // 128 KB
    {0, 2, 14, "nrom"},
    orvane::test::indirectPlan(4, 16, 15, "mmc3_indirect"),
    orvane::test::indirectPlan(2, 8, 16, "uxrom_indirect"),
};

Game build(const BankedGamePlan &plan, const orvane::test::TempDir &dir) {
    Game g;
    g.plan = plan;
    g.error = orvane::test::makeBankedGame(plan, dir.dir());
    g.bytes = orvane::test::readAll(dir.path(plan.name + ".nes"));
    if (g.error.empty() && !orvane::test::readTruth(dir.path(plan.name + ".truth"), g.truth))
        g.error = "unreadable truth";
    return g;
}

#define REQUIRE_CC65()                                                                             \
    if (!orvane::test::haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed"

void checkFiles(const Game &g) {
    const BankedGamePlan &plan = g.plan;
    {
        const int bankSize = plan.mapper == 4 ? 8192 : 16384;
        EXPECT_EQ(g.truth.mapper, plan.mapper);
        EXPECT_EQ(g.truth.banks, plan.banks);
        EXPECT_EQ(g.truth.bankSize, bankSize);
        ASSERT_EQ(g.bytes.size(), 16u + static_cast<std::size_t>(plan.banks) * bankSize)
            << plan.name;
        EXPECT_EQ(std::string(g.bytes.begin(), g.bytes.begin() + 4), "NES\x1A");
        EXPECT_EQ(g.bytes[4], plan.banks * bankSize / 16384) << plan.name;
        EXPECT_EQ(g.bytes[5], 0);
        EXPECT_EQ((g.bytes[6] >> 4) | (g.bytes[7] & 0xF0), plan.mapper) << plan.name;
    }
}

// Every recorded instruction decodes to its recorded length, every branch, JSR and JMP lands
// on a recorded instruction start, and the vectors and entries point at instruction starts.
void checkTruth(const Game &g) {
    const BankedGamePlan &plan = g.plan;
    {
        const BankedGameTruth &t = g.truth;
        // Which bank a JSR or JMP target lands in: the same bank where its window holds the
        // address, else the bank the last LDA # chose, else the fixed bank whose window does.
        int selected = -1;
        auto targetBank = [&](int from, int addr) {
            if (g.classAt(from, addr) != ' ') return from;
            if (selected >= 0 && selected < t.banks && g.classAt(selected, addr) != ' ')
                return selected;
            for (int b = g.firstFixed(); b < t.banks; ++b)
                if (g.classAt(b, addr) != ' ') return b;
            return -1;
        };
        long code = 0, data = 0;
        for (int b = 0; b < t.banks; ++b) {
            const std::string &m = t.map[static_cast<std::size_t>(b)];
            const int window = t.window[static_cast<std::size_t>(b)];
            for (int i = 0; i < t.bankSize; ++i) {
                const char c = m[static_cast<std::size_t>(i)];
                code += c == 'O' || c == 'o';
                data += c == 'D';
                if (c == '-') {
                    EXPECT_EQ(g.at(b, i), 0xFF) << plan.name << " bank " << b;
                }
                if (c == 'o') {
                    EXPECT_TRUE(i > 0 && (m[i - 1] == 'O' || m[i - 1] == 'o'));
                }
                if (c != 'O') continue;
                const std::uint8_t op = g.at(b, i);
                const int len = length(op);
                ASSERT_NE(len, 0) << plan.name << " bank " << b << " +" << i;
                ASSERT_LE(i + len, t.bankSize);
                EXPECT_EQ(m.substr(static_cast<std::size_t>(i) + 1, len - 1),
                          std::string(static_cast<std::size_t>(len - 1), 'o'))
                    << plan.name << " bank " << b << " +" << i;
                if (i + len < t.bankSize) {
                    EXPECT_NE(m[static_cast<std::size_t>(i + len)], 'o');
                }
                const int pc = window + i;
                if (op == 0xA9) selected = g.at(b, i + 1);
                if (isBranch(op)) {
                    const int target = pc + 2 + static_cast<std::int8_t>(g.at(b, i + 1));
                    EXPECT_EQ(g.classAt(b, target), 'O') << plan.name << " branch at " << pc;
                } else if (op == 0x20 || op == 0x4C) {
                    const int target = g.at(b, i + 1) | g.at(b, i + 2) << 8;
                    const int tb = targetBank(b, target);
                    ASSERT_GE(tb, 0) << plan.name << " call at " << pc;
                    EXPECT_EQ(g.classAt(tb, target), 'O') << plan.name << " call at " << pc;
                }
            }
        }
        const int last = t.banks - 1;
        std::map<std::string, int> vectors;
        for (const char *k : {"nmi", "reset", "irq"}) {
            const int slot = static_cast<int>(vectors.size());
            vectors[k] =
                g.at(last, t.bankSize - 6 + 2 * slot) | g.at(last, t.bankSize - 5 + 2 * slot) << 8;
        }
        int tables = 0;
        for (const orvane::test::TruthEntry &e : t.entries) {
            EXPECT_EQ(g.classAt(e.bank, e.addr), 'O') << plan.name << " " << e.kind;
            if (vectors.count(e.kind)) {
                EXPECT_EQ(e.bank, last);
                EXPECT_EQ(e.addr, vectors[e.kind]) << plan.name << " " << e.kind;
            }
            tables += e.kind == "table";
        }
        EXPECT_GT(tables, 0) << plan.name;
        const long all = static_cast<long>(t.banks) * t.bankSize;
        std::cout << plan.name << ": " << code << " code bytes (" << 100 * code / all << " %), "
                  << data << " data bytes (" << 100 * data / all << " %), " << t.entries.size()
                  << " entry points\n";
        EXPECT_GT(code, all / 2) << plan.name;
        EXPECT_GT(data, all / 20) << plan.name;
    }
}

// What the fixed bank does before it calls into a switchable window (LDA #bank, JSR select,
// JSR target) names the bank and the address; the table must let that bank sit there.
void checkBankTable(const Game &g) {
    const BankedGamePlan &plan = g.plan;
    {
        const BankedGameTruth &t = g.truth;
        const BankLayout l =
            BankLayout::fromHeader(g.bytes.data(), static_cast<std::int64_t>(g.bytes.size()));
        ASSERT_EQ(l.bankCount(), t.banks) << plan.name;
        ASSERT_EQ(l.bankSize(), t.bankSize) << plan.name;
        EXPECT_FALSE(l.isFallback());
        const auto reset = std::find_if(t.entries.begin(), t.entries.end(),
                                        [](const auto &e) { return e.kind == "reset"; });
        ASSERT_NE(reset, t.entries.end());
        EXPECT_EQ(l.vectorsBank(), reset->bank) << plan.name;
        EXPECT_TRUE(l.vectorsBankCertain()) << plan.name;

        const int firstFixed = g.firstFixed();
        for (int b = 0; b < t.banks; ++b) {
            const int window = t.window[static_cast<std::size_t>(b)];
            const std::vector<BankWindow> w = l.windowsOf(b);
            EXPECT_TRUE(std::any_of(w.begin(), w.end(),
                                    [&](const BankWindow &x) { return x.start == window; }))
                << plan.name << " bank " << b;
            EXPECT_EQ(l.fileOffset(b, window + 5), 16 + b * t.bankSize + 5);
            if (b >= firstFixed) {
                EXPECT_EQ(l.homeWindow(b).start, window) << plan.name << " bank " << b;
                EXPECT_TRUE(l.homeWindow(b).fixed);
                EXPECT_EQ(l.labelName("LBL_", b, window), "LBL_" + hexText(window, 4));
            }
        }

        int calls = 0;
        const std::string &m = t.map[static_cast<std::size_t>(t.banks - 1)];
        for (int i = 0; i + 8 <= t.bankSize; ++i) {
            if (m[static_cast<std::size_t>(i)] != 'O' || g.at(t.banks - 1, i) != 0xA9 ||
                g.at(t.banks - 1, i + 2) != 0x20 || g.at(t.banks - 1, i + 5) != 0x20)
                continue;
            const int bank = g.at(t.banks - 1, i + 1);
            const int target = g.at(t.banks - 1, i + 6) | g.at(t.banks - 1, i + 7) << 8;
            if (bank >= firstFixed || g.classAt(bank, target) == ' ') continue;
            ++calls;
            const std::vector<std::int32_t> there = l.banksAt(target);
            EXPECT_TRUE(std::find(there.begin(), there.end(), bank) != there.end())
                << plan.name << " bank " << bank;
            EXPECT_GT(there.size(), 1u);
            EXPECT_EQ(g.classAt(bank, target), 'O');
            EXPECT_EQ(l.labelName("LBL_", bank, target).substr(0, 7),
                      "LBL_" + hexText(bank, 2) + "_");
        }
        const int switchable = plan.mapper == 0 ? 0 : firstFixed;
        EXPECT_EQ(calls, switchable) << plan.name;
    }
}

// Every pointer record holds its target (minus one where an RTS takes it) in the bytes it names,
// and leads to an instruction start; every inline text ends at its only $FF, right after a JSR
// to its routine, and code resumes after it. An indirect game has each kind.
void checkPointers(const Game &g) {
    const BankedGameTruth &t = g.truth;
    auto byte = [&](int bank, int addr) {
        return g.at(bank, addr - t.window[static_cast<std::size_t>(bank)]);
    };
    std::map<std::string, int> kinds;
    for (const orvane::test::TruthPointer &p : t.pointers) {
        ++kinds[p.kind];
        const bool rts = p.kind == "rtswords" || p.kind == "rtssplit" || p.kind == "pushed";
        EXPECT_EQ(byte(p.bank, p.lo) | byte(p.bank, p.hi) << 8, p.target - (rts ? 1 : 0))
            << g.plan.name << " " << p.kind << " at " << hexText(p.lo, 4);
        EXPECT_EQ(g.classAt(p.targetBank, p.target), 'O') << g.plan.name << " " << p.kind;
        const char held = p.kind == "pushed" ? 'o' : 'D';
        EXPECT_EQ(g.classAt(p.bank, p.lo), held);
        EXPECT_EQ(g.classAt(p.bank, p.hi), held);
        if (p.kind == "pushed") {
            EXPECT_EQ(byte(p.bank, p.hi - 1), 0xA9); // LDA #hi / PHA / LDA #lo / PHA
            EXPECT_EQ(byte(p.bank, p.hi + 1), 0x48);
            EXPECT_EQ(byte(p.bank, p.lo - 1), 0xA9);
            EXPECT_EQ(byte(p.bank, p.lo + 1), 0x48);
        }
    }
    for (const orvane::test::TruthInline &d : t.inlines) {
        ++kinds["text"];
        EXPECT_EQ(byte(d.bank, d.start - 3), 0x20);
        EXPECT_EQ(byte(d.bank, d.start - 2) | byte(d.bank, d.start - 1) << 8, d.routine);
        for (int a = d.start; a <= d.end; ++a) {
            EXPECT_EQ(g.classAt(d.bank, a), 'D');
            EXPECT_EQ(byte(d.bank, a) == 0xFF, a == d.end) << g.plan.name << " " << hexText(a, 4);
        }
        EXPECT_EQ(g.classAt(d.bank, d.end + 1), 'O');
    }
    EXPECT_GT(kinds["words"], 0) << g.plan.name;
    if (!g.plan.indirect) {
        EXPECT_EQ(kinds.size(), 1u) << g.plan.name;
        return;
    }
    for (const char *k : {"split", "rtswords", "rtssplit", "inline", "pushed", "text"})
        EXPECT_GT(kinds[k], 0) << g.plan.name << " " << k;
}

} // namespace

TEST(BankedGame, OpcodeLengthTableHasTheDocumentedCounts) {
    int counts[4] = {};
    for (int op = 0; op < 256; ++op)
        ++counts[length(static_cast<std::uint8_t>(op))];
    EXPECT_EQ(counts[1], 29); // implied and accumulator, BRK included
    EXPECT_EQ(counts[2], 74);
    EXPECT_EQ(counts[3], 48); // absolute (JSR and JMP included), indexed absolute, JMP (ind)
}

TEST(BankedGame, SameSeedSameGameOtherSeedOtherGame) {
    REQUIRE_CC65();
    orvane::test::TempDir a, b;
    BankedGamePlan plan{2, 4, 99, "g"};
    ASSERT_EQ(orvane::test::makeBankedGame(plan, a.dir()), "");
    ASSERT_EQ(orvane::test::makeBankedGame(plan, b.dir()), "");
    EXPECT_EQ(orvane::test::readAll(a.path("g.nes")), orvane::test::readAll(b.path("g.nes")));
    EXPECT_EQ(orvane::test::readText(a.path("g.truth")), orvane::test::readText(b.path("g.truth")));
    plan.seed = 100;
    ASSERT_EQ(orvane::test::makeBankedGame(plan, b.dir()), "");
    EXPECT_NE(orvane::test::readAll(a.path("g.nes")), orvane::test::readAll(b.path("g.nes")));
}

TEST(BankedGame, GeneratorRefusesWhatItCannotBuild) {
    orvane::test::TempDir dir;
    for (const BankedGamePlan &plan :
         {BankedGamePlan{4, 5, 1, "x"}, BankedGamePlan{0, 3, 1, "x"}, BankedGamePlan{7, 4, 1, "x"}})
        EXPECT_NE(orvane::test::makeBankedGame(plan, dir.dir()), "") << plan.mapper;
    EXPECT_TRUE(orvane::test::filesIn(dir.dir()).empty());
}

// One test builds every game: assembling them is the slow part.
TEST(BankedGame, GeneratedGames) {
    REQUIRE_CC65();
    orvane::test::TempDir dir;
    for (const BankedGamePlan &plan : kPlans) {
        SCOPED_TRACE(plan.name);
        const Game g = build(plan, dir);
        ASSERT_EQ(g.error, "");
        checkFiles(g);
        checkTruth(g);
        checkPointers(g);
        checkBankTable(g);
    }
}

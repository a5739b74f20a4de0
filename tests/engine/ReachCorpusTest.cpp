// The reachability-first analysis measured on the shared games against the independent walk
// from the vectors: it keeps what the walk reaches and lists no more unreached code than the
// default analysis does.
//
// The walk stops at every JMP (ind), so the routines a jump table leads to are unreached by
// it however right the table is. Those are judged by the same walk started, after the
// vectors, from the table entries the analysis followed: the entries are the analysis' claim,
// every byte after them is judged by the walk's own rules. Both figures are printed.
#include "tests/engine/EngineRig.h"
#include "tests/support/ReachWalk.h"

#include <cstdio>

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

namespace {

// Per program byte of the engine's window: 1 where the walk passed through it. A one-page game
// is listed once at $8000-$BFFF and walked in both mirrors.
std::vector<std::uint8_t> folded(const std::vector<std::uint8_t> &role, std::size_t programBytes) {
    std::vector<std::uint8_t> out(programBytes, 0);
    for (std::size_t k = 0; k < role.size(); ++k)
        if (role[k] != 0) out[k % out.size()] = 1;
    return out;
}

struct Analysis {
    std::vector<std::uint8_t> listed; // per program byte: 1 inside a listed instruction
    std::vector<std::int32_t> tableEntries;
    std::vector<InlineData> inlineData; // bytes after calls the analysis found read, not run
};

// Runs the Go action up to the line pass (writing the file would clear the lines) and marks
// the bytes each instruction line covers. Sizes come from the walk's own table (BRK is one
// byte by default).
bool analyse(const std::string &path, bool reachFirst, const CpuWindow &w, Analysis &out) {
    EngineRig r;
    r.ws.txtInPathAndFln = path;
    r.ws.options.ReachabilityFirst = reachFirst ? 1 : 0;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    if (procLoadRom(r.ws) != 0 || procProcess(r.ws, r.eng) != 0) return false;
    out.listed.assign(r.ws.game.prgPages == 1 ? 0x4000 : 0x8000, 0);
    const std::string &db = r.ws.options.textDB;
    for (std::int32_t i = 0; i < r.eng.lineCount; ++i) {
        if (r.eng.lineTextAt(i).substr(0, db.size()) == db) continue;
        const std::int32_t a = r.eng.lineAddrAt(i);
        for (int k = 0; k < documentedSize(w.at(a)); ++k) {
            const std::size_t at = static_cast<std::size_t>(a + k - 0x8000);
            if (at < out.listed.size()) out.listed[at] = 1;
        }
    }
    out.tableEntries = r.eng.tableEntries;
    out.inlineData = r.eng.model.inlineData;
    return true;
}

long count(const std::vector<std::uint8_t> &listed, const std::vector<std::uint8_t> &reached,
           bool wantReached) {
    long n = 0;
    for (std::size_t k = 0; k < listed.size(); ++k)
        n += listed[k] == 1 && (reached[k] == 1) == wantReached ? 1 : 0;
    return n;
}

} // namespace

TEST(ReachCorpus, KeepsWhatTheWalkReachesWithoutListingMoreUnreachedCode) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    const std::vector<std::string> games = corpusGames();
    ASSERT_FALSE(games.empty());
    std::printf("%-28s %7s %13s %13s %9s %9s %7s %9s\n", "game", "reached", "listed off",
                "listed on", "unr. off", "unr. on", "tables", "unr. on+t");
    for (const std::string &g : games) {
        SCOPED_TRACE(g);
        Workspace probe;
        probe.txtInPathAndFln = base + g;
        CpuWindow w;
        if (procLoadRom(probe) == 1 || !readCpuWindow(base + g, w)) {
            std::printf("%-28s refused by the loader\n", g.c_str());
            continue;
        }
        Analysis off, on;
        ASSERT_TRUE(analyse(base + g, false, w, off));
        ASSERT_TRUE(analyse(base + g, true, w, on));
        const std::size_t bytes = off.listed.size();
        const std::vector<std::uint8_t> reached = folded(reachWalk(w), bytes);
        // The walk takes every call to return right after itself. Where the analysis found that
        // the routine reads the bytes after the call and returns past them (its claim, like a
        // table entry), the walk is told so: the call becomes a jump past the bytes, and the
        // routine is walked from its start.
        CpuWindow skipping = w;
        std::vector<std::int32_t> starts = on.tableEntries;
        for (const InlineData &d : on.inlineData) {
            for (std::int32_t mirror = 0; mirror < 0x8000;
                 mirror += static_cast<std::int32_t>(bytes)) {
                const std::size_t at = static_cast<std::size_t>(d.start - 3 - 0x8000 + mirror);
                if (at + 2 >= skipping.bytes.size()) continue;
                skipping.bytes[at] = 0x4C;
                skipping.bytes[at + 1] = static_cast<std::uint8_t>((d.end + 1 + mirror) & 0xFF);
                skipping.bytes[at + 2] = static_cast<std::uint8_t>((d.end + 1 + mirror) >> 8);
            }
            starts.push_back(d.routine);
        }
        const std::vector<std::uint8_t> reachedCode =
            on.inlineData.empty() ? reached : folded(reachWalk(skipping), bytes);
        const std::vector<std::uint8_t> withTables =
            folded(reachWalk(skipping, true, starts), bytes);
        const long total = std::count(reachedCode.begin(), reachedCode.end(), 1);
        const long offListed = count(off.listed, reached, true);
        const long onListed = count(on.listed, reachedCode, true);
        const long offUnreached = count(off.listed, reached, false);
        const long onUnreached = count(on.listed, reached, false);
        const long onBeyondTables = count(on.listed, withTables, false);
        auto pct = [&](long n) { return total ? 100.0 * n / total : 100.0; };
        std::printf("%-28s %7ld %7ld %4.1f%% %7ld %4.1f%% %9ld %9ld %7zu %9ld\n", g.c_str(), total,
                    offListed, pct(offListed), onListed, pct(onListed), offUnreached, onUnreached,
                    on.tableEntries.size(), onBeyondTables);
        // The stronger analysis keeps every instruction the default rules list, those the walk
        // cannot reach among them. What it adds beyond them must be reached, unless it carries
        // on code the default rules already list where the walk does not go (a routine reached
        // only through a pointer the walk cannot follow), or is where an instruction the walk
        // reaches falls through to while the walk took a branch into its middle first (an
        // instruction that hides another in its operand).
        long addedUnreached = 0;
        for (std::size_t k = 0; k < bytes; ++k) {
            if (on.listed[k] != 1 || off.listed[k] == 1 || withTables[k] == 1) continue;
            bool carriesOn = false;
            for (std::size_t b = 1; b <= 16 && b <= k && !carriesOn; ++b)
                carriesOn = (off.listed[k - b] == 1 && reached[k - b] != 1) ||
                            (b <= 3 && on.listed[k - b] == 1 && withTables[k - b] == 1 &&
                             withTables[k + 1 < bytes ? k + 1 : k] == 1);
            if (!carriesOn) ++addedUnreached;
        }
        EXPECT_EQ(addedUnreached, 0);
        if (g == "AccuracyCoin.nes" || g == "robo-ninja-climb.nes") {
            EXPECT_GE(onListed * 100, total * 99);
        }
    }
    std::fflush(stdout);
}

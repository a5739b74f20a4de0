// Generated games whose every stored pointer is known (tables, RTS-trick entries, split
// tables, inline and pushed return addresses, and pointers to data set from immediates or
// from tables of data addresses), exported bank by bank, edited at the start of a
// routine in every bank and rebuilt: each pointer of the rebuilt game leads where its target
// went.
#include "tests/export/ExportRig.h"

#include "core/FileIo.h"
#include "tests/support/BankedGame.h"
#include "tests/support/CliRun.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace orvane;
using namespace orvane::test;

namespace {

std::string hex4(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// The memory areas of the ld65 configuration: name, start and size.
struct Area {
    std::string name;
    int start = 0, size = 0;
};
std::vector<Area> areasOf(const std::string &cfg) {
    // "    PRG07:   start = $C000, size = $3FFA, type = ro, ..."
    std::vector<Area> areas;
    std::istringstream in(cfg);
    std::string l;
    while (std::getline(in, l)) {
        const std::size_t name = l.find_first_not_of(" \t");
        const std::size_t colon = l.find(':');
        const std::size_t start = l.find("start = $"), size = l.find(", size = $");
        if (name == std::string::npos || name == 0 || l.compare(name, 3, "PRG") != 0 ||
            colon == std::string::npos || start == std::string::npos || size == std::string::npos)
            continue;
        areas.push_back({l.substr(name, colon - name), std::stoi(l.substr(start + 9), nullptr, 16),
                         std::stoi(l.substr(size + 10), nullptr, 16)});
    }
    return areas;
}

// Where the line after the label line of `at` begins in a bank's source ("\nNAME_C123:\n"
// with NAME made of letters, digits and _), or npos.
std::size_t afterLabel(const std::string &text, int at) {
    const std::string tail = "_" + hex4(at) + ":\n";
    for (std::size_t p = text.find(tail); p != std::string::npos; p = text.find(tail, p + 1)) {
        std::size_t b = p;
        while (b > 0 &&
               (std::isalnum(static_cast<unsigned char>(text[b - 1])) || text[b - 1] == '_'))
            --b;
        if (b > 0 && text[b - 1] == '\n' && b < p &&
            !std::isdigit(static_cast<unsigned char>(text[b])))
            return p + tail.size();
    }
    return std::string::npos;
}

// The bank number an area's name gives ("PRG0A_C123" is bank 10).
int bankOf(const Area &a) {
    return std::stoi(a.name.substr(3, a.name.find('_') == std::string::npos ? std::string::npos
                                                                            : a.name.find('_') - 3),
                     nullptr, 16);
}

// The source file of a bank: <name>_bankNN.s, NN its number in hex.
std::string bankFile(const std::string &dir, const std::string &name, int bank) {
    const std::string prefix = name + "_bank";
    for (const auto &f : std::filesystem::directory_iterator(dir)) {
        const std::string n = f.path().filename().string();
        if (n.rfind(prefix, 0) == 0 && n.size() > prefix.size() + 2 &&
            n.compare(n.size() - 2, 2, ".s") == 0 &&
            std::stoi(n.substr(prefix.size(), n.size() - 2 - prefix.size()), nullptr, 16) == bank)
            return n;
    }
    return "";
}

// An edit: three NOPs after the label of the routine at `at` in `bank`; the bytes of its area
// after the routine's first byte move up three.
struct Edit {
    int bank = 0, at = 0, areaEnd = 0;
};

// Where a byte of the original game lies after the edits.
int moved(const std::vector<Edit> &edits, int bank, int addr) {
    for (const Edit &e : edits)
        if (e.bank == bank && addr > e.at && addr < e.areaEnd) return addr + 3;
    return addr;
}

} // namespace

TEST(ExportEditTruth, EveryRecordedPointerFollowsItsTargetAfterAnEditInEveryBank) {
    if (!haveCc65() || !haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    // The last game reads data through pointers set from immediates and from tables of data
    // addresses; its routines are reached by calls.
    BankedGamePlan data{2, 8, 34, "data"};
    data.dataPointers = true;
    const BankedGamePlan plans[] = {indirectPlan(4, 8, 31, "mmc3"), indirectPlan(2, 8, 32, "uxrom"),
                                    indirectPlan(1, 8, 33, "mmc1"), data};
    for (const BankedGamePlan &plan : plans) {
        SCOPED_TRACE(plan.name);
        TempDir tmp;
        BankedGameTruth truth;
        ASSERT_EQ(makeBankedGame(plan, tmp.dir(), truth), "");
        const std::vector<std::uint8_t> game = readAll(tmp.path(plan.name + ".nes"));
        const std::string src = tmp.path("src/");
        const CliRun r = runCli({"export", tmp.path(plan.name + ".nes"), "--all-banks", "--set",
                                 "ReachabilityFirst=1", "--set", "SEDasInvalid=0", "--verify",
                                 "--out-dir", src});
        ASSERT_NE(r.out.find("Verified: "), std::string::npos) << r.out;
        const std::vector<Area> areas = areasOf(readText(src + plan.name + ".cfg"));

        // In every bank, the first routine a call reaches that the source names at a line of
        // its own: three NOPs after its label.
        std::vector<Edit> edits;
        std::map<int, std::vector<int>> calls;
        for (const TruthEntry &e : truth.entries)
            if (e.kind == "call") calls[e.bank].push_back(e.addr);
        for (auto &[bank, addrs] : calls) {
            std::sort(addrs.begin(), addrs.end());
            const std::string file = src + bankFile(src, plan.name, bank);
            std::string text = readText(file);
            for (int at : addrs) {
                const std::size_t place = afterLabel(text, at);
                if (place == std::string::npos) continue;
                const auto area = std::find_if(areas.begin(), areas.end(), [&](const Area &a) {
                    return bankOf(a) == bank && at >= a.start && at < a.start + a.size;
                });
                ASSERT_NE(area, areas.end());
                text.insert(place, "\tNOP\n\tNOP\n\tNOP\n");
                std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
                edits.push_back({bank, at, area->start + area->size});
                break;
            }
        }
        ASSERT_EQ(edits.size(), static_cast<std::size_t>(truth.banks)) << "a routine in every bank";
        const std::vector<std::uint8_t> built = makeBuild(src, plan.name);
        ASSERT_EQ(built.size(), game.size()) << "the edited source does not link";

        auto offset = [&](int bank, int addr) {
            return 16 + static_cast<std::size_t>(bank) * truth.bankSize +
                   static_cast<std::size_t>(addr - truth.window[static_cast<std::size_t>(bank)]);
        };
        for (const Edit &e : edits) {
            // The NOPs, then the routine's first byte.
            EXPECT_EQ(built[offset(e.bank, e.at)], 0xEA);
            EXPECT_EQ(built[offset(e.bank, e.at + 3)], game[offset(e.bank, e.at)]);
        }
        int right = 0, shifted = 0;
        std::map<std::string, int> movedKinds;
        for (const TruthPointer &p : truth.pointers) {
            const int lo = moved(edits, p.bank, p.lo), hi = moved(edits, p.bank, p.hi);
            const int target = moved(edits, p.targetBank, p.target);
            const bool minusOne =
                p.kind == "rtswords" || p.kind == "rtssplit" || p.kind == "pushed";
            const int stored = built[offset(p.bank, lo)] | built[offset(p.bank, hi)] << 8;
            shifted += target != p.target || lo != p.lo ? 1 : 0;
            movedKinds[p.kind] += target != p.target ? 1 : 0;
            if (stored == ((target - (minusOne ? 1 : 0)) & 0xFFFF))
                ++right;
            else
                ADD_FAILURE() << p.kind << " pointer at $" << hex4(p.lo) << " of bank " << p.bank
                              << " holds $" << hex4(stored) << ", its target moved to $"
                              << hex4(target);
        }
        std::printf("%-8s %d of %zu pointers right after the edits, %d of them moved\n",
                    plan.name.c_str(), right, truth.pointers.size(), shifted);
        EXPECT_GT(shifted, 0) << "no edit moved a pointer or its target";
        // Pointers to data of every kind whose target an edit moved.
        if (plan.dataPointers) {
            for (const char *k : {"immediate", "datawords", "datasplit"})
                EXPECT_GT(movedKinds[k], 0) << k;
        }
    }
}

// Every shared test game the engine accepts exports and rebuilds byte for byte, and the source
// lists at least as many bytes as instructions as the default listing does.
#include "tests/export/ExportRig.h"

#include "core/FileIo.h"
#include "core/SettingsTable.h"

#include <cctype>
#include <cstdio>
#include <sstream>

using namespace orvane;
using namespace orvane::test;

namespace {

bool isHex2(const std::string &s, std::size_t at) {
    return at + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[at])) &&
           std::isxdigit(static_cast<unsigned char>(s[at + 1]));
}

// Instruction bytes of a listing written with the opcode bytes in front of each line
// ("A9 00   : LDA #$00"); data lines show ".db" after the bytes.
long long listingInstructionBytes(const std::string &listing) {
    long long n = 0;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 10 || !isHex2(line, 0) || line.compare(8, 2, ": ") != 0) continue;
        if (line.compare(10, 3, ".db") == 0) continue;
        n += 1 + (isHex2(line, 3) ? 1 : 0) + (isHex2(line, 6) ? 1 : 0);
    }
    return n;
}

// Instruction bytes of a ca65 source, sized from each line's operand as ca65 sizes it.
long long sourceInstructionBytes(const std::string &source) {
    long long n = 0;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 4 || line[0] != '\t' ||
            !std::isupper(static_cast<unsigned char>(line[1])))
            continue;
        const std::string op = line.substr(1, 3);
        std::string arg = line.size() > 5 && line[4] == ' ' ? line.substr(5) : "";
        arg = arg.substr(0, arg.find('\t'));
        if (arg.empty() || arg == "A")
            n += 1;
        else if (arg[0] == '#' || (op[0] == 'B' && op != "BIT" && op != "BRK"))
            n += 2;
        else if (op == "JSR" || op == "JMP" || arg.rfind("a:", 0) == 0)
            n += 3;
        else {
            // "$12", "$12,X", "($12,X)", "($12),Y" are zero page; four digits or a name are not.
            std::size_t d = arg.find('$');
            std::size_t len = 0;
            while (d != std::string::npos && isHex2(arg, d + 1 + len))
                len += 2;
            n += d != std::string::npos && len == 2 ? 2 : 3;
        }
    }
    return n;
}

} // namespace

TEST(ExportCorpus, EveryAcceptedGameRebuildsExactly) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    const std::vector<std::string> games = corpusGames();
    int verified = 0, refused = 0;
    std::printf("%-30s %12s %12s\n", "game", "listing", "export");
    for (const std::string &g : games) {
        SCOPED_TRACE(g);
        Workspace probe;
        probe.txtInPathAndFln = dir + g;
        if (procLoadRom(probe) == 1) {
            ++refused;
            std::printf("%-30s refused: %s\n", g.c_str(), probe.status.line(0).c_str());
            continue;
        }
        ExportRig r;
        r.ws.txtInPathAndFln = dir + g;
        r.req.verify = true;
        ASSERT_EQ(GoClickExport(r.ws, *r.eng, r.req, &r.res), 0) << r.ws.status.line(0);
        const long long size = fileLength(dir + g);
        EXPECT_EQ(r.ws.status.line(0), "Verified: " + std::to_string(size) + " bytes identical.");
        verified += r.res.verified ? 1 : 0;

        Workspace lw;
        lw.txtInPathAndFln = dir + g;
        lw.txtOutPath = lw.options.outPathText = r.tmp.dir();
        lw.options.asmFileName = "listing";
        for (auto [n, v] : {std::pair{"IncludeOpVal", "1"},
                            {"DataWithOp", "1"},
                            {"valIncludeAddress", "0"},
                            {"valSeperateLines", "1"},
                            {"valIncludeHeader", "0"}}) {
            std::string err;
            ASSERT_TRUE(setOptionByName(lw.options, n, v, err)) << err;
        }
        auto eng = std::make_unique<Engine>();
        ASSERT_EQ(GoClickDisassemble(lw, *eng), 0);
        const long long listed = listingInstructionBytes(readText(r.tmp.path("listing.txt")));
        const long long exported = sourceInstructionBytes(r.source());
        std::printf("%-30s %12lld %12lld  verified\n", g.c_str(), listed, exported);
        EXPECT_GT(listed, 0);
        EXPECT_GE(exported, listed);
        EXPECT_EQ(exported, r.res.exportedInstructionBytes);
    }
    std::printf("%d games verified, %d refused by the loader\n", verified, refused);
    std::fflush(stdout);
}

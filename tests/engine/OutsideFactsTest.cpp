// Code/data logs and label files in the listing: worked cases on a small game whose every byte
// is placed by hand, the refusals, and the names.
#include "annotations/RomShape.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "tests/engine/EngineRig.h"

#include <algorithm>
#include <map>

using namespace orvane;
using namespace orvane::test;

namespace {

// Plain-form log bits as Mesen 1 writes them.
constexpr std::uint8_t C = 0x01, D = 0x02, E = 0x80 | 0x01;

// Reset $8000: LDA #$01 / JSR $0000 (the trace stops: a call into RAM) / LDX #$05 / RTS.
// NMI $8010: JSR $8020 / LDA $2000 / RTS, and $8020: RTS. $8030: three table bytes, then a
// routine nothing traced calls. $8040: BIT $05A9 whose second byte is a known start. IRQ $8050:
// RTI.
RomBuilder smallGame() {
    RomBuilder b(2, 1);
    b.at(0x8000, {0xA9, 0x01, 0x20, 0x00, 0x00, 0xA2, 0x05, 0x60});
    b.at(0x8010, {0x20, 0x20, 0x80, 0xAD, 0x00, 0x20, 0x60});
    b.at(0x8020, {0x60});
    b.at(0x8030, {0x02, 0x02, 0x02, 0xA9, 0x00, 0x60});
    b.at(0x8040, {0x2C, 0xA9, 0x05, 0x60});
    b.at(0x8050, {0x40});
    b.vectors(0x8010, 0x8000, 0x8050);
    return b;
}

std::vector<std::uint8_t> smallLog() {
    std::vector<std::uint8_t> log(32768 + 8192, 0);
    auto put = [&](std::uint32_t cpu, std::initializer_list<std::uint8_t> bits) {
        for (std::uint8_t v : bits)
            log[cpu++ - 0x8000] = v;
    };
    put(0x8000, {E, C, E, C, C, E, C, E});
    put(0x8010, {E, C, C, D, D, D}); // $8016 never seen
    put(0x8020, {E});
    put(0x8033, {E, C, E});
    put(0x8040, {C, E, C, E});
    return log;
}

void writeBytes(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    ASSERT_TRUE(writeNewFile(path, std::string(bytes.begin(), bytes.end())));
}

// The listing lines by address, before they are written out.
std::map<std::int32_t, std::string> analyse(EngineRig &r, const RomBuilder &b,
                                            const FactSources &sources) {
    r.ws.options.GroupDB = 0; // one line per data byte
    r.load(b);
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    std::map<std::int32_t, std::string> lines;
    if (readOutsideFacts(r.ws, sources, r.eng.outside) == 1) return lines;
    if (procProcess(r.ws, r.eng) == 1) return lines;
    for (std::int32_t i = 0; i < r.eng.lineCount; ++i)
        lines[r.eng.lineAddrAt(i)] = std::string(r.eng.lineTextAt(i));
    return lines;
}

} // namespace

TEST(CodeDataLogListing, CodeDataAndUnseenBytes) {
    EngineRig r;
    writeBytes(r.tmp.path("game.cdl"), smallLog());
    const auto with = analyse(r, smallGame(), {r.tmp.path("game.cdl"), {}});
    EngineRig plain;
    const auto without = analyse(plain, smallGame(), {});
    ASSERT_FALSE(with.empty());
    const std::string db = r.ws.options.textDB;
    struct Case {
        std::int32_t addr;
        const char *withLog;    // the line's start with the log; "" when no line starts there
        const char *withoutLog; // and without it
    } cases[] = {
        {0x8000, "LDA", db.c_str()}, // the call into RAM makes the scan drop its caller
        {0x8005, "LDX", db.c_str()}, // code after a call into RAM: the trace never got here
        {0x8007, "RTS", db.c_str()},
        {0x8010, "JSR", "JSR"},
        {0x8013, db.c_str(), "LDA"}, // data the trace walks as an instruction
        {0x8014, db.c_str(), ""},
        {0x8016, db.c_str(), "RTS"}, // unseen: after data the trace stops, so the engine's data
        {0x8033, "LDA", db.c_str()}, // a routine after table bytes
        {0x8035, "RTS", db.c_str()},
        {0x8040, db.c_str(), db.c_str()}, // a start inside its operand: the opcode byte is data
        {0x8041, "LDA", db.c_str()},
        {0x8043, "RTS", db.c_str()},
        {0x8050, "RTI", "RTI"}, // unseen: left to the trace
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addr);
        for (const auto *lines : {&with, &without}) {
            const std::string want = lines == &with ? c.withLog : c.withoutLog;
            auto l = lines->find(c.addr);
            if (want.empty()) {
                EXPECT_EQ(l, lines->end());
            } else {
                ASSERT_NE(l, lines->end()) << (lines == &with ? "with" : "without");
                EXPECT_EQ(l->second.rfind(want, 0), 0u) << l->second;
            }
        }
    }
    EXPECT_TRUE(r.eng.entryPoints.empty()); // the run's starts are not left for the next one
}

TEST(CodeDataLogListing, LogsThatDoNotFitAreRefusedAndNothingIsWritten) {
    const RomBuilder game = smallGame();
    const std::vector<std::uint8_t> file = game.bytes();
    std::vector<std::uint8_t> prg(file.begin() + 16, file.begin() + 16 + 32768);
    const std::uint32_t crc = crc32(prg.data(), prg.size());
    std::vector<std::uint8_t> headed = {'C', 'D', 'L', 'v', '2'};
    for (int k = 0; k < 4; ++k)
        headed.push_back(static_cast<std::uint8_t>((crc + 1) >> (8 * k)));
    headed.resize(9 + 32768 + 8192, 0);
    struct Case {
        std::vector<std::uint8_t> log;
        std::string line;
    } cases[] = {
        {std::vector<std::uint8_t>(1000, 1),
         "Attempt failed: The code/data log has 1000 bytes; this game needs 40960 (32768 PRG + "
         "8192 CHR)."},
        {headed, "Attempt failed: The code/data log was recorded for another game (PRG checksum $" +
                     retHexLong(static_cast<std::int32_t>((crc + 1) >> 16), 4) +
                     retHexLong(static_cast<std::int32_t>((crc + 1) & 0xFFFF), 4) +
                     ", this game $" + retHexLong(static_cast<std::int32_t>(crc >> 16), 4) +
                     retHexLong(static_cast<std::int32_t>(crc & 0xFFFF), 4) + ")."},
    };
    for (const Case &c : cases) {
        EngineRig r;
        writeBytes(r.tmp.path("game.cdl"), c.log);
        r.eng.factSources.cdlPath = r.tmp.path("game.cdl");
        EXPECT_EQ(r.run(game), 1);
        EXPECT_EQ(r.ws.status.line(0), c.line);
        EXPECT_EQ(fileLength(r.listingPath()), -1);
    }
}

TEST(CodeDataLogListing, TheRightHeadedLogIsTaken) {
    const RomBuilder game = smallGame();
    const std::vector<std::uint8_t> file = game.bytes();
    std::vector<std::uint8_t> prg(file.begin() + 16, file.begin() + 16 + 32768);
    const std::uint32_t crc = crc32(prg.data(), prg.size());
    std::vector<std::uint8_t> log = {'C', 'D', 'L', 'v', '2'};
    for (int k = 0; k < 4; ++k)
        log.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
    // Mesen 2: bit 0 code, bit 2 jump target. LDX #$05 / RTS after the call into RAM.
    log.resize(9 + 32768 + 8192, 0);
    for (std::uint32_t cpu : {0x8005u, 0x8007u})
        log[9 + cpu - 0x8000] = 0x05;
    log[9 + 0x8006 - 0x8000] = 0x01;
    EngineRig r;
    writeBytes(r.tmp.path("game.cdl"), log);
    const auto lines = analyse(r, game, {r.tmp.path("game.cdl"), {}});
    ASSERT_TRUE(lines.count(0x8005));
    EXPECT_EQ(lines.at(0x8005).rfind("LDX", 0), 0u);
    const std::vector<std::string> posted = r.status();
    EXPECT_NE(std::find(posted.begin(), posted.end(),
                        "Code/data log game.cdl: 3 code bytes, 0 data bytes, 32765 unseen."),
              posted.end());
}

TEST(LabelFilesListing, NamesReplaceGeneratedLabelsAndBadNamesAreRenamed) {
    EngineRig r;
    ASSERT_TRUE(writeNewFile(r.tmp.path("game.nes.0.nl"), "$8020#SubTwenty#Returns at once\n"
                                                          "$8010#On NMI#\n"
                                                          "$8050#SubTwenty#\n"
                                                          "$8000#LBL_8020#\n"));
    ASSERT_TRUE(writeNewFile(r.tmp.path("game.nes.ram.nl"), "$0005#counter#\n$2000#PpuCtl#\n"));
    RomBuilder b = smallGame();
    b.at(0x8060, {0xA5, 0x05, 0x8D, 0x00, 0x20, 0x60}); // LDA $05 / STA $2000 / RTS
    b.at(0x8016, {0x4C, 0x60, 0x80});                   // the NMI goes on there
    r.eng.factSources.labelPaths = {r.tmp.path("game.nes.0.nl"), r.tmp.path("game.nes.ram.nl")};
    ASSERT_EQ(r.run(b), 0);
    const std::string listing = r.listing();
    for (const char *text : {"SubTwenty:", "JSR SubTwenty", "; Returns at once",
                             "On_NMI:", "LDA counter", "STA PpuCtl", "JMP LBL_8060"})
        EXPECT_NE(listing.find(text), std::string::npos) << text << "\n" << listing;
    EXPECT_EQ(listing.find("LBL_8020\r"), std::string::npos);
    EXPECT_NE(listing.find("LBL_8020_2:"), std::string::npos);
    const std::vector<std::string> want = {
        "Warning: Label \"On NMI\" (game.nes.0.nl line 2) is not an assembler symbol; renamed "
        "On_NMI.",
        "Warning: Label \"SubTwenty\" (game.nes.0.nl line 3) names a second place; renamed "
        "SubTwenty_2.",
        "Warning: Label \"LBL_8020\" (game.nes.0.nl line 4) is the listing's name for $8020; "
        "renamed LBL_8020_2.",
    };
    const std::vector<std::string> posted = r.status();
    for (const std::string &w : want)
        EXPECT_NE(std::find(posted.begin(), posted.end(), w), posted.end()) << w;
}

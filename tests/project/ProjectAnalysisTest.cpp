// A project in the analysis: what its ranges make of exactly their own bytes, the tables it
// marks, and its place above a code/data log and the engine's own passes.
#include "annotations/CodeDataLog.h"
#include "core/FileIo.h"
#include "project/ProjectFile.h"
#include "tests/engine/EngineRig.h"

#include <set>

using namespace orvane;
using namespace orvane::test;

namespace {

// $C000 LDA #1 / JSR $C020 / RTS; $C020 LDX #5 / RTS; $C030 and $C050 are routines that only
// a table at $C040 leads to; $C060 holds eight NOPs nothing reaches.
RomBuilder tableGame(std::vector<std::uint8_t> table) {
    return RomBuilder(2, 0)
        .at(0xC000, {0xA9, 0x01, 0x20, 0x20, 0xC0, 0x60})
        .at(0xC020, {0xA2, 0x05, 0x60})
        .at(0xC030, {0xA9, 0x02, 0x60})
        .at(0xC040, table)
        .at(0xC050, {0xA0, 0x03, 0x60})
        .at(0xC060, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA})
        .vectors(0xC000, 0xC000, 0x0000);
}

const std::vector<std::uint8_t> kWords = {0x30, 0xC0, 0x50, 0xC0};

ProjectRange range(std::int32_t start, std::int32_t end, RangeType type) {
    ProjectRange r;
    r.start = start;
    r.end = end;
    r.type = type;
    return r;
}

// The game analysed with the project and the log given; the model the listing reads.
ByteModel analyse(EngineRig &r, const RomBuilder &game, const Project *project,
                  const std::string &projectPath = "", const std::string &cdl = "") {
    r.ws.txtInPathAndFln = game.write(r.tmp.path("game.nes"));
    r.eng.factSources = FactSources{};
    r.eng.factSources.project = project;
    r.eng.factSources.projectPath = projectPath;
    r.eng.factSources.cdlPath = cdl;
    EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 0);
    return r.eng.model;
}

} // namespace

// Marking a range changes the roles of its bytes and of no other byte; the provenance says
// whether the project was the window's own (User) or read from its file (ProjectFile).
TEST(ProjectAnalysis, MarkingARangeChangesExactlyThoseBytes) {
    EngineRig r;
    const ByteModel plain = analyse(r, tableGame(kWords), nullptr);
    ASSERT_EQ(plain.role(0xC020), ByteRole::Start);
    ASSERT_EQ(plain.role(0xC060), ByteRole::Data);

    Project p;
    std::string error;
    ASSERT_TRUE(readGameIdentity(r.ws.txtInPathAndFln, p.game, error));
    p.ranges = {range(0xC020, 0xC022, RangeType::Bytes), range(0xC060, 0xC063, RangeType::Code)};
    const std::set<std::int32_t> marked = {0xC020, 0xC021, 0xC022, 0xC060, 0xC061, 0xC062, 0xC063};
    std::string path = r.tmp.path("game.orvane");
    ASSERT_TRUE(saveProjectFile(path, p));
    struct Case {
        const Project *inMemory;
        std::string file;
        Provenance from;
    } cases[] = {{&p, "", Provenance::User}, {nullptr, path, Provenance::ProjectFile}};
    for (const Case &c : cases) {
        const ByteModel m = analyse(r, tableGame(kWords), c.inMemory, c.file);
        for (std::int32_t a = 0x8000; a <= 0xFFFF; ++a) {
            if (!marked.count(a)) {
                ASSERT_EQ(m.role(a), plain.role(a)) << std::hex << a;
                continue;
            }
            EXPECT_EQ(m.at(a).from, c.from) << std::hex << a;
            EXPECT_EQ(m.role(a), a < 0xC060 ? ByteRole::Data : ByteRole::Start) << std::hex << a;
        }
    }
}

// Each kind of address table is data with its table recorded, and leads the trace to its
// targets; a table of plain words is recorded but leads nowhere.
TEST(ProjectAnalysis, AddressTablesAreTracedToTheirTargets) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        RangeType type;
        std::int32_t high; // the split table's high half
        TableKind kind;
        bool leads;
    } cases[] = {
        {"addr-table", kWords, RangeType::AddrTable, -1, TableKind::Words, true},
        {"rts-table", {0x2F, 0xC0, 0x4F, 0xC0}, RangeType::RtsTable, -1, TableKind::RtsWords, true},
        {"split", {0x30, 0x50, 0xC0, 0xC0}, RangeType::Split, 0xC042, TableKind::Split, true},
        {"words", kWords, RangeType::Words, -1, TableKind::Words, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig r;
        Project p;
        p.ranges = {range(0xC040, c.high >= 0 ? 0xC041 : 0xC043, c.type)};
        p.ranges[0].high = c.high;
        const ByteModel m = analyse(r, tableGame(c.bytes), &p);
        for (std::int32_t a = 0xC040; a <= 0xC043; ++a)
            EXPECT_EQ(m.role(a), ByteRole::Data) << std::hex << a;
        ASSERT_EQ(m.tables.size(), 1u);
        const FoundTable &t = m.tables[0];
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.lo, 0xC040);
        EXPECT_EQ(t.hi, c.high);
        EXPECT_EQ(t.count, 2);
        EXPECT_EQ(t.from, Provenance::User);
        EXPECT_EQ(t.targets, (std::vector<std::int32_t>{0xC030, 0xC050}));
        const ByteRole reached = c.leads ? ByteRole::Start : ByteRole::Data;
        EXPECT_EQ(m.role(0xC030), reached);
        EXPECT_EQ(m.role(0xC050), reached);
        EXPECT_EQ(m.label(0xC030), c.leads ? LabelKind::Jump : LabelKind::None);
    }
}

// A user's range beats the log, the log beats the engine; a range left to the analysis takes
// the log out of it.
TEST(ProjectAnalysis, TheProjectBeatsTheLogWhichBeatsTheAnalysis) {
    EngineRig r;
    std::vector<std::uint8_t> log(0x8000, 0);
    auto logged = [&](std::int32_t from, std::int32_t to, std::uint8_t m) {
        for (std::int32_t a = from; a <= to; ++a)
            log[static_cast<std::size_t>(a - 0x8000)] = m;
    };
    logged(0xC060, 0xC067, cdl::kCode | cdl::kCodeStart); // eight NOPs seen to run
    logged(0xC020, 0xC022, cdl::kData);                   // the routine at $C020 read as data
    logged(0xC000, 0xC005, cdl::kCode);
    const std::string cdlPath = r.tmp.path("game.cdl");
    ASSERT_TRUE(writeNewFile(cdlPath, std::string(log.begin(), log.end())));

    const ByteModel logOnly = analyse(r, tableGame(kWords), nullptr, "", cdlPath);
    EXPECT_EQ(logOnly.role(0xC020), ByteRole::Data);
    EXPECT_EQ(logOnly.at(0xC020).from, Provenance::CodeDataLog);
    EXPECT_EQ(logOnly.role(0xC060), ByteRole::Start);

    Project p;
    p.ranges = {range(0xC020, 0xC022, RangeType::Analysis), range(0xC060, 0xC061, RangeType::Data)};
    const ByteModel m = analyse(r, tableGame(kWords), &p, "", cdlPath);
    // Left to the analysis: the trace's call makes it code again.
    EXPECT_EQ(m.role(0xC020), ByteRole::Start);
    EXPECT_EQ(m.at(0xC020).from, Provenance::VectorTrace);
    // The user's data beats the logged code; the rest of the log stands.
    EXPECT_EQ(m.role(0xC060), ByteRole::Data);
    EXPECT_EQ(m.at(0xC061).from, Provenance::User);
    EXPECT_EQ(m.role(0xC062), ByteRole::Start);
    EXPECT_EQ(m.at(0xC062).from, Provenance::CodeDataLog);
}

// A project of another game, or one that fails its checks, is refused whole: no listing.
TEST(ProjectAnalysis, AProjectOfAnotherGameIsRefused) {
    EngineRig r;
    Project p;
    p.game.file = "other.nes";
    p.game.prgSize = 32768;
    p.game.prgCrc = 0x12345678;
    p.ranges = {range(0xC060, 0xC063, RangeType::Code)};
    r.ws.txtInPathAndFln = tableGame(kWords).write(r.tmp.path("game.nes"));
    r.eng.factSources.project = &p;
    EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 1);
    EXPECT_EQ(fileLength(r.listingPath()), -1);
    bool said = false;
    for (const std::string &line : r.status())
        said = said || line.find("belongs to another game") != std::string::npos;
    EXPECT_TRUE(said);
}

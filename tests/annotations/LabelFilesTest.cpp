#include "annotations/LabelFiles.h"

#include "core/FileIo.h"
#include "core/StatusLog.h"
#include "tests/annotations/LabelTestSupport.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr std::int32_t k16K = 16384;
constexpr auto P = MemoryKind::PrgRom;
constexpr auto R = MemoryKind::InternalRam;
constexpr auto S = MemoryKind::SaveRam;
constexpr auto W = MemoryKind::WorkRam;
constexpr auto G = MemoryKind::Register;

RomShape shape(std::int32_t prg, bool battery = false, std::int32_t prgFileOffset = 16) {
    RomShape s;
    s.prgSize = prg;
    s.chrSize = 8192;
    s.battery = battery;
    s.prgFileOffset = prgFileOffset;
    return s;
}

std::vector<Want> parsed(const std::string &fileName, const std::string &text, const RomShape &rom,
                         StatusLog &status) {
    std::vector<Label> labels;
    EXPECT_EQ(parseLabelText(fileName, text, rom, labels, status), 0) << status.line(0);
    return wants(labels);
}

Label label(MemoryKind kind, std::int32_t offset, std::int32_t cpu, const std::string &name,
            const std::string &comment = "", std::int32_t size = 1) {
    Label l;
    l.kind = kind;
    l.offset = offset;
    l.cpuAddress = cpu;
    l.bank = kind == P ? offset / k16K : -1;
    l.name = name;
    l.comment = comment;
    l.size = size;
    return l;
}

} // namespace

// The lines of FCEUX's own example, in a bank file of a 64 KB game, with a byte-order mark and
// Windows line ends.
TEST(LabelFiles, NlBankFile) {
    const std::string text = "\xEF\xBB\xBF$C000#NewName1#Comment1\r\n"
                             "$C002##Comment2\r\n"
                             "$C004#NewName2#\r\n"
                             "$C006#NewName3#Part1\r\n"
                             "\\Part2\r\n"
                             "\\Part3\r\n"
                             "$C008/10#NewName4#\r\n"
                             "$8123#Low#comment # with hash\r\n"
                             "$C00A##\r\n"
                             "\r\n";
    StatusLog status;
    EXPECT_EQ(parsed("game.nes.1.nl", text, shape(4 * k16K), status),
              (std::vector<Want>{{P, 0x4000, 0xC000, 1, 1, "NewName1", "Comment1"},
                                 {P, 0x4002, 0xC002, 1, 1, "", "Comment2"},
                                 {P, 0x4004, 0xC004, 1, 1, "NewName2", ""},
                                 {P, 0x4006, 0xC006, 1, 1, "NewName3", "Part1\nPart2\nPart3"},
                                 {P, 0x4008, 0xC008, 1, 16, "NewName4", ""},
                                 {P, 0x4123, 0x8123, 1, 1, "Low", "comment # with hash"}}));
    EXPECT_EQ(status.posted(), 0);
}

TEST(LabelFiles, NlRamFileAndFilesWithoutABank) {
    const std::string text = "$00A5#Mic Test OK#00=Not Passed, 01=Passed\n"
                             "$0801#mirror#\n"
                             "$2000#PPUCTRL#\n"
                             "$4015#APUSTATUS#\n"
                             "$5000#MapperReg#\n"
                             "$6000/100#save#\n"
                             "$8000#Flat#\n"
                             "$FFFA#Vectors#\n";
    StatusLog status;
    EXPECT_EQ(
        parsed("game.nes.ram.nl", text, shape(2 * k16K, true), status),
        (std::vector<Want>{{R, 0x00A5, 0x00A5, -1, 1, "Mic Test OK", "00=Not Passed, 01=Passed"},
                           {R, 0x0001, 0x0801, -1, 1, "mirror", ""},
                           {G, 0x2000, 0x2000, -1, 1, "PPUCTRL", ""},
                           {G, 0x4015, 0x4015, -1, 1, "APUSTATUS", ""},
                           {G, 0x5000, 0x5000, -1, 1, "MapperReg", ""},
                           {S, 0x0000, 0x6000, -1, 0x100, "save", ""},
                           {P, 0x0000, 0x8000, 0, 1, "Flat", ""},
                           {P, 0x7FFA, 0xFFFA, 1, 1, "Vectors", ""}}));
    // Without a battery the cartridge RAM is work RAM; a one-page game shows its page twice.
    EXPECT_EQ(parsed("labels.nl", "$6010#w#\n$C123#x#\n$8123#y#\n", shape(k16K), status),
              (std::vector<Want>{{W, 0x0010, 0x6010, -1, 1, "w", ""},
                                 {P, 0x0123, 0xC123, 0, 1, "x", ""},
                                 {P, 0x0123, 0x8123, 0, 1, "y", ""}}));
}

TEST(LabelFiles, MlbOfBothMesens) {
    const std::string text = "P:0010:reset:Start\\nhere\n"
                             "R:00A5-00A6:ptr\n"
                             "S:0010:save\n"
                             "W:0020:work\n"
                             "G:2000:PPUCTRL\n"
                             "NesPrgRom:4000:bank1\n"
                             "NesChrRom:0000:tiles\n"
                             "P:0011::only comment\n"
                             "P:0012:name:comment:with:colons\n"
                             "NesMemory:8005:flat\n"
                             "NesInternalRam:0700:stack_top\n";
    StatusLog status;
    EXPECT_EQ(parsed("game.mlb", text, shape(2 * k16K), status),
              (std::vector<Want>{{P, 0x0010, -1, 0, 1, "reset", "Start\nhere"},
                                 {R, 0x00A5, 0x00A5, -1, 2, "ptr", ""},
                                 {S, 0x0010, 0x6010, -1, 1, "save", ""},
                                 {W, 0x0020, 0x6020, -1, 1, "work", ""},
                                 {G, 0x2000, 0x2000, -1, 1, "PPUCTRL", ""},
                                 {P, 0x4000, -1, 1, 1, "bank1", ""},
                                 {P, 0x0011, -1, 0, 1, "", "only comment"},
                                 {P, 0x0012, -1, 0, 1, "name", "comment:with:colons"},
                                 {P, 0x0005, 0x8005, 0, 1, "flat", ""},
                                 {R, 0x0700, 0x0700, -1, 1, "stack_top", ""}}));
    EXPECT_EQ(status.line(0), "Warning: 1 label(s) of game.mlb name graphics memory; not used.");
}

// Records as ld65 writes them, for a 32 KB game behind a trainer.
TEST(LabelFiles, Ld65DebugFile) {
    const std::string text =
        "version\tmajor=2,minor=0\n"
        "info\tcsym=0,file=1,lib=0,line=0,mod=1,scope=4,seg=6,span=0,sym=12,type=0\n"
        "file\tid=0,name=\"a, \\\"odd\\\".s\",size=1,mtime=0x0,mod=0\n"
        "seg\tid=0,name=\"CODE\",start=0x008000,size=0x0010,addrsize=absolute,type=ro,"
        "oname=\"g.nes\",ooffs=528\n"
        "seg\tid=1,name=\"FIXED\",start=0x00C000,size=0x0010,addrsize=absolute,type=ro,"
        "oname=\"g.nes\",ooffs=16912\n"
        "seg\tid=2,name=\"ZEROPAGE\",start=0x000000,size=0x0003,addrsize=zeropage,type=rw\n"
        "seg\tid=3,name=\"BSS\",start=0x000300,size=0x0010,addrsize=absolute,type=rw\n"
        "seg\tid=4,name=\"HEADER\",start=0x000000,size=0x0010,addrsize=absolute,type=ro,"
        "oname=\"g.nes\",ooffs=0\n"
        "scope\tid=0,name=\"\",mod=0,size=15\n"
        "scope\tid=1,name=\"reset\",mod=0,type=scope,size=11,parent=0,sym=1\n"
        "scope\tid=2,name=\"Point\",mod=0,type=struct,size=2,parent=0\n"
        "scope\tid=3,name=\"inner\",mod=0,type=scope,parent=1\n"
        "sym\tid=0,name=\"main\",addrsize=absolute,size=3,scope=0,def=1,val=0x8004,seg=0,type=lab\n"
        "sym\tid=1,name=\"reset\",addrsize=absolute,size=11,scope=0,def=2,ref=4+5,val=0xC000,"
        "seg=1,type=lab\n"
        "sym\tid=2,name=\"@loop\",addrsize=absolute,size=2,parent=1,def=3,val=0xC001,seg=1,"
        "type=lab\n"
        "sym\tid=3,name=\"deep\",addrsize=absolute,scope=3,def=4,val=0xC005,seg=1,type=lab\n"
        "sym\tid=4,name=\"PPUCTRL\",addrsize=absolute,scope=0,def=5,val=0x2000,type=equ\n"
        "sym\tid=5,name=\"counter\",addrsize=zeropage,size=1,scope=0,def=6,val=0x2,seg=2,"
        "type=lab\n"
        "sym\tid=6,name=\"buffer\",addrsize=absolute,size=16,scope=0,def=7,val=0x300,seg=3,"
        "type=lab\n"
        "sym\tid=7,name=\"xx\",addrsize=zeropage,size=1,scope=2,def=8,val=0x0,type=equ\n"
        "sym\tid=8,name=\"ext\",addrsize=absolute,scope=0,def=9,type=imp,exp=0\n"
        "sym\tid=9,name=\"header\",addrsize=absolute,scope=0,def=10,val=0x0,seg=4,type=lab\n"
        "sym\tid=10,name=\"BIG\",addrsize=absolute,scope=0,def=11,val=0x12345,type=equ\n"
        "sym\tid=11,name=\"vec\",addrsize=absolute,scope=0,def=12,val=0xFFFA,type=equ\n"
        "type\tid=0,val=\"800920\"\n";
    StatusLog status;
    std::vector<Want> expected = {{P, 0x0004, 0x8004, 0, 3, "main", ""},
                                  {P, 0x4000, 0xC000, 1, 11, "reset", ""},
                                  {P, 0x4001, 0xC001, 1, 2, "reset_loop", ""},
                                  {P, 0x4005, 0xC005, 1, 1, "reset_inner_deep", ""},
                                  {G, 0x2000, 0x2000, -1, 1, "PPUCTRL", "", true},
                                  {R, 0x0002, 0x0002, -1, 1, "counter", ""},
                                  {R, 0x0300, 0x0300, -1, 16, "buffer", ""},
                                  {P, 0x7FFA, 0xFFFA, 1, 1, "vec", "", true}};
    EXPECT_EQ(parsed("g.dbg", text, shape(2 * k16K, false, 528), status), expected);
    EXPECT_EQ(status.posted(), 2);
    EXPECT_EQ(status.line(1), "Warning: 1 label(s) of g.dbg lie outside the program and RAM; "
                              "not used.");
    EXPECT_EQ(status.line(0), "Warning: 1 equate(s) of g.dbg are not addresses of this game; "
                              "not used.");
}

TEST(LabelFiles, RefusalsLeaveTheListAsItWas) {
    const std::string v2 = "version\tmajor=2,minor=0\n";
    struct Case {
        std::string fileName, text;
        std::int32_t prg;
        std::string refusal;
    } cases[] = {
        {"game.nes.0.nl", "C000#x#\n", 2 * k16K, "Line 1 of game.nes.0.nl is not understood."},
        {"game.nes.0.nl", "$C000#ok#\n$C0G0#x#\n", 2 * k16K,
         "Line 2 of game.nes.0.nl is not understood."},
        {"game.nes.0.nl", "$1C000#x#\n", 2 * k16K, "Line 1 of game.nes.0.nl is not understood."},
        {"game.nes.0.nl", "\\oops\n", 2 * k16K, "Line 1 of game.nes.0.nl is not understood."},
        {"game.nes.0.nl", "$C000/0#x#\n", 2 * k16K, "Line 1 of game.nes.0.nl is not understood."},
        {"game.nes.0.nl", "$C000 x\n", 2 * k16K, "Line 1 of game.nes.0.nl is not understood."},
        {"game.nes.ram.nl", "$07F0/20#x#\n", 2 * k16K,
         "Line 1 of game.nes.ram.nl names a place outside the game."},
        {"game.nes.4.nl", "$8000#x#\n", 4 * k16K,
         "game.nes.4.nl is for PRG bank 4; the game has 4."},
        {"game.nes.ram.nl", "$8000#x#\n", 4 * k16K,
         "Line 1 of game.nes.ram.nl names a ROM address, but the file name gives no bank "
         "(GAME.nes.<bank>.nl)."},
        {"game.mlb", "X:0000:foo\n", 2 * k16K, "Line 1 of game.mlb is not understood."},
        {"game.mlb", "P:0000:ok\nP:zz:foo\n", 2 * k16K, "Line 2 of game.mlb is not understood."},
        {"game.mlb", "P:0010-0005:foo\n", 2 * k16K, "Line 1 of game.mlb is not understood."},
        {"game.mlb", "P:0010\n", 2 * k16K, "Line 1 of game.mlb is not understood."},
        {"game.mlb", "P:8000:foo\n", 2 * k16K,
         "Line 1 of game.mlb names a place outside the game."},
        {"game.mlb", "R:07FF-0800:foo\n", 2 * k16K,
         "Line 1 of game.mlb names a place outside the game."},
        {"g.dbg", "version\tmajor=3,minor=1\n", 2 * k16K,
         "g.dbg is an ld65 debug file of version 3.1; only version 2 is read."},
        {"g.dbg", v2 + "bogus\tid=1\n", 2 * k16K, "Line 2 of g.dbg is not understood."},
        {"g.dbg", v2 + "sym\tid=0,name=\"x\",type=lab\n", 2 * k16K,
         "Line 2 of g.dbg is not understood."},
        {"g.dbg", v2 + "sym\tid=0,name=\"x\",val=0x8000,seg=7,type=lab\n", 2 * k16K,
         "Line 2 of g.dbg is not understood."},
        {"g.dbg", v2 + "sym\tid=0,name=\"x,val=1,type=lab\n", 2 * k16K,
         "Line 2 of g.dbg is not understood."},
        {"g.dbg", v2 + "sym\tid=0,name=\"x\",val=0xFFFFFFFFFFFFFFFF,type=equ\n", 2 * k16K,
         "Line 2 of g.dbg is not understood."},
        {"g.dbg",
         v2 + "sym\tid=0,name=\"@a\",val=0x10,parent=1,type=lab\n"
              "sym\tid=1,name=\"@b\",val=0x11,parent=0,type=lab\n",
         2 * k16K, "Line 2 of g.dbg is not understood."},
        {"notes.txt", "hello world\n", 2 * k16K,
         "notes.txt is not an .nl, .mlb or ld65 debug file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName + ": " + c.text);
        std::vector<Label> labels = {label(P, 1, 0x8001, "kept")};
        StatusLog status;
        EXPECT_EQ(parseLabelText(c.fileName, c.text, shape(c.prg), labels, status), 1);
        EXPECT_EQ(status.line(0), "Attempt failed: " + c.refusal);
        EXPECT_EQ(status.posted(), 1);
        EXPECT_EQ(wants(labels), wants({label(P, 1, 0x8001, "kept")}));
    }
}

TEST(LabelFiles, WritersLayOutEveryField) {
    std::vector<Label> labels = {
        label(P, 0x4006, -1, "nocpu", "a\nb"), label(P, 0x0002, 0x8002, "first", "", 0x10),
        label(R, 0x0005, 0x0805, "mirror"),    label(S, 0x2000, -1, "far"),
        label(G, 0x4016, 0x4016, "JOY1"),      label(P, 0x0001, 0xA001, "wrongwindow")};
    std::vector<Label> skipped;
    const auto files = writeNlFiles(labels, "game.nes", shape(2 * k16K), &skipped);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].fileName, "game.nes.ram.nl");
    EXPECT_EQ(files[0].text, "$0805#mirror#\n$4016#JOY1#\n");
    EXPECT_EQ(files[1].fileName, "game.nes.0.nl");
    EXPECT_EQ(files[1].text, "$8001#wrongwindow#\n$8002/10#first#\n");
    EXPECT_EQ(files[2].fileName, "game.nes.1.nl");
    EXPECT_EQ(files[2].text, "$C006#nocpu#a\n\\b\n");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].name, "far");

    EXPECT_EQ(writeMlbText(labels), "P:0001:wrongwindow\n"
                                    "P:0002-0011:first\n"
                                    "P:4006:nocpu:a\\nb\n"
                                    "R:0005:mirror\n"
                                    "S:2000:far\n"
                                    "G:4016:JOY1\n");
}

TEST(LabelFiles, WrittenThenReadGivesTheSameList) {
    const RomShape rom = shape(4 * k16K);
    std::vector<Label> original = {label(P, 0x0010, 0x8010, "start", "entry\nsecond line"),
                                   label(P, 0x0011, 0x8011, "", "just a note"),
                                   label(P, 0x4020, 0x8020, "bank1"),
                                   label(P, 0xC005, 0xC005, "fixed", "", 4),
                                   label(R, 0x00A5, 0x00A5, "ptr", "", 2),
                                   label(G, 0x2000, 0x2000, "PPUCTRL"),
                                   label(W, 0x0010, 0x6010, "work"),
                                   label(P, 0x0010, 0x8010, "start_alias")};
    original.back().alias = true;

    StatusLog status;
    std::vector<Label> back;
    for (const LabelFileText &f : writeNlFiles(original, "game.nes", rom))
        ASSERT_EQ(parseLabelText(f.fileName, f.text, rom, back, status), 0) << status.line(0);
    settleLabelNames(back, status);
    EXPECT_EQ(sorted(wants(back)), sorted(wants(original)));

    // A Mesen label file holds PRG offsets only: ROM labels come back without a CPU address.
    for (Label &l : original)
        if (l.kind == P) l.cpuAddress = -1;
    back.clear();
    ASSERT_EQ(parseLabelText("game.mlb", writeMlbText(original), rom, back, status), 0);
    settleLabelNames(back, status);
    EXPECT_EQ(sorted(wants(back)), sorted(wants(original)));
}

TEST(LabelFiles, FilesOnDisk) {
    TempDir tmp;
    StatusLog status;
    std::vector<Label> labels;
    EXPECT_EQ(readLabelFile(tmp.path("missing.nl"), shape(2 * k16K), labels, status), 1);
    EXPECT_EQ(status.line(0), "Attempt failed: Cannot read the label file missing.nl.");

    const std::vector<LabelFileText> files = {{"game.nes.0.nl", "$8000#a#\n"},
                                              {"game.mlb", "P:0001:b\n"}};
    ASSERT_EQ(saveLabelFiles(files, tmp.dir(), status), 0);
    EXPECT_EQ(readText(tmp.path("game.mlb")), "P:0001:b\n");
    ASSERT_EQ(readLabelFile(tmp.path("game.nes.0.nl"), shape(2 * k16K), labels, status), 0);
    ASSERT_EQ(readLabelFile(tmp.path("game.mlb"), shape(2 * k16K), labels, status), 0);
    EXPECT_EQ(wants(labels),
              (std::vector<Want>{{P, 0, 0x8000, 0, 1, "a", ""}, {P, 1, -1, 0, 1, "b", ""}}));

    EXPECT_EQ(saveLabelFiles(files, tmp.path("no/such/dir/"), status), 1);
    EXPECT_EQ(status.line(0), "Attempt failed: Cannot write the label file game.nes.0.nl.");
}

TEST(LabelFiles, AFileOverTheSizeLimitIsRefusedUnread) {
    TempDir tmp;
    struct Case {
        long long size;
        std::string refusal;
    } cases[] = {
        // At the limit the file is read: its NUL bytes are no label line.
        {kMaxLabelFileBytes, "Attempt failed: Line 1 of big.nl is not understood."},
        {kMaxLabelFileBytes + 1, "Attempt failed: The label file big.nl is larger than 16 MB, "
                                 "the most a label file may hold."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = tmp.path("big.nl");
        // A sparse file: its size without writing its bytes.
        std::ofstream(path, std::ios::binary).close();
        ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        std::vector<Label> labels = {label(P, 1, 0x8001, "kept")};
        StatusLog status;
        EXPECT_EQ(readLabelFile(path, shape(2 * k16K), labels, status), 1);
        EXPECT_EQ(status.line(0), c.refusal);
        EXPECT_EQ(labels.size(), 1u);
    }
}

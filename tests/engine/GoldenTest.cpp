// Whole runs compared byte for byte with hand-laid listings.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Reset waits in a jump to itself after calling a subroutine with a backward branch and a
// forward branch to its RTS; a data table sits between Reset and the NMI routine, which writes
// PPU and sound registers; the IRQ routine calls the RTS and runs into an undefined opcode.
RomBuilder demoGame() {
    RomBuilder b(2, 1);
    b.at(0xC000, {0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x20, 0x20, 0xC0, 0x4C, 0x08, 0xC0})
        .at(0xC00B, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})
        .at(0xC014, {0x48, 0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x15, 0x40, 0x68, 0x40})
        .at(0xC020, {0xA0, 0x03, 0x88, 0xD0, 0xFD, 0xF0, 0x02, 0xA9, 0x01, 0x60})
        .at(0xC030, {0xA9, 0x01, 0x20, 0x29, 0xC0, 0x02})
        .vectors(0xC014, 0xC000, 0xC030);
    return b;
}

std::string golden(const std::string &name) {
    return readText(std::string(ORVANE_SOURCE_DIR) + "/tests/engine/golden/" + name);
}

} // namespace

TEST(Golden, DefaultSettings) {
    EngineRig r;
    ASSERT_EQ(r.run(demoGame()), 0);
    EXPECT_EQ(r.listing(), golden("defaults.txt"));
    EXPECT_EQ(r.status(),
              (std::vector<std::string>{
                  "Process Started: Checking directories and files", "Reading input file",
                  "Preliminary scan...", "Tracing from Vectors...",
                  "Initial trace complete. 1 threads stopped due to invalid opcodes",
                  "ThreadBurn complete - Broken thread endings removed", "Interpreting Opcodes...",
                  "Writing output file", "Complete. 4 labels referenced. "}));
}

TEST(Golden, NonDefaultSettings) {
    EngineRig r;
    Options &o = r.ws.options;
    o.valSeperateLines = 1;
    o.valTabSpaceCode = 1;
    o.addrLen = 6;
    o.IncludeOpVal = 1;
    o.valRepJMPtoSelf = 1;
    o.HeaderAsDB = 0;
    o.valBlankWithRTS = 0;
    o.valTabComments = 0;
    o.commCoreSymb = "//";
    o.labelPrefix = "L_";
    ASSERT_EQ(r.run(demoGame()), 0);
    EXPECT_EQ(r.listing(), golden("settings.txt"));
    EXPECT_EQ(r.ws.status.line(0), "Complete. 3 labels referenced. ");
}

TEST(Golden, OnePageGameShownAtC000) {
    // A JSR target that is also the NMI target keeps its address label.
    RomBuilder b(1, 1);
    b.at(0xC000, {0x78, 0x20, 0x10, 0xC0, 0x4C, 0x04, 0xC0})
        .at(0xC010, {0xAD, 0x00, 0xC1, 0x10, 0x03, 0x8D, 0x01, 0x20, 0x60})
        .vectors(0xC010, 0xC000, 0x0000);
    EngineRig r;
    ASSERT_EQ(r.run(b), 0);
    EXPECT_EQ(r.listing(), golden("one_page.txt"));
    EXPECT_EQ(r.ws.status.line(0), "Complete. 3 labels referenced. ");
}

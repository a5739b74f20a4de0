#include "app/Cli.h"
#include "core/FileIo.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using orvane::test::runCli;

orvane::test::RomBuilder waitLoop() {
    orvane::test::RomBuilder b(2, 1);
    b.at(0xC000, {0x4C, 0x00, 0xC0}).vectors(0xC000, 0xC000, 0xC000);
    return b;
}

} // namespace

TEST(CliDisassemble, WritesTheListingAndPrintsEveryStatusLine) {
    orvane::test::TempDir tmp;
    const std::string game = waitLoop().write(tmp.path("wait.nes"));
    ASSERT_EQ(::mkdir(tmp.path("out").c_str(), 0755), 0);
    std::string out;
    const int rc = runCli({"disassemble", game, "--out-dir", tmp.path("out"), "--set",
                           "valIncludeHeader=0", "--set", "addrLen=6"},
                          out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(
        out,
        "Process Started: Checking directories and files\nReading input file\nPreliminary scan...\n"
        "Tracing from Vectors...\nInterpreting Opcodes...\nWriting output file\n"
        "Complete. 1 labels referenced. \n");
    const std::string listing = orvane::test::readText(tmp.path("out/wait.txt"));
    EXPECT_EQ(listing.rfind("008000: \t.db $00,$00,$00,$00,$00,$00,$00,$00\r\n", 0), 0u);
    EXPECT_NE(listing.find("\r\n00C000: LBL_C000: JMP LBL_C000\t; Wait for interrupt\r\n"),
              std::string::npos);
}

TEST(CliDisassemble, RefusalsExitOne) {
    orvane::test::TempDir tmp;
    std::string out, printed;
    EXPECT_EQ(runCli({"disassemble", tmp.path("missing.nes")}, printed), 1);
    out += printed;
    const std::string game = orvane::test::RomBuilder(9, 0).write(tmp.path("big.nes"));
    EXPECT_EQ(runCli({"disassemble", game}, printed), 1);
    out += printed;
    EXPECT_EQ(
        runCli({"disassemble", waitLoop().write(tmp.path("w.nes")), "--out-dir", tmp.path("none")},
               printed),
        1);
    out += printed;
    EXPECT_NE(out.find("Attempt failed: NES game not found.\n"), std::string::npos);
    EXPECT_NE(out.find("Gamesize too large: 9pages. No actions taken.\n"), std::string::npos);
    EXPECT_NE(out.find("Attempt failed: Output directory not found.\n"), std::string::npos);
    EXPECT_EQ(orvane::fileLength(tmp.path("big.txt")), -1);
}

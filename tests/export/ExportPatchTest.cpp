// The exported Makefile's patch target: after an edit and "make", "make patch" writes the BPS
// patch from the game the export read to the built one, and refuses an original that changed.
#include "core/FileIo.h"
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"

#include <cstdio>
#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

void flipByte(const std::string &path, std::streamoff at) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    const char c = static_cast<char>(f.get() ^ 0xFF);
    f.seekp(at);
    f.put(c);
}

} // namespace

TEST(ExportPatch, MakePatchWritesTheChangesFromTheGameTheExportRead) {
    if (!haveBuildTools()) GTEST_SKIP() << "ca65, ld65 or make is not installed";
    // Names the shell and make would otherwise read: quotes, "$", "#", "%", ";".
    for (const std::string name : {"wait", "Bob's $HOME #1", "100% a;b"}) {
        SCOPED_TRACE(name);
        TempDir tmp;
        const std::string game = RomBuilder(2, 1)
                                     .at(0xC000, {0x4C, 0x00, 0xC0})
                                     .vectors(0xC000, 0xC000, 0xC000)
                                     .write(tmp.path(name + ".nes"));
        const std::string src = tmp.path("src/");
        ASSERT_EQ(runCli({"export", game, "--out-dir", src}).rc, 0);
        const std::string cli = "NES_ORVANE_CLI=" + std::string(ORVANE_CLI_BINARY);

        // An edit of the graphics, built and turned into a patch.
        flipByte(src + name + ".chr", 5);
        ASSERT_TRUE(runMake(src, {cli, "patch"}));
        const std::vector<std::uint8_t> built = readAll(src + "build/" + name + ".nes");
        ASSERT_FALSE(built.empty());
        EXPECT_NE(built, readAll(game));
        const CliRun applied = runCli({"patch", "apply", game, src + "build/" + name + ".bps",
                                       "--out", tmp.path("patched.nes")});
        ASSERT_EQ(applied.rc, 0) << applied.out << applied.err;
        EXPECT_EQ(readAll(tmp.path("patched.nes")), built);

        // The game changed after the export: no patch against it.
        ASSERT_EQ(std::remove((src + "build/" + name + ".bps").c_str()), 0);
        flipByte(game, 16 + 3);
        EXPECT_FALSE(runMake(src, {cli, "patch"}));
        EXPECT_LT(fileLength(src + "build/" + name + ".bps"), 0);
    }
}

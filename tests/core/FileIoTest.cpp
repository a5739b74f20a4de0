#include "core/FileIo.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace orvane;

TEST(FileIo, ChecksCreateNothing) {
    test::TempDir tmp;
    const std::string missing = tmp.path("none.nes");
    EXPECT_EQ(fileLength(missing), -1);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(readBytes(missing, 0, 4, out));
    EXPECT_FALSE(writeInPlace(missing, 0, reinterpret_cast<const std::uint8_t *>("ab"), 2));
    EXPECT_EQ(fileLength(missing), -1);
    EXPECT_EQ(fileLength(tmp.dir()), -1);
    EXPECT_TRUE(dirExists(tmp.dir()));
}

TEST(FileIo, InPlaceWriteKeepsLength) {
    test::TempDir tmp;
    const std::string p = tmp.path("f.bin");
    ASSERT_TRUE(writeNewFile(p, std::string("0123456789")));
    const std::uint8_t ab[] = {'a', 'b'};
    ASSERT_TRUE(writeInPlace(p, 3, ab, 2));
    EXPECT_EQ(test::readText(p), "012ab56789");
}

TEST(FileIo, NewFileReplacesAndLeavesNoTemporary) {
    test::TempDir tmp;
    const std::string p = tmp.path("out.txt");
    ASSERT_TRUE(writeNewFile(p, "first"));
    ASSERT_TRUE(writeNewFile(p, "second\r\n"));
    EXPECT_EQ(test::readText(p), "second\r\n");
    EXPECT_FALSE(writeNewFile(tmp.dir(), "x")) << "a directory is not a target";
    ::mkdir(tmp.path("sub").c_str(), 0755);
    EXPECT_FALSE(writeNewFile(tmp.path("sub"), "x"));
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(tmp.dir()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(FileIo, NewFilesAreWrittenAllOrNone) {
    test::TempDir tmp;
    const std::string a = tmp.path("a.s"), b = tmp.path("b.cfg"), c = tmp.path("c.chr");
    ASSERT_TRUE(writeNewFile(a, "older a"));
    ::mkdir(c.c_str(), 0755); // a folder where the third file should go
    const std::string one = "new a", two = "new b", three = "new c";
    EXPECT_EQ(writeNewFiles({{a, &one}, {b, &two}, {c, &three}}), 2);
    EXPECT_EQ(test::filesIn(tmp.dir()), (std::set<std::string>{"a.s", "c.chr"}));
    EXPECT_EQ(test::readText(a), "older a");

    ::rmdir(c.c_str());
    EXPECT_EQ(writeNewFiles({{a, &one}, {b, &two}, {c, &three}}), -1);
    EXPECT_EQ(test::filesIn(tmp.dir()), (std::set<std::string>{"a.s", "b.cfg", "c.chr"}));
    EXPECT_EQ(test::readText(a) + test::readText(b) + test::readText(c), "new anew bnew c");
}

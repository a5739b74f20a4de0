#include "core/Paths.h"

#include <gtest/gtest.h>

using namespace orvane;
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

TEST(Paths, ProperPathAndFlnBothStyles) {
    struct Case {
        PathStyle style;
        const char *text;
        int min;
        const char *expected;
    } cases[] = {
        {W, "c:\\games\\smb.nes", 4, "c:\\games\\smb.nes"},
        {W, "  c:\\games\\smb.nes ", 4, "c:\\games\\smb.nes"},
        {W, "c:\\\\games\\smb.nes", 4, "x"},
        {W, "c:\\ games", 4, "x"},
        {W, "1:\\a.nes", 4, "x"},
        {W, "c:/a.nes", 4, "x"},
        {W, "c:\\a?.nes", 4, "x"},
        {W, "c:\\", 4, "x"},
        {W, "c:\\", 3, "c:\\"},
        {W, "D:", 3, "x"},
        {W, "", 3, "x"},
        {W, "c:\\games\\", 4, "c:\\games\\"},
        {P, "/games/smb.nes", 4, "/games/smb.nes"},
        {P, "/", 4, "x"},
        {P, "/", 3, "/"},
        {P, "/a", 4, "/a"},
        {P, "/ a", 4, "x"},
        {P, "//games/smb.nes", 4, "x"},
        {P, "/games//smb.nes", 4, "x"},
        {P, "/games/ smb.nes", 4, "x"},
        // Any character a Linux file name holds, but control characters.
        {P, "/games/a?.nes", 4, "/games/a?.nes"},
        {P, "/games/Pokémon.nes", 4, "/games/Pokémon.nes"},
        {P, "/a:b/c|d*e\"f<g>.nes", 4, "/a:b/c|d*e\"f<g>.nes"},
        {P, "/games/a\tb.nes", 4, "x"},
        {P, "/games/a\x7f.nes", 4, "x"},
        {P, "/games/a\nb.nes", 4, "x"},
        {P, "games/smb.nes", 4, "x"},
        {P, "/games\\smb.nes", 4, "/games\\smb.nes"}, // a Linux name may hold "\\"
        {P, "/roms/", 3, "/roms/"},
        {P, "", 3, "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(retProperPathAndFln(c.text, c.min, c.style), c.expected) << c.text;
}

TEST(Paths, FieldPathTrimsAndExpandsTheHomeDirectory) {
    EXPECT_EQ(fieldPath("  /out/  ", P, "/home/me"), "/out/");
    EXPECT_EQ(fieldPath("~/roms/a.nes", P, "/home/me"), "/home/me/roms/a.nes");
    EXPECT_EQ(fieldPath(" ~/", P, "/home/me/"), "/home/me/");
    EXPECT_EQ(fieldPath("/x/~/a.nes", P, "/home/me"), "/x/~/a.nes"); // only a leading one
    EXPECT_EQ(fieldPath("~other/a.nes", P, "/home/me"), "~other/a.nes");
    EXPECT_EQ(fieldPath("~/a.nes", W, "/home/me"), "~/a.nes"); // no home shorthand there
}

TEST(Paths, PosixBaseNamesTakeWhatTheFileSystemTakes) {
    EXPECT_EQ(retProperFln(" Pokémon ", 1, P), "Pokémon");
    EXPECT_EQ(retProperFln("a:b?", 1, P), "a:b?");
    EXPECT_EQ(retProperFln("a/b", 1, P), "x");
    EXPECT_EQ(retProperFln("a\tb", 1, P), "x");
    EXPECT_EQ(retProperFln("a:b", 1, W), "x");
}

TEST(Paths, AlphaNumericClasses) {
    EXPECT_EQ(alphaNumeric("_", 0, 0), 1);
    EXPECT_EQ(alphaNumeric("_", 1, 0), 0);
    EXPECT_EQ(alphaNumeric("\\", 0, 1), 1);
    EXPECT_EQ(alphaNumeric("\\", 0, 0), 0);
    EXPECT_EQ(alphaNumeric("/", 0, 1, P), 1);
    EXPECT_EQ(alphaNumeric("ab", 0, 0), 0);
    EXPECT_EQ(alphaNumeric("5", 2, 0), 0);
    EXPECT_EQ(alphaNumeric("5", 1, 0), 1);
    for (const char *bad : {"\"", "*", "/", ":", "<", ">", "?", "|", "`", "\x7f", "\t"})
        EXPECT_EQ(alphaNumeric(bad, 0, 0), 0) << bad;
    for (const char *good :
         {" ", "!", "#", ")", "+", ".", ";", "=", "@", "[", "]", "^", "{", "}", "~"})
        EXPECT_EQ(alphaNumeric(good, 0, 0), 1) << good;
}

TEST(Paths, NamesAndExtensions) {
    EXPECT_EQ(retNameNoExt("smb.nes"), "smb");
    EXPECT_EQ(retNameNoExt("ab.nes"), "ab");
    EXPECT_EQ(retNameNoExt("a.nes"), "a.nes");
    EXPECT_EQ(retNameNoExt("game.old.nes"), "game.old");
    EXPECT_EQ(retNameNoExt("a.nes", P), "a");
    EXPECT_EQ(retNameNoExt(".hidden", P), ".hidden");
    EXPECT_EQ(retProperFln("   ", 1), "x");
    EXPECT_EQ(retProperFln(" game ", 1), "game");
    EXPECT_EQ(retProperFln("a\\b", 1), "x");
    EXPECT_EQ(retProperExt("t1"), "*");
    EXPECT_EQ(retProperExt(""), "*");
    EXPECT_EQ(retProperExt(" asm "), "asm");
    EXPECT_EQ(addExt(""), "");
    EXPECT_EQ(addExt("txt"), ".txt");
    EXPECT_EQ(min1(0), 1);
    EXPECT_EQ(min1(-4), 1);
    EXPECT_EQ(min1(3), 3);
}

TEST(Paths, RetPathBothStyles) {
    EXPECT_EQ(retPath("C:\\games\\smb.nes"), "C:\\games\\");
    EXPECT_EQ(retPath("C:\\smb.nes"), "C:\\");
    EXPECT_EQ(retPath("ab:x"), "");
    EXPECT_EQ(retPath("/games/smb.nes", P), "/games/");
    EXPECT_EQ(retPath("/smb.nes", P), "/");
    EXPECT_EQ(retPath("smb.nes", P), "");
}

TEST(Paths, DeriveOutputsFromTheInputGame) {
    DerivedOutputs d = deriveFromInPath("C:\\roms\\smb.nes", 1, 1, W);
    EXPECT_TRUE(d.setPath);
    EXPECT_EQ(d.path, "C:\\roms\\");
    EXPECT_TRUE(d.setNames);
    EXPECT_EQ(d.name, "smb");
    d = deriveFromInPath("C:\\roms\\", 1, 1, W);
    EXPECT_EQ(d.path, "C:\\roms\\");
    EXPECT_EQ(d.name, "outp");
    d = deriveFromInPath("bad", 1, 1, W);
    EXPECT_FALSE(d.setPath);
    EXPECT_TRUE(d.setNames);
    EXPECT_EQ(d.name, "outp");
    d = deriveFromInPath("/home/u/smb.nes", 0, 1, P);
    EXPECT_FALSE(d.setPath);
    EXPECT_EQ(d.name, "smb");
    d = deriveFromInPath("/home/u/smb.nes", 1, 0, P);
    EXPECT_EQ(d.path, "/home/u/");
    EXPECT_FALSE(d.setNames);
}

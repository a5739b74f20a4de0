#include "engine/PlainWindow.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace orvane;

// The window's translation and bytes are the game's own, for every layout the one-window
// listing holds and for addresses on both sides of the window.
TEST(PlainWindow, ReadsAsTheGameReads) {
    struct Layout {
        std::int32_t pages;
        std::uint8_t mapper;
    };
    for (const Layout l : {Layout{1, 0}, Layout{2, 0}, Layout{8, 2}, Layout{4, 3}, Layout{1, 4}}) {
        Game g;
        g.prgPages = l.pages;
        g.mapper = l.mapper;
        for (std::int32_t i = Game::kRomLow; i <= Game::kRomHigh; ++i)
            g.setRom(i, static_cast<std::uint8_t>(i * 7 + i / 251));
        const PlainWindow w(g), uncopied(g, false);
        for (std::int32_t a = 0x7F00; a <= 0x10100; ++a) {
            ASSERT_EQ(w.index(a), g.retRomIndex(a)) << l.pages << " pages, at " << a;
            ASSERT_EQ(w(a), g.rom(g.retRomIndex(a))) << l.pages << " pages, at " << a;
            ASSERT_EQ(uncopied(a), w(a)) << l.pages << " pages, at " << a;
        }
    }
}

TEST(PlainWindow, RolesAreTheCodeMarks) {
    Game g;
    g.prgPages = 8;
    g.mapper = 2;
    auto eng = std::make_unique<Engine>();
    const std::int32_t marked[] = {0x8000, 0xBFFF, 0xC000, 0xC123, 0xFFFF};
    for (std::int32_t a : marked)
        eng->setCodeAt(g.retRomIndex(a), ByteRole::Start, Provenance::VectorTrace);
    const PlainWindow w(g);
    std::vector<ByteRole> roles;
    w.roles(*eng, 0xFFFF, roles);
    ASSERT_EQ(roles.size(), 0x8000u);
    for (std::int32_t a = 0x8000; a <= 0xFFFF; ++a)
        ASSERT_EQ(roles[static_cast<std::size_t>(a - 0x8000)], eng->codeAt(g.retRomIndex(a))) << a;
    w.roles(*eng, 0xBFFF, roles); // a one-page window ends at $BFFF
    EXPECT_EQ(roles.size(), 0x4000u);
}

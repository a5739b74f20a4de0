// Create then apply gives the modified game byte for byte: every size of edit, growth and
// truncation included, on every game of the corpus (and a built game when it is absent).
#include "patch/Bps.h"
#include "patch/Ips.h"
#include "tests/patch/PatchBytes.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace orvane;
using namespace orvane::test;

namespace {

// A named change to a game copy. apply takes the game by value and the one generator shared by all
// edits, so each edit's draws shift those of the edits after it, and a fixed seed fixes the whole
// sequence.
struct Edit {
    std::string name;
    std::function<Bytes(Bytes, std::mt19937 &)> apply;
};

// Each byte is the low eight bits of one generator draw; n of zero gives an empty vector.
Bytes randomBytes(std::size_t n, std::mt19937 &rng) {
    Bytes b(n);
    for (std::uint8_t &x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Picks a start p with p + room <= size, drawn from 0 to size - room inclusive: size 10 and room 4
// gives rng() % 7, so 0 to 6. When room is size or more, the span covers the whole game and p is
// 0.
std::size_t at(std::size_t size, std::size_t room, std::mt19937 &rng) {
    return size > room ? rng() % (size - room + 1) : 0;
}

std::vector<Edit> edits() {
    std::vector<Edit> all;
    for (std::size_t n : {1, 2, 7, 100, 1000}) // scattered single bytes
        all.push_back({"poke " + std::to_string(n) + " bytes", [n](Bytes g, std::mt19937 &rng) {
                           // On an empty game no byte is poked. The XOR value is 1 to 255, never
                           // 0, so each poke flips at least one bit of its byte.
                           for (std::size_t k = 0; k < n && !g.empty(); ++k)
                               g[rng() % g.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                           return g;
                       }});
    // The sizes run from one byte to more than the test game, including both sides of 65536.
    for (std::size_t n : {1, 5, 6, 14, 255, 4096, 65535, 65536, 70000}) {
        all.push_back({"overwrite " + std::to_string(n), [n](Bytes g, std::mt19937 &rng) {
                           // The length is clamped to the game, so the copy never runs past the
                           // end; a longer overwrite replaces the whole game from offset 0.
                           const Bytes b = randomBytes(std::min(n, g.size()), rng);
                           std::copy(b.begin(), b.end(), g.begin() + at(g.size(), b.size(), rng));
                           return g;
                       }});
        all.push_back({"fill " + std::to_string(n), [n](Bytes g, std::mt19937 &rng) {
                           const std::size_t m = std::min(n, g.size());
                           std::fill_n(g.begin() + at(g.size(), m, rng), m,
                                       static_cast<std::uint8_t>(rng()));
                           return g;
                       }});
        all.push_back({"insert " + std::to_string(n), [n](Bytes g, std::mt19937 &rng) {
                           const Bytes b = randomBytes(n, rng);
                           // With room 0 the position can be anything from 0 to size inclusive, so
                           // the insert can land at the very end. The game grows by the full n.
                           g.insert(g.begin() + at(g.size(), 0, rng), b.begin(), b.end());
                           return g;
                       }});
        all.push_back({"delete " + std::to_string(n), [n](Bytes g, std::mt19937 &rng) {
                           const std::size_t m = std::min(n, g.size());
                           const std::size_t p = at(g.size(), m, rng);
                           // Both m and p are clamped, so p + m never passes the end.
                           g.erase(g.begin() + p, g.begin() + p + m);
                           return g;
                       }});
        all.push_back({"append " + std::to_string(n), [n](Bytes g, std::mt19937 &rng) {
                           const Bytes b = randomBytes(n, rng);
                           g.insert(g.end(), b.begin(), b.end());
                           return g;
                       }});
        all.push_back({"append zeros " + std::to_string(n), [n](Bytes g, std::mt19937 &) {
                           g.resize(g.size() + n, 0);
                           return g;
                       }});
        all.push_back({"cut " + std::to_string(n), [n](Bytes g, std::mt19937 &) {
                           // Clamping keeps the subtraction from wrapping around: a cut longer
                           // than the game leaves it empty.
                           g.resize(g.size() - std::min(n, g.size()));
                           return g;
                       }});
    }
    all.push_back({"keep the header only", [](Bytes g, std::mt19937 &) {
                       // Keeps 16 bytes, or the whole game when it is shorter.
                       g.resize(std::min<std::size_t>(16, g.size()));
                       return g;
                   }});
    all.push_back({"empty", [](Bytes, std::mt19937 &) { return Bytes{}; }});
    all.push_back(
        {"all new", [](Bytes g, std::mt19937 &rng) { return randomBytes(g.size(), rng); }});
    all.push_back({"swap halves", [](Bytes g, std::mt19937 &) {
                       // The midpoint rounds down: five bytes 0..4 become 2,3,4,0,1.
                       std::rotate(g.begin(), g.begin() + g.size() / 2, g.end());
                       return g;
                   }});
    all.push_back({"double", [](Bytes g, std::mt19937 &) {
                       g.insert(g.end(), g.begin(), g.end());
                       return g;
                   }});
    return all;
}

// Each edit gets its own copy of game. Its result must come back through both formats, BPS first,
// then IPS.
void roundTrips(const std::string &name, const Bytes &game, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (const Edit &e : edits()) {
        const Bytes modified = e.apply(game, rng);
        std::string error;
        Bytes out;
        EXPECT_TRUE(applyBps(createBps(game, modified), game, out, error))
            << name << ", " << e.name << ": " << error;
        EXPECT_TRUE(out == modified) << name << ", " << e.name << " (BPS)";

        Bytes ips;
        // This ASSERT returns from roundTrips, so a failed IPS create skips the remaining edits
        // for this game.
        ASSERT_TRUE(createIps(game, modified, ips, error)) << error;
        EXPECT_TRUE(applyIps(ips, game, out, error)) << name << ", " << e.name << ": " << error;
        EXPECT_TRUE(out == modified) << name << ", " << e.name << " (IPS)";
    }
}

} // namespace

TEST(PatchRoundTrip, BuiltGame) {
    const Bytes game = RomBuilder(2, 1).fillPrg(0xEA).vectors(0x8000, 0x8000, 0x8000).bytes();
    roundTrips("built game", game, 1);
}

TEST(PatchRoundTrip, Corpus) {
    const std::vector<std::string> games = corpusGames();
    if (games.empty()) GTEST_SKIP() << "no corpus";
    // Each game gets its own seed, starting at 100 and counting up, so every game sees its own
    // edits and a rerun repeats them.
    std::uint32_t seed = 100;
    for (const std::string &g : games)
        roundTrips(g, readAll(romsDir() + g), seed++);
}

TEST(PatchSize, BpsKeepsSmallEditsSmall) {
    // What the encoder must find: the source in place, a stretch moved by an insertion, a run.
    std::mt19937 rng(7);
    const Bytes game = randomBytes(40976, rng);
    Bytes poked = game;
    poked[20000] ^= 0xFF;
    // One flipped byte must cost fewer than 40 bytes of patch.
    EXPECT_LT(createBps(game, poked).size(), 40u);
    Bytes inserted = game;
    // The 16 new bytes shift everything after 20000. The patch stays under 60 bytes only if the
    // encoder finds the shifted rest of the source.
    inserted.insert(inserted.begin() + 20000, 16, 0x42);
    EXPECT_LT(createBps(game, inserted).size(), 60u);
    Bytes filled = game;
    // 30000 equal bytes from offset 100 must be encoded as a run.
    std::fill_n(filled.begin() + 100, 30000, 0xFF);
    EXPECT_LT(createBps(game, filled).size(), 60u);
}

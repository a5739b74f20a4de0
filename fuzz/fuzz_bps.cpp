// The BPS reader over arbitrary patches: as they come (the checksums stop almost all), and
// sealed with the game's size and CRC-32 and a correct patch checksum, so the actions are read.
#include "core/Crc32.h"
#include "fuzz/FuzzInput.h"
#include "patch/Bps.h"

using orvane::fuzz::check;

namespace {
void putLe32(std::vector<std::uint8_t> &b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    std::vector<std::uint8_t> game(static_cast<std::size_t>(pick & 0x3F) * 4);
    for (std::size_t i = 0; i < game.size(); ++i)
        game[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::vector<std::uint8_t> patch;
    const std::vector<std::uint8_t> rest(in.rest(), in.rest() + in.restSize());
    if (pick & 0x40) {
        // "BPS1", the game's size, then the input as target size, metadata and actions; the
        // target checksum from the input's last four bytes.
        patch.assign({'B', 'P', 'S', '1'});
        orvane::putBpsNumber(patch, game.size());
        const std::size_t body = rest.size() >= 4 ? rest.size() - 4 : 0;
        patch.insert(patch.end(), rest.begin(), rest.begin() + static_cast<long>(body));
        putLe32(patch, orvane::crc32Of(game));
        std::uint32_t target = 0;
        for (std::size_t k = body; k < rest.size(); ++k)
            target = target << 8 | rest[k];
        putLe32(patch, target);
        putLe32(patch, orvane::crc32Of(patch));
    } else {
        patch = rest;
    }

    std::vector<std::uint8_t> out{1, 2, 3};
    std::string error;
    const bool ok = orvane::applyBps(patch, game, out, error);
    if (!ok) {
        check(out.empty() && error.rfind("Attempt failed: ", 0) == 0);
        return 0;
    }
    check(out.size() <= orvane::kBpsMaxTarget);
    // What the reader accepted, a patch of our own writing makes again.
    std::vector<std::uint8_t> back;
    check(orvane::applyBps(orvane::createBps(game, out), game, back, error));
    check(back == out);
    return 0;
}

// The IPS reader over arbitrary patches, with and without the signature; whatever it accepts
// is a file that an IPS patch of our own writing turns the game into again.
#include "core/Crc32.h"
#include "fuzz/FuzzInput.h"
#include "patch/Ips.h"

#include <algorithm>

using orvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    // A small game whose bytes the records overwrite, grow or cut.
    std::vector<std::uint8_t> game(static_cast<std::size_t>(pick & 0x3F) * 4);
    for (std::size_t i = 0; i < game.size(); ++i)
        game[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> patch(in.rest(), in.rest() + in.restSize());
    if (pick & 0x40) {
        static const std::uint8_t signature[] = {'P', 'A', 'T', 'C', 'H'};
        patch.insert(patch.begin(), std::begin(signature), std::end(signature));
    }

    std::vector<std::uint8_t> out{1, 2, 3};
    std::string error;
    const bool ok = orvane::applyIps(patch, game, out, error);
    if (!ok) {
        check(out.empty() && error.rfind("Attempt failed: ", 0) == 0);
        return 0;
    }
    check(out.size() <= std::max(game.size(), orvane::kIpsLimit));
    if (out.size() > (1u << 20)) return 0; // the round trip below is for files of normal size
    std::vector<std::uint8_t> again, back;
    check(orvane::createIps(game, out, again, error));
    check(orvane::applyIps(again, game, back, error));
    check(back == out);
    return 0;
}

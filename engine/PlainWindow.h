// The game's CPU window $8000-$FFFF as a plain array. The image does not change while the
// analysis runs, so a walk over the window copies its bytes once and reads each without the
// address translation and bounds check of Game::rom; the RomImage index of a CPU address is
// one comparison and one addition, the offset of $C000-$FFFF worked out once.
#pragma once

#include "core/Game.h"
#include "engine/ByteModel.h"

#include <algorithm>

#include <cstdint>
#include <vector>

namespace orvane {

class PlainWindow {
  public:
    /// copy false leaves the bytes to Game::rom (a walk that may never read them).
    explicit PlainWindow(const Game &g, bool copy = true)
        : g_(g), high_(g.retRomIndex(0xC000) - 0xC000), bytes_(copy ? kSize : 0) {
        if (!copy) return;
        g.copyRom(0x8000, 0x4000, bytes_.data());
        g.copyRom(index(0xC000), 0x4000, bytes_.data() + 0x4000);
    }
    /// Game::retRomIndex(a), for every a: the translation is the address itself below $C000
    /// and the address plus one fixed offset from there on.
    std::int32_t index(std::int32_t a) const { return a < 0xC000 ? a : a + high_; }
    /// The byte at CPU address a, as ws.game.rom(ws.game.retRomIndex(a)) reads it.
    std::uint8_t operator()(std::int32_t a) const {
        const auto k = static_cast<std::uint32_t>(a - 0x8000);
        return k < bytes_.size() ? bytes_[k] : g_.rom(index(a));
    }

    /// The role of every byte of the window $8000-end as eng.codeAt(index(a)) gives it, at
    /// a - $8000 in out.
    template <typename Eng>
    void roles(const Eng &eng, std::int32_t end, std::vector<ByteRole> &out) const {
        const std::int32_t n = end < 0x8000 ? 0 : end - 0x8000 + 1;
        out.resize(static_cast<std::size_t>(n));
        const std::int32_t low = std::min(n, 0x4000);
        eng.codeRolesAt(0x8000, static_cast<std::size_t>(low), out.data());
        if (n > low)
            eng.codeRolesAt(index(0xC000), static_cast<std::size_t>(n - low), out.data() + low);
    }

  private:
    static constexpr std::uint32_t kSize = 0x8000;
    const Game &g_;
    std::int32_t high_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace orvane

// Fixed-size pixel arrays of the graphics jobs. Reads outside the array give 0 and writes
// outside it are dropped, so no index can leave the table.
#pragma once

#include "core/CheckedTable.h"

#include <cstdint>

namespace orvane {

template <int W, int H> class Canvas {
  public:
    static constexpr int kWidth = W;
    static constexpr int kHeight = H;

    Canvas() : px_(0, static_cast<std::int64_t>(W) * H - 1) {}

    // A column outside the width would land in the next row, so both coordinates are checked.
    std::uint8_t get(int x, int y) const { return inside(x, y) ? px_[index(x, y)] : 0; }
    void set(int x, int y, std::uint8_t v) {
        if (inside(x, y)) px_.set(index(x, y), v);
    }
    void clear() { px_.clear(); }

    static bool inside(int x, int y) { return x >= 0 && x < W && y >= 0 && y < H; }

  private:
    static std::int64_t index(int x, int y) { return static_cast<std::int64_t>(y) * W + x; }
    CheckedTable<std::uint8_t> px_;
};

/// The page grid: 256 x 128 pixels in use (x 0-255, y 0-127); the rest is spare.
using TileCanvas = Canvas<301, 156>;
/// Tiles in 9 x 9 cells with their dividing lines (288 x 144 in use).
using DividerCanvas = Canvas<291, 145>;

inline constexpr int kGridWidth = 256;
inline constexpr int kGridHeight = 128;

} // namespace orvane

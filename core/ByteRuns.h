// Where two byte strings differ, as runs: what the undo journal keeps and an IPS patch writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

/// The runs [first, end) over the length both strings have in which they differ. Stretches of
/// at most `bridge` equal bytes between two differences join the runs on either side, where a
/// run of its own would cost more than the bytes it skips.
inline std::vector<std::pair<std::size_t, std::size_t>>
changedRuns(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b,
            std::size_t bridge) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        for (std::size_t k = end; k < common && k <= end + bridge; ++k)
            if (a[k] != b[k]) end = k + 1;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

} // namespace orvane

// BPS patches: "BPS1", the source, target and metadata sizes as variable-length numbers, the
// metadata, the actions that write the target from its first byte to its last (SourceRead,
// TargetRead, SourceCopy, TargetCopy), and the CRC-32s of source, target and patch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// The largest target a patch may announce; far beyond any iNES game.
constexpr std::uint64_t kBpsMaxTarget = 64u << 20;

/// Applies a BPS patch to `game` into `out`: the patch's own checksum, then the game's size and
/// CRC-32, then the result's. On refusal returns false, leaves `out` empty and puts the status
/// line into `error`.
bool applyBps(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
              std::vector<std::uint8_t> &out, std::string &error);

/// A BPS patch that turns `original` into `modified`.
std::vector<std::uint8_t> createBps(const std::vector<std::uint8_t> &original,
                                    const std::vector<std::uint8_t> &modified);

/// Appends a BPS variable-length number.
void putBpsNumber(std::vector<std::uint8_t> &out, std::uint64_t n);

} // namespace orvane

// The patch jobs of the command line and the window: making a patch from two games, and
// applying one to a game (into a new file, or in place with the undo journal).
#pragma once

#include "core/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

enum class PatchFormat { Bps, Ips };

/// The format of a patch by its signature; false when it is neither IPS nor BPS.
bool patchFormatOf(const std::vector<std::uint8_t> &patch, PatchFormat &format);
/// Applies a patch of either format in memory; false with the status line in `error`.
bool applyPatch(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
                std::vector<std::uint8_t> &out, std::string &error);

/// Where a patch goes unless named: beside the modified game, its name with .bps or .ips.
std::string defaultPatchPath(const std::string &modified, PatchFormat format);
/// Where a patched game goes unless named: beside the game, "<name>_patched.<ext>".
std::string defaultPatchedPath(const std::string &game);

/// Writes the patch that turns `original` into `modified` to `out` (a new file). With
/// `originalCrc`, an original of another CRC-32 is refused. Returns 1 when refused (reported).
int procCreatePatch(Workspace &ws, const std::string &original, const std::string &modified,
                    PatchFormat format, const std::string &out,
                    std::optional<std::uint32_t> originalCrc = std::nullopt);
/// Applies `patch` to `game`: into `out` (a new file), or with `inPlace` into the game itself,
/// journalled as every in-place write. Every check runs before any byte is written. Returns 1
/// when refused (reported).
int procApplyPatch(Workspace &ws, const std::string &game, const std::string &patch,
                   const std::string &out, bool inPlace);

} // namespace orvane

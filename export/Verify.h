// Verification of an exported folder: ca65 and ld65 build it in a scratch folder and the
// result is compared with the game file byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// The absolute path of an executable found on PATH, or "" when there is none.
std::string findTool(const std::string &name);

struct BuildCheck {
    enum class Outcome { Identical, Differs, ToolFailed };
    Outcome outcome = Outcome::ToolFailed;
    long long bytes = 0;            // length of the game file
    long long firstDifference = -1; // file offset (Differs)
    std::string message;            // the tool's first error line (ToolFailed)
};

/// Builds <dir>/<name>.s with <dir>/<name>.cfg in a scratch folder made inside dir (removed
/// again), and compares the linked file with `game`.
BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65);
/// The same for a folder of several sources: <dir><module>.s for each module (base names),
/// linked in that order with <dir><name>.cfg.
BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::string> &modules,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65);

} // namespace orvane

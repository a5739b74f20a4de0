// Analysis facts that come from outside the engine's own trace and scans: a code/data log,
// label files, entry points a user knows of. The source model takes them on top of the
// engine's maps; today nothing fills them from a file yet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

struct AnalysisFacts {
    /// CPU addresses (as the exported source places the game) where an instruction is known
    /// to start, as a code/data log marks executed opcode bytes.
    std::vector<std::int32_t> codeStarts;
    /// Entry points: code is decoded from each one on until a return, a jump or a byte that
    /// is already an instruction.
    std::vector<std::int32_t> entryPoints;
    /// Names for CPU addresses; they replace the prefix-and-address label names.
    std::map<std::int32_t, std::string> names;

    bool empty() const { return codeStarts.empty() && entryPoints.empty() && names.empty(); }
};

} // namespace orvane

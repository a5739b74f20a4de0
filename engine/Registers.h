// The NES's memory-mapped registers, one table for every writer: the name the exported
// source gives each (as the NESdev wiki names them) and the comment the listing puts beside
// an instruction that addresses it.
#pragma once

#include <cstdint>

namespace orvane {

struct NesRegister {
    std::int32_t addr;
    const char *name;    // e.g. "PPUCTRL"
    const char *comment; // e.g. "PPU1", written after the comment symbol and a blank
};

/// The registers in address order: the PPU's $2000-$2007, the APU's and I/O's $4000-$4017
/// ($400D is none).
extern const NesRegister kNesRegisters[31];

/// The register at addr, or nullptr when none is there.
const NesRegister *nesRegister(std::int32_t addr);

} // namespace orvane

/*
 * Holds the NES memory-mapped registers in one table sorted by address, each with its name and
 * listing comment, and looks one up by address with a binary search over that table.
 */
#include "engine/Registers.h"

#include <algorithm>
#include <iterator>

namespace orvane {

// Entries must stay in ascending addr order, because nesRegister binary-searches them. $400D has
// no entry, so it has no name.
const NesRegister kNesRegisters[31] = {
    {0x2000, "PPUCTRL", "PPU1"},
    {0x2001, "PPUMASK", "PPU2"},
    {0x2002, "PPUSTATUS", "PPU Status"},
    {0x2003, "OAMADDR", "SPR-RAM Address Register"},
    {0x2004, "OAMDATA", "SPR-RAM I/O Register"},
    {0x2005, "PPUSCROLL", "VRAM Address Register #1"},
    {0x2006, "PPUADDR", "VRAM Address Register #2"},
    {0x2007, "PPUDATA", "VRAM I/O Register"},
    {0x4000, "SQ1_VOL", "pAPU Pulse #1 Ctrl Register"},
    {0x4001, "SQ1_SWEEP", "pAPU Pulse #1 Ramp Ctrl Register"},
    {0x4002, "SQ1_LO", "pAPU Pulse #1 Fine Tune (FT) Register"},
    {0x4003, "SQ1_HI", "pAPU Pulse #1 Coarse Tune (CT) Register"},
    {0x4004, "SQ2_VOL", "pAPU Pulse #2 Ctrl Register"},
    {0x4005, "SQ2_SWEEP", "pAPU Pulse #2 Ramp Ctrl Register"},
    {0x4006, "SQ2_LO", "pAPU Pulse #2 Fine Tune Register"},
    {0x4007, "SQ2_HI", "pAPU Pulse #2 Coarse Tune Register"},
    {0x4008, "TRI_LINEAR", "pAPU Triangle Ctrl Register #1"},
    {0x4009, "TRI_UNUSED", "pAPU Triangle Ctrl Register #2"},
    {0x400A, "TRI_LO", "pAPU Triangle Frequency Register #1"},
    {0x400B, "TRI_HI", "pAPU Triangle Frequency Register #2"},
    {0x400C, "NOISE_VOL", "pAPU Noise Ctrl Register #1"},
    {0x400E, "NOISE_LO", "pAPU Noise Frequency Register #1"},
    {0x400F, "NOISE_HI", "pAPU Noise Frequency Register #2"},
    {0x4010, "DMC_FREQ", "pAPU Delta Modulation Ctrl Register"},
    {0x4011, "DMC_RAW", "pAPU Delta Modulation D/A Register"},
    {0x4012, "DMC_START", "pAPU Delta Modulation Address Register"},
    {0x4013, "DMC_LEN", "pAPU Delta Modulation Data Length Register"},
    {0x4014, "OAMDMA", "Sprite DMA Register"},
    {0x4015, "SND_CHN", "Sound/Vertical Clock Signal Register"},
    {0x4016, "JOY1", "Gamepad #1"},
    {0x4017, "JOY2", "Gamepad #2"},
};

const NesRegister *nesRegister(std::int32_t addr) {
    const NesRegister *end = std::end(kNesRegisters);
    // lower_bound returns the first entry whose addr is not below addr. For example, $400D lands
    // on the $400E entry, and any address above $4017 lands on end.
    const NesRegister *r =
        std::lower_bound(std::begin(kNesRegisters), end, addr,
                         [](const NesRegister &reg, std::int32_t a) { return reg.addr < a; });
    // Only an exact address match counts, so $400D (which lands on $400E) gives nullptr, as does
    // an address past the table's end.
    return r != end && r->addr == addr ? r : nullptr;
}

} // namespace orvane

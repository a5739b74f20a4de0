// Mapper bank layouts: how each mapper shows the game's PRG banks in the CPU window
// $8000-$FFFF. The table holds, per mapper, its PRG bank size, its slots (one bank-sized CPU
// window each), which slots are fixed and to which bank, what sits in each at power-on, and
// its banking modes; one operation selects bank N into slot S. Everything else (mode
// numbers, register writes, outer banks) is answered from that data, never by a switch on
// mapper numbers. Any mapper missing from the table gets 16 KB banks with the last one fixed
// at $C000, and the layout says it is a fallback so the caller can post one status line.
//
// How the whole-ROM analysis uses it:
//  1. The bank holding the vectors at power-on (vectorsBank) is traced from the NMI, Reset
//     and IRQ/BRK vectors as the one-window listing traces its program.
//  2. A call or jump target in a switchable window (banksAt) is an entry point for every
//     bank that can sit there; it is kept in the banks whose validity scan accepts it, and
//     those banks are traced from it. What the new traces call feeds this step again.
//  3. Each bank then gets the linear fallback over whatever the traces left.
//  The entry points come from a source the analysis is handed (the calls the trace finds
//  today, a code/data log later), so a better source needs no change here.
//
// Banks are numbered in the layout's bank size from the start of the PRG. An address in a
// window that more than one bank can occupy carries the bank number ("03:A000",
// "LBL_03_A000"); a bank fixed in its window keeps the plain form ("LBL_E000").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// A bank named by the table: counted from the first bank (>= 0) or from the last (< 0; -1 is
/// the last) of the PRG, or of the outer bank on mappers that have one.
using BankRef = std::int8_t;
constexpr BankRef kSwitchable = 127; // the slot shows whatever bank was selected into it
constexpr BankRef kOpenBank = 126;   // the hardware leaves the slot's power-on bank undefined

/// One slot of a banking mode: a CPU window one bank long.
struct BankSlot {
    std::uint16_t start; // first CPU address
    BankRef fixed;       // the bank always shown here, or kSwitchable
    BankRef powerOn;     // the bank shown at power-on, or kOpenBank
    // 0: one select fills this slot alone. 1 and 2: the two halves of an aligned pair that one
    // select fills together (even bank, then the odd one: MMC1's 32 KB mode).
    std::uint8_t pairHalf;
};

struct BankMode {
    const char *name;
    std::uint8_t slotCount;            // slots tile $8000-$FFFF in order
    std::array<BankSlot, 4> slotTable; // (not "slots": a Qt keyword)
};

/// One row of the table.
struct MapperBanks {
    std::int32_t mapper; // -1 on the fallback row
    const char *name;
    std::int32_t bankSize;   // bytes of PRG per bank
    std::int32_t outerBanks; // banks per outer bank (MMC1's 256 KB halves); 0 when none
    std::uint8_t modeCount;
    std::array<BankMode, 3> modes; // modes[0] is the one at power-on
};

/// Every row of the table, in mapper order.
const std::vector<MapperBanks> &bankTable();
/// The row for a mapper; the fallback row for a mapper the table lacks.
const MapperBanks &mapperBanks(int mapper);

/// A CPU window a bank can sit in.
struct BankWindow {
    std::int32_t start = 0; // first CPU address
    std::int32_t end = 0;   // last CPU address
    bool fixed = false;     // the bank is wired here (within its outer bank); no select moves it
    bool operator==(const BankWindow &o) const {
        return start == o.start && end == o.end && fixed == o.fixed;
    }
};

/// Which bank each slot of a mode shows, for tracing through bank-register writes.
struct BankState {
    int mode = 0;
    std::int32_t outer = 0;                           // outer bank, on mappers that have one
    std::array<std::int32_t, 4> bank{-1, -1, -1, -1}; // -1: not known
};

/// The bank layout of one game: the table row of its mapper, sized by its header.
class BankLayout {
  public:
    /// Stated PRG sizes above this are not believed (a NES 2.0 size falls back to byte 4).
    static constexpr std::int64_t kMaxPrgBytes = 64ll << 20;

    /// The layout the 16 header bytes describe for a file of fileSize bytes. NES 2.0 sizes
    /// (and the 12-bit mapper number) count when byte 7 AND $0C = $08 and the PRG and CHR they
    /// state fit the file; otherwise byte 4 gives the PRG size in 16 KB pages.
    static BankLayout fromHeader(const std::uint8_t *header16, std::int64_t fileSize);
    /// A layout for a mapper and PRG size, the PRG at file offset 16 of a file just that long.
    static BankLayout forMapper(int mapper, std::int64_t prgBytes);

    int mapper() const { return mapper_; }
    const MapperBanks &row() const { return *row_; }
    /// The mapper is missing from the table: 16 KB banks, the last fixed at $C000.
    bool isFallback() const { return row_->mapper < 0; }
    bool isNes20() const { return nes20_; }
    std::int64_t prgBytes() const { return prgBytes_; }
    std::int64_t prgFileOffset() const { return prgOffset_; }
    /// The whole PRG lies inside the file.
    bool prgInFile() const { return prgOffset_ + prgBytes_ <= fileSize_; }
    std::int32_t bankSize() const { return row_->bankSize; }
    /// PRG banks of the layout's size; a short last bank counts.
    std::int32_t bankCount() const { return bankCount_; }

    int modeCount() const { return row_->modeCount; }
    int mode() const { return mode_; }
    const char *modeName(int m) const;
    /// Chooses the banking mode the queries answer for (0, the power-on mode, at first).
    bool setMode(int m);

    int slotCount() const { return modeRow().slotCount; }
    const BankSlot &slot(int s) const;
    /// The slot holding a CPU address in the current mode; -1 outside $8000-$FFFF.
    int slotAt(std::int32_t addr) const;
    BankWindow slotWindow(int s) const;
    /// The bank can be shown in slot s in the current mode.
    bool canSit(std::int32_t bank, int s) const;

    /// Every window the bank can sit in, in address order (none for an unreachable bank).
    std::vector<BankWindow> windowsOf(std::int32_t bank) const;
    /// Where a listing puts the bank when nothing better is known: its fixed window, else its
    /// first window, else the first slot.
    BankWindow homeWindow(std::int32_t bank) const;
    /// Every bank that can be shown at a CPU address in the current mode, ascending. That is
    /// the hardware's answer: a bank fixed elsewhere is named too where a select can bring it
    /// (MMC3's last banks at $8000); a listing that shows each bank at one window keeps those
    /// whose homeWindow holds the address.
    std::vector<std::int32_t> banksAt(std::int32_t addr) const;
    /// Only this one bank can ever be shown at the address: it needs no bank number.
    bool isOnlyBankAt(std::int32_t bank, std::int32_t addr) const;

    /// The bank shown at $FFFA-$FFFF at power-on. Where the hardware leaves that open the last
    /// bank is named (the file's vector bytes come from it; such games repeat their Reset code
    /// in every bank) and vectorsBankCertain() is false.
    std::int32_t vectorsBank() const;
    bool vectorsBankCertain() const;

    /// File offset of a bank's byte at a CPU address; -1 unless the bank can sit there and the
    /// byte lies inside the file. A short bank repeats, as its chip's address lines do.
    std::int64_t fileOffset(std::int32_t bank, std::int32_t addr) const;

    /// The slots as they are at power-on (the current mode, open slots not known).
    BankState powerOnState() const;
    /// Selects bank N into slot S: false (state unchanged) for a fixed slot, a bank out of
    /// range or a state of another mode. Also moves the outer bank where the mapper has one.
    bool select(BankState &state, int s, std::int32_t bank) const;

    /// Hex digits of a bank number in labels: two, or more for a game of over 256 banks.
    int bankDigits() const;
    /// "03:A000", or "E000" where isOnlyBankAt holds.
    std::string bankAddress(std::int32_t bank, std::int32_t addr) const;
    /// prefix + "03_A000", or prefix + "E000" where isOnlyBankAt holds.
    std::string labelName(const std::string &prefix, std::int32_t bank, std::int32_t addr) const;

    /// One status line naming the layout, e.g.
    /// "Bank layout: mapper 2 (UxROM), 8 banks of 16 KB; $8000 switchable, $C000 fixed."
    std::string statusLine() const;

  private:
    const BankMode &modeRow() const { return row_->modes[static_cast<std::size_t>(mode_)]; }
    std::int32_t outerCount() const;
    std::int32_t resolve(BankRef ref, std::int32_t outer) const;

    const MapperBanks *row_ = &mapperBanks(-1); // a bare layout: the fallback, no banks
    int mapper_ = 0;
    bool nes20_ = false;
    int mode_ = 0;
    std::int64_t prgBytes_ = 0;
    std::int64_t prgOffset_ = 16;
    std::int64_t fileSize_ = 0;
    std::int32_t bankCount_ = 0;
};

} // namespace orvane

/*
 * Answers bank questions for one NES image from a static table of mapper rows. A header, or a
 * mapper number with a PRG size, picks the row and the bank count. The current mode picks the slot
 * list. Every query (an address's slot, the banks that can sit there, file offsets, labels) is
 * worked out from canSit and resolve over that row. Negative bank refs count back from the end of
 * the PRG, or of the outer bank, and resolve wraps them. setMode changes which mode the queries
 * answer for, and select must be handed a BankState of that same mode, usually one begun by
 * powerOnState.
 */
#include "core/BankLayout.h"

#include "core/Game.h"
#include "core/Hex.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr std::int32_t k8K = 8192;
constexpr std::int32_t k16K = 16384;
constexpr std::int32_t k32K = 32768;

// A switchable slot has no fixed bank and no known power-on bank; pair halves are the same, with
// pairHalf telling select and canSit which half of an aligned pair they show.
constexpr BankSlot switchable(std::uint16_t start) {
    return {start, kSwitchable, kOpenBank, 0};
}
constexpr BankSlot fixedTo(std::uint16_t start, BankRef bank) {
    return {start, bank, bank, 0};
}
constexpr BankSlot pairHalf(std::uint16_t start, std::uint8_t half) {
    return {start, kSwitchable, kOpenBank, half};
}

// A 16 KB NROM has one bank, so refs 0 and -1 both resolve to bank 0 and it shows at $8000 and
// $C000 alike.
constexpr BankMode kFixed32 = {"both halves fixed", 2, {fixedTo(0x8000, 0), fixedTo(0xC000, -1)}};
constexpr BankMode kLastFixed = {"16 KB switchable at $8000, last bank fixed at $C000",
                                 2,
                                 {switchable(0x8000), fixedTo(0xC000, -1)}};
constexpr BankMode kWhole32 = {"32 KB switchable at $8000", 1, {switchable(0x8000)}};

// Mappers the table lacks are read as UxROM-like: most discrete boards fix the last bank.
const MapperBanks kFallback = {-1, "not in the bank table", k16K, 0, 1, {kLastFixed}};

} // namespace

const std::vector<MapperBanks> &bankTable() {
    // Facts from each board's documentation (NESdev wiki pages of the mappers and boards).
    // A switchable slot is undefined at power-on on every board here; MMC1 powers on with the
    // last bank fixed at $C000.
    static const std::vector<MapperBanks> table = {
        {0, "NROM", k16K, 0, 1, {kFixed32}},
        {1,
         "MMC1",
         k16K,
         16, // SUROM and SXROM: a CHR register bit picks the 256 KB half, fixed bank included
         3,
         {kLastFixed,
          BankMode{"first bank fixed at $8000, 16 KB switchable at $C000",
                   2,
                   {fixedTo(0x8000, 0), switchable(0xC000)}},
          BankMode{"32 KB switchable at $8000", 2, {pairHalf(0x8000, 1), pairHalf(0xC000, 2)}}}},
        {2, "UxROM", k16K, 0, 1, {kLastFixed}},
        {3, "CNROM", k16K, 0, 1, {kFixed32}},
        // The PRG mode bit is undefined at power-on; mode 0 is the common one, and the vectors
        // are in the last bank at $E000 in either.
        {4,
         "MMC3",
         k8K,
         0,
         2,
         {BankMode{
              "$8000 and $A000 switchable, second-last bank fixed at $C000",
              4,
              {switchable(0x8000), switchable(0xA000), fixedTo(0xC000, -2), fixedTo(0xE000, -1)}},
          BankMode{
              "second-last bank fixed at $8000, $A000 and $C000 switchable",
              4,
              {fixedTo(0x8000, -2), switchable(0xA000), switchable(0xC000), fixedTo(0xE000, -1)}}}},
        {7, "AxROM", k32K, 0, 1, {kWhole32}},
        {11, "Color Dreams", k32K, 0, 1, {kWhole32}},
        {30, "UNROM 512", k16K, 0, 1, {kLastFixed}},
        {34, "BNROM / NINA-001", k32K, 0, 1, {kWhole32}},
        {66, "GxROM", k32K, 0, 1, {kWhole32}},
        {71, "Camerica", k16K, 0, 1, {kLastFixed}},
    };
    return table;
}

const MapperBanks &mapperBanks(int mapper) {
    // A linear search; the first row with the mapper number wins.
    for (const MapperBanks &row : bankTable())
        if (row.mapper == mapper) return row;
    return kFallback;
}

BankLayout BankLayout::fromHeader(const std::uint8_t *h, std::int64_t fileSize) {
    BankLayout l;
    // A negative file size is read as 0, so no PRG is counted as inside the file.
    l.fileSize_ = std::max<std::int64_t>(fileSize, 0);
    // Bit 2 of byte 6 marks a 512-byte trainer between the header and the PRG.
    l.prgOffset_ = 16 + ((h[6] & 0x04) ? 512 : 0);
    // Byte 6's high nibble gives the mapper's low four bits, and byte 7's high nibble its next
    // four.
    l.mapper_ = (h[6] >> 4) | (h[7] & 0xF0);
    l.prgBytes_ = std::int64_t{h[4]} * k16K;
    // Bits 2-3 of byte 7 equal to binary 10 is the NES 2.0 mark, but its sizes are taken only if
    // they fit the file.
    if ((h[7] & 0x0C) == 0x08) {
        // A header that only looks like NES 2.0 (junk in byte 9) states sizes the file lacks.
        const std::int64_t prg = nes20RomSize(h[4], h[9] & 0x0F, k16K);
        const std::int64_t chr = nes20RomSize(h[5], h[9] >> 4, k8K);
        // A negative size from nes20RomSize, an oversized PRG or sizes past the end of the file
        // all leave the byte-4 size and the 8-bit mapper number in place.
        if (prg >= 0 && chr >= 0 && prg <= kMaxPrgBytes &&
            l.prgOffset_ + prg + chr <= l.fileSize_) {
            l.nes20_ = true;
            l.prgBytes_ = prg;
            // NES 2.0 byte 8's low nibble adds mapper bits 8-11.
            l.mapper_ |= (h[8] & 0x0F) << 8;
        }
    }
    l.row_ = &mapperBanks(l.mapper_);
    // Rounds up, so a 40 KB PRG in 16 KB banks gives 3 banks, the last one 8 KB long.
    l.bankCount_ =
        static_cast<std::int32_t>((l.prgBytes_ + l.row_->bankSize - 1) / l.row_->bankSize);
    return l;
}

BankLayout BankLayout::forMapper(int mapper, std::int64_t prgBytes) {
    BankLayout l;
    l.mapper_ = mapper;
    l.row_ = &mapperBanks(mapper);
    l.prgBytes_ = std::clamp<std::int64_t>(prgBytes, 0, kMaxPrgBytes);
    // prgOffset_ keeps its default of 16, so the file holds just the header and the PRG.
    l.fileSize_ = l.prgOffset_ + l.prgBytes_;
    l.bankCount_ =
        static_cast<std::int32_t>((l.prgBytes_ + l.row_->bankSize - 1) / l.row_->bankSize);
    return l;
}

const char *BankLayout::modeName(int m) const {
    return m >= 0 && m < modeCount() ? row_->modes[static_cast<std::size_t>(m)].name : "";
}

bool BankLayout::setMode(int m) {
    if (m < 0 || m >= modeCount()) return false;
    mode_ = m;
    return true;
}

const BankSlot &BankLayout::slot(int s) const {
    const BankMode &m = modeRow();
    // An out-of-range slot number is clamped to the mode's first or last slot rather than
    // rejected.
    return m.slotTable[static_cast<std::size_t>(std::clamp(s, 0, m.slotCount - 1))];
}

int BankLayout::slotAt(std::int32_t addr) const {
    if (addr < 0x8000 || addr > 0xFFFF) return -1;
    // The min keeps the index inside the mode's slot list: with 16 KB slots, $C000 gives 1 and
    // $FFFF gives (0x7FFF / 0x4000) = 1.
    return std::min((addr - 0x8000) / bankSize(), slotCount() - 1);
}

BankWindow BankLayout::slotWindow(int s) const {
    const BankSlot &sl = slot(s);
    return {sl.start, sl.start + bankSize() - 1, sl.fixed != kSwitchable};
}

std::int32_t BankLayout::outerCount() const {
    const std::int32_t per = row_->outerBanks;
    // A mapper without outer banks, or a layout with no banks, counts as one outer bank.
    if (per <= 0 || bankCount_ == 0) return 1;
    return (bankCount_ + per - 1) / per;
}

std::int32_t BankLayout::resolve(BankRef ref, std::int32_t outer) const {
    // Without outer banks the whole PRG is the one group that refs count within.
    const std::int32_t per = row_->outerBanks > 0 ? row_->outerBanks : bankCount_;
    const std::int32_t first = outer * per;
    // n is smaller than per only in a short final outer bank. Example: ref -2 with 8 banks gives
    // (8 + (-2 % 8)) % 8 = 6, the second-last bank.
    const std::int32_t n = std::min(per, bankCount_ - first);
    if (n <= 0) return -1;
    // Bank numbers past the chip wrap, as its address lines do.
    return first + (ref >= 0 ? ref % n : (n + ref % n) % n);
}

bool BankLayout::canSit(std::int32_t bank, int s) const {
    if (bank < 0 || bank >= bankCount_ || s < 0 || s >= slotCount()) return false;
    const BankSlot &sl = slot(s);
    if (sl.fixed != kSwitchable) {
        // A fixed slot accepts only its own ref resolved inside the bank's outer bank: in an
        // 8-bank UxROM, $C000 accepts bank 7 alone.
        const std::int32_t outer = row_->outerBanks > 0 ? bank / row_->outerBanks : 0;
        return resolve(sl.fixed, outer) == bank;
    }
    // The first half of a pair shows even banks only.
    if (sl.pairHalf == 1) return bank % 2 == 0;
    // An odd-sized PRG has no partner for its last bank: the pair shows it twice.
    if (sl.pairHalf == 2) return bank % 2 == 1 || bank == bankCount_ - 1;
    return true;
}

// Checks each slot of the current mode, so the windows come out in address order.
std::vector<BankWindow> BankLayout::windowsOf(std::int32_t bank) const {
    std::vector<BankWindow> out;
    for (int s = 0; s < slotCount(); ++s)
        if (canSit(bank, s)) out.push_back(slotWindow(s));
    return out;
}

BankWindow BankLayout::homeWindow(std::int32_t bank) const {
    const std::vector<BankWindow> w = windowsOf(bank);
    for (const BankWindow &x : w)
        if (x.fixed) return x;
    // A bank with no window (out of range) still gets the first slot's window.
    return w.empty() ? slotWindow(0) : w.front();
}

std::vector<std::int32_t> BankLayout::banksAt(std::int32_t addr) const {
    std::vector<std::int32_t> out;
    const int s = slotAt(addr);
    if (s < 0) return out;
    for (std::int32_t b = 0; b < bankCount_; ++b)
        if (canSit(b, s)) out.push_back(b);
    return out;
}

bool BankLayout::isOnlyBankAt(std::int32_t bank, std::int32_t addr) const {
    const int s = slotAt(addr);
    if (!canSit(bank, s)) return false;
    const BankSlot &sl = slot(s);
    // A fixed bank is alone at its address only when no outer bank can swap it.
    if (sl.fixed != kSwitchable) return outerCount() == 1;
    // A switchable slot is unique with one bank; a pair slot is unique with one pair, so 2 banks
    // give (2 + 1) / 2 = 1.
    return sl.pairHalf == 0 ? bankCount_ == 1 : (bankCount_ + 1) / 2 == 1;
}

std::int32_t BankLayout::vectorsBank() const {
    if (bankCount_ == 0) return -1;
    // Reads mode 0 whatever the current mode is, since power-on is in mode 0; its last slot holds
    // $FFFA-$FFFF.
    const BankMode &m = row_->modes[0];
    const BankSlot &sl = m.slotTable[static_cast<std::size_t>(m.slotCount - 1)];
    // Where the board leaves the outer bank open, the last one is assumed, as for open slots.
    if (sl.powerOn == kOpenBank) return bankCount_ - 1;
    // The power-on outer bank is taken as the last one, as powerOnState does.
    return resolve(sl.powerOn, outerCount() - 1);
}

bool BankLayout::vectorsBankCertain() const {
    const BankMode &m = row_->modes[0];
    // Certain only with a known power-on bank and a single outer bank.
    return bankCount_ > 0 &&
           m.slotTable[static_cast<std::size_t>(m.slotCount - 1)].powerOn != kOpenBank &&
           outerCount() == 1;
}

std::int64_t BankLayout::fileOffset(std::int32_t bank, std::int32_t addr) const {
    const int s = slotAt(addr);
    // slotAt gives -1 outside $8000-$FFFF, and canSit rejects that, so such addresses give -1.
    if (!canSit(bank, s)) return -1;
    const std::int64_t bankStart = std::int64_t{bank} * bankSize();
    std::int64_t inBank = addr - slot(s).start;
    // bankStart is always below prgBytes_ here, because canSit checked bank < bankCount_, so
    // bankLength is positive.
    const std::int64_t bankLength = std::min<std::int64_t>(bankSize(), prgBytes_ - bankStart);
    // Example: an 8 KB PRG in a 16 KB window at $C000 has bankLength 8192, so $E000 maps to 0x2000
    // % 8192 = 0, its first byte.
    inBank %= bankLength; // a short last bank repeats through its window
    const std::int64_t off = prgOffset_ + bankStart + inBank;
    return off < fileSize_ ? off : -1;
}

BankState BankLayout::powerOnState() const {
    BankState st;
    st.mode = mode_;
    // Starts in the last outer bank, the same guess vectorsBank makes.
    st.outer = outerCount() - 1;
    for (int s = 0; s < slotCount(); ++s) {
        const BankSlot &sl = slot(s);
        const BankRef ref = sl.fixed != kSwitchable ? sl.fixed : sl.powerOn;
        // A slot the hardware leaves open is stored as -1, not known.
        st.bank[static_cast<std::size_t>(s)] = ref == kOpenBank ? -1 : resolve(ref, st.outer);
    }
    return st;
}

bool BankLayout::select(BankState &st, int s, std::int32_t bank) const {
    if (st.mode != mode_ || s < 0 || s >= slotCount() || bank < 0 || bank >= bankCount_)
        return false;
    const BankSlot &target = slot(s);
    if (target.fixed != kSwitchable) return false;
    const std::int32_t per = row_->outerBanks;
    const std::int32_t outer = per > 0 ? bank / per : 0;
    // One select fills the slot, or both halves of its pair with an aligned pair of banks.
    int partner = -1;
    std::int32_t mine = bank, theirs = -1;
    if (target.pairHalf != 0) {
        partner = target.pairHalf == 1 ? s + 1 : s - 1;
        // With an odd bank count the last bank has no partner: selecting bank 4 of 5 gives even 4
        // and odd 4, shown in both halves.
        const std::int32_t even = bank & ~1;
        const std::int32_t odd = even + 1 < bankCount_ ? even + 1 : even;
        mine = target.pairHalf == 1 ? even : odd;
        theirs = target.pairHalf == 1 ? odd : even;
    }
    for (int t = 0; t < slotCount(); ++t) {
        std::int32_t &cur = st.bank[static_cast<std::size_t>(t)];
        const BankSlot &sl = slot(t);
        if (t == s) {
            cur = mine;
        } else if (t == partner) {
            cur = theirs;
        } else if (sl.fixed != kSwitchable) {
            cur = resolve(sl.fixed, outer);
        } else if (cur >= 0 && per > 0) {
            // The outer bank moves every slot; the inner number stays.
            const std::int32_t moved = outer * per + cur % per;
            // Example: 16 banks per outer bank, outer 1, current bank 3 becomes 19; if that bank
            // cannot sit in the slot, it becomes -1.
            cur = canSit(moved, t) ? moved : -1;
        }
    }
    st.outer = outer;
    return true;
}

int BankLayout::bankDigits() const {
    int digits = 2;
    // Two digits up to 256 banks; 300 banks give top 299, which is at least 256, so three digits
    // are used.
    for (std::int64_t top = bankCount_ - 1; top >= (std::int64_t{1} << (4 * digits));)
        ++digits;
    return digits;
}

std::string BankLayout::bankAddress(std::int32_t bank, std::int32_t addr) const {
    // Only the low 16 bits of the address are printed.
    const std::string a = retHexLong(addr & 0xFFFF, 4);
    if (isOnlyBankAt(bank, addr)) return a;
    return retHexLong(bank, bankDigits()) + ":" + a;
}

std::string BankLayout::labelName(const std::string &prefix, std::int32_t bank,
                                  std::int32_t addr) const {
    const std::string a = retHexLong(addr & 0xFFFF, 4);
    if (isOnlyBankAt(bank, addr)) return prefix + a;
    return prefix + retHexLong(bank, bankDigits()) + "_" + a;
}

std::string BankLayout::statusLine() const {
    std::string line = "Bank layout: mapper " + std::to_string(mapper_);
    if (isFallback())
        line += " is not in the bank table; read as";
    else
        line += " (" + std::string(row_->name) + "),";
    line += " " + std::to_string(bankCount_) + (bankCount_ == 1 ? " bank" : " banks") + " of " +
            std::to_string(bankSize() / 1024) + " KB";
    for (int s = 0; s < slotCount(); ++s) {
        line += s == 0 ? "; $" : ", $";
        line += retHexLong(slot(s).start, 4);
        line += slot(s).fixed == kSwitchable ? " switchable" : " fixed";
    }
    return line + ".";
}

} // namespace orvane

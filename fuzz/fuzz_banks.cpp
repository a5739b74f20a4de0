// The bank layouts over any 16-byte header and file size: every query answers inside the
// PRG, the file and its own tables, and the answers agree with one another.
#include "core/BankLayout.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <memory>
#include <vector>

using orvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    std::uint8_t header[16];
    for (std::uint8_t &b : header)
        b = in.byte();
    std::int64_t fileSize = 0;
    for (int k = 0; k < 5; ++k) // up to 1 TB
        fileSize = fileSize << 8 | in.byte();
    orvane::BankLayout l = orvane::BankLayout::fromHeader(header, fileSize);
    l.setMode(in.byte() % 4);
    check(l.mode() >= 0 && l.mode() < l.modeCount() && l.slotCount() >= 1);
    check(l.bankCount() >= 0 && l.prgBytes() >= 0);
    check(std::int64_t{l.bankCount()} * l.bankSize() >= l.prgBytes());
    check(std::int64_t{l.bankCount() - 1} * l.bankSize() < std::max<std::int64_t>(l.prgBytes(), 1));

    // A real file backs the offsets when it is small enough, so a stray one is caught. Left
    // unfilled: clearing up to 1 MB on every run would slow the fuzzer down.
    const bool backed = fileSize <= (1 << 20);
    std::unique_ptr<std::uint8_t[]> file(
        backed ? new std::uint8_t[static_cast<std::size_t>(fileSize)] : nullptr);
    unsigned sum = 0;
    auto offsetOk = [&](std::int32_t bank, std::int32_t addr) {
        const std::int64_t off = l.fileOffset(bank, addr);
        if (off < 0) return off == -1;
        if (backed) sum += file[static_cast<std::size_t>(off)];
        return off >= l.prgFileOffset() && off < fileSize &&
               off < l.prgFileOffset() + l.prgBytes() && l.canSit(bank, l.slotAt(addr));
    };

    const std::int32_t vectors = l.vectorsBank();
    check(l.bankCount() == 0 ? vectors == -1 : vectors >= 0 && vectors < l.bankCount());
    if (vectors >= 0) {
        l.setMode(0);
        check(l.canSit(vectors, l.slotAt(0xFFFA)) && offsetOk(vectors, 0xFFFA));
        l.setMode(header[15] % 4);
    }
    for (int s = 0; s < l.slotCount(); ++s)
        check(l.slotAt(l.slotWindow(s).start) == s && l.slotAt(l.slotWindow(s).end) == s);

    orvane::BankState st = l.powerOnState();
    // A few dozen queries per input: banksAt walks every bank, and inputs run long.
    for (int q = 0; q < 48 && in.restSize() > 0; ++q) {
        const std::int32_t bank = (in.byte() << 8 | in.byte()) - 8;
        const std::int32_t addr = (in.byte() << 8 | in.byte()) + (in.flag() ? 0x8000 : 0);
        check(offsetOk(bank, addr));
        const int slot = l.slotAt(addr);
        const bool sits = l.canSit(bank, slot);
        // banksAt lists up to every bank: on a game of thousands, ask it only twice.
        if (l.bankCount() <= 512 || q < 2) {
            const std::vector<std::int32_t> there = l.banksAt(addr);
            for (std::int32_t b : there)
                check(b >= 0 && b < l.bankCount() && l.canSit(b, slot) && offsetOk(b, addr));
            check(sits == std::binary_search(there.begin(), there.end(), bank));
            check(!l.isOnlyBankAt(bank, addr) || (there.size() == 1 && there[0] == bank));
        }
        for (const orvane::BankWindow &w : l.windowsOf(bank))
            check(w.start >= 0x8000 && w.end <= 0xFFFF && w.start < w.end &&
                  l.canSit(bank, l.slotAt(w.start)));
        const orvane::BankWindow home = l.homeWindow(bank);
        check(home.start >= 0x8000 && home.end <= 0xFFFF);
        check(!l.labelName("L", bank, addr).empty() && !l.bankAddress(bank, addr).empty());

        const orvane::BankState before = st;
        const bool moved = l.select(st, in.byte() % 6 - 1, bank);
        check(moved || (st.bank == before.bank && st.outer == before.outer));
        for (int s = 0; s < l.slotCount(); ++s) {
            const std::int32_t b = st.bank[static_cast<std::size_t>(s)];
            check(b == -1 || l.canSit(b, s));
        }
    }
    check(!l.statusLine().empty());
    (void)sum;
    return 0;
}

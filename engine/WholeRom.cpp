// Whole-ROM mode: loading every bank. The analysis of each bank's bytes is still to come; for
// now every byte is data, which the banked export can already rebuild byte for byte.
#include "engine/WholeRom.h"

#include "core/FileIo.h"
#include "engine/Steps.h"

#include <algorithm>

namespace orvane {

std::int32_t WholeRomAnalysis::targetBank(std::int32_t from, std::int32_t addr) const {
    if (addr < 0x8000 || addr > 0xFFFF) return -1;
    if (from >= 0 && static_cast<std::size_t>(from) < banks.size() && banks[from].holds(addr))
        return from;
    std::int32_t found = -1;
    for (const BankAnalysis &b : banks) {
        if (!b.holds(addr)) continue;
        if (layout.isOnlyBankAt(b.bank, addr)) return b.bank;
        if (b.label[b.at(addr)] == 0) continue;
        if (found >= 0) return -1;
        found = b.bank;
    }
    return found;
}

int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out) {
    (void)eng;
    out = WholeRomAnalysis{};
    if (!readFile(ws.txtInPathAndFln, out.file) || out.file.size() < 16) {
        ws.updateStatus(".Nes file too small. No actions taken.");
        return 1;
    }
    out.layout = BankLayout::fromHeader(out.file.data(), static_cast<std::int64_t>(out.file.size()));
    const BankLayout &l = out.layout;
    if (l.bankCount() == 0 || !l.prgInFile()) {
        ws.updateStatus(".Nes file too small. No actions taken.");
        return 1;
    }
    ws.updateStatus(l.statusLine());
    for (std::int32_t b = 0; b < l.bankCount(); ++b) {
        BankAnalysis a;
        a.bank = b;
        a.window = l.homeWindow(b);
        a.fileOffset = l.prgFileOffset() + static_cast<std::int64_t>(b) * l.bankSize();
        // A short last bank holds only what the file has of it.
        const std::int64_t left = l.prgBytes() - static_cast<std::int64_t>(b) * l.bankSize();
        const std::int32_t n = static_cast<std::int32_t>(
            std::min<std::int64_t>(a.window.end - a.window.start + 1, left));
        a.bytes.resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int64_t off = l.fileOffset(b, a.window.start + k);
            a.bytes[static_cast<std::size_t>(k)] = off >= 0 ? out.file[static_cast<std::size_t>(off)] : 0;
        }
        a.code.assign(a.bytes.size(), 1);
        a.label.assign(a.bytes.size(), 0);
        out.banks.push_back(std::move(a));
    }
    return 0;
}

} // namespace orvane

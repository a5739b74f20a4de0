// The whole-ROM analysis and the banked listing of any header and bytes: every mapper of the
// bank table and some that are not in it, any PRG size up to 512 KB (NES 2.0 sizes too),
// trainers, files shorter than their header says, settings drawn from the input. Checks that
// every bank's maps cover its bytes with legal values, that targetBank names only a bank that
// holds the address, and that the listing exists exactly when the job says it completed.
#include "core/SettingsTable.h"
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "engine/WholeRom.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using orvane::fuzz::check;

namespace {

constexpr int kMappers[] = {0, 1, 2, 3, 4, 7, 11, 30, 34, 66, 71, 5, 255};

void checkAnalysis(const orvane::WholeRomAnalysis &rom) {
    const orvane::BankLayout &l = rom.layout;
    check(static_cast<std::int32_t>(rom.banks.size()) == l.bankCount());
    for (const orvane::BankAnalysis &b : rom.banks) {
        check(b.start() >= 0x8000 && b.end() <= 0x10000);
        check(b.bytes.size() <= static_cast<std::size_t>(l.bankSize()));
        check(b.model.base() == b.start() && b.model.size() == b.bytes.size());
        long long listed = 0;
        using orvane::ByteRole;
        for (std::size_t k = 0; k < b.bytes.size(); ++k) {
            const ByteRole c = b.roleAt(k);
            check(c == ByteRole::Data || c == ByteRole::Start || c == ByteRole::Operand);
            // an operand follows its opcode
            check(c != ByteRole::Operand || (k > 0 && b.roleAt(k - 1) != ByteRole::Data));
            check(b.labelAt(k) <= orvane::LabelKind::Jump);
            listed += c != ByteRole::Data;
        }
        check(listed == b.instructionBytes);
        for (std::int32_t e : b.entries)
            check(b.holds(e));
        for (std::int32_t a : {0x8000, 0xA000, 0xC000, 0xE000, 0xFFFF}) {
            const std::int32_t t = rom.targetBank(b.bank, a);
            check(t == -1 ||
                  (t >= 0 && t < l.bankCount() && rom.banks[static_cast<std::size_t>(t)].holds(a)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    ws.options.RunTrace = in.flag() ? 0 : 1;
    ws.options.UseLabels = in.flag() ? 0 : 1;
    ws.options.BranchToLabels = in.byte() & 1;
    ws.options.GroupDB = in.byte() & 1;
    ws.options.IncludeOpVal = in.byte() & 1;
    ws.options.StopTraceOnInvalidOp = in.byte() & 1;
    ws.options.valLinearOnTraceFail = in.byte() & 1;
    ws.options.SEDasInvalid = in.byte() & 1;
    ws.options.ByteAfterStackTrickJSRInv = in.byte() & 1;
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();
    ws.options.asmFileName = "banked";
    ws.options.asmFileExt = "txt";

    const std::uint8_t shape = in.byte();
    std::vector<std::uint8_t> file;
    if (shape & 0x80) {
        file.assign(in.rest(), in.rest() + in.restSize()); // a raw file, its own header
    } else {
        const int mapper = kMappers[shape % (sizeof kMappers / sizeof kMappers[0])];
        const int pages = 1 + (in.byte() % 32);
        std::uint8_t h[16] = {'N',
                              'E',
                              'S',
                              0x1A,
                              static_cast<std::uint8_t>(pages),
                              0,
                              static_cast<std::uint8_t>((mapper & 15) << 4 | (in.byte() & 4)),
                              static_cast<std::uint8_t>(mapper & 0xF0)};
        if (in.flag()) { // NES 2.0: the PRG size in 8 KB steps would need byte 9; keep byte 4
            h[7] |= 0x08;
            h[9] = in.byte() & 0x01;
        }
        const std::size_t prg = static_cast<std::size_t>(pages) * 16384;
        const std::size_t trainer = (h[6] & 4) ? 512 : 0;
        // Now and then the file is cut short of what the header states.
        const std::size_t cut = in.flag() ? in.byte() * 2048u : 0;
        file.assign(h, h + 16);
        file.resize(16 + trainer + prg - std::min(cut, prg), 0);
        // The input's bytes repeat over every bank, the vectors of the last one from the input.
        const std::size_t n = in.restSize();
        for (std::size_t i = 16 + trainer; n > 0 && i < file.size(); ++i)
            file[i] = in.rest()[(i - 16 - trainer) % n];
    }
    ws.txtInPathAndFln = fuzz::writeScratch("banked.nes", file.data(), file.size());

    auto eng = std::make_unique<Engine>();
    {
        WholeRomAnalysis rom;
        if (analyseWholeRom(ws, *eng, rom) == 0) checkAnalysis(rom);
    }
    const std::string listing = fuzz::scratchDir() + "banked.txt";
    std::remove(listing.c_str());
    const int result = GoClickDisassembleAllBanks(ws, *eng);
    std::FILE *f = std::fopen(listing.c_str(), "rb");
    if (f) std::fclose(f);
    check((result == 0) == (f != nullptr));
    return 0;
}

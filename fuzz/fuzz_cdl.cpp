// The code/data log reader over arbitrary log contents, cut or padded to the sizes each form
// must have so the decoding itself is reached, and as they come.
#include "annotations/CodeDataLog.h"
#include "core/StatusLog.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

using orvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    orvane::RomShape rom;
    rom.prgSize = ((pick & 3) + 1) * 16384 / (pick & 4 ? 16 : 1); // small shapes reach edges too
    rom.chrSize = ((pick >> 3) & 3) * 8192 / (pick & 4 ? 16 : 1);
    rom.prgCrc32 = 0x12345678;
    std::vector<std::uint8_t> log(in.rest(), in.rest() + in.restSize());
    const std::size_t all = static_cast<std::size_t>(rom.prgSize + rom.chrSize);
    switch (pick >> 5) {
    case 0:
        log.resize(all);
        break;
    case 1:
        log.resize(static_cast<std::size_t>(rom.prgSize));
        break;
    case 2:
    case 3: {
        log.resize(all + 9);
        std::memmove(log.data() + 9, log.data(), all);
        std::memcpy(log.data(), "CDLv2\x78\x56\x34\x12", 9);
        if (pick >> 5 == 3) log[5] ^= 1; // another game's
        break;
    }
    default:
        break;
    }

    orvane::CodeDataLog out;
    out.prg = {0xAA};
    orvane::StatusLog status;
    if (orvane::parseCodeDataLog(log, rom, out, status) == 1) {
        check(out.prg == std::vector<std::uint8_t>{0xAA} && out.chr.empty());
        check(status.posted() == 1);
        return 0;
    }
    check(out.prg.size() == static_cast<std::size_t>(rom.prgSize));
    check(out.chr.empty() || out.chr.size() == static_cast<std::size_t>(rom.chrSize));
    check(out.bankWindows.size() == (out.prg.size() + 8191) / 8192);
    for (std::int32_t i = -1; i <= rom.prgSize; ++i) {
        const std::int32_t cpu = out.cpuAddress(i);
        check(cpu == -1 || (cpu >= 0x8000 && cpu <= 0xFFFF && (cpu & 0x1FFF) == (i & 0x1FFF)));
        if (i >= 0 && i < rom.prgSize) {
            const std::uint8_t a = out.prg[static_cast<std::size_t>(i)];
            // Every finer mark says what kind of byte it is.
            if (a & (orvane::cdl::kCodeStart | orvane::cdl::kIndirectCode))
                check(a & orvane::cdl::kCode);
            if (a & (orvane::cdl::kIndirectData | orvane::cdl::kPcm)) check(a & orvane::cdl::kData);
        }
    }
    return 0;
}

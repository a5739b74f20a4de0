// In-process speed of the whole-ROM mode on a 512 KB game (32 banks of 16 KB, UxROM): the
// analysis of every bank alone, and the whole `disassemble --all-banks` job with its listing.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "engine/WholeRom.h"
#include "tests/support/RomBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using orvane::test::RomBuilder;

// Makes one temporary directory per process on the first call: mkdtemp replaces the X's in the
// writable string, and a failure aborts the run. The trailing slash lets callers append a file
// name.
const std::string &folder() {
    static const std::string dir = [] {
        std::string t =
            (std::filesystem::temp_directory_path() / "orvane-wholerom-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t + "/";
    }();
    return dir;
}

// Every bank: routines of loads, stores, a loop and a call to the next routine, with a data
// table after every fourth; the fixed bank calls $8000 and a routine further into the window.
std::string banked512k() {
    constexpr int kBanks = 32;
    RomBuilder b(kBanks, 0);
    b.mapper(2);
    for (int bank = 0; bank < kBanks; ++bank) {
        // Bank 31, the last, is the fixed one at $C000, so its call targets are built for that
        // window; every other bank is built for $8000.
        const std::uint32_t window = bank == kBanks - 1 ? 0xC000 : 0x8000;
        const std::size_t off = static_cast<std::size_t>(bank) * 0x4000;
        // 32-byte routines stop before offset 0x3FF0: the last starts at 0x3FC0 and ends at
        // 0x3FE0, leaving the bank's tail, where bank 31 keeps its vectors.
        for (std::uint32_t a = 0; a + 32 < 0x3FF0; a += 32) {
            const std::uint32_t next = window + a + 32;
            // 6502 bytes: LDA #$00, STA $2000, LDX #$08, then DEX and BNE back to it, JSR to the
            // next routine, two NOPs and RTS, 16 bytes in all.
            std::vector<std::uint8_t> r = {0xA9,
                                           0x00,
                                           0x8D,
                                           0x00,
                                           0x20,
                                           0xA2,
                                           0x08,
                                           0xCA,
                                           0xD0,
                                           0xFD,
                                           0x20,
                                           static_cast<std::uint8_t>(next & 0xFF),
                                           static_cast<std::uint8_t>(next >> 8),
                                           0xEA,
                                           0xEA,
                                           0x60};
            // Pads each routine to 32 bytes: every fourth gets 16 data bytes k*37+bank (kept to 8
            // bits), the rest NOPs with an RTS in the last byte.
            for (int k = 0; k < 16; ++k)
                r.push_back((a / 32) % 4 == 3 ? static_cast<std::uint8_t>(k * 37 + bank) : 0xEA);
            if ((a / 32) % 4 != 3) r[31] = 0x60;
            b.prg(off + a, r);
        }
    }
    // Written after the loop, so it replaces bank 31's first routine: SEI, JSR $8000, JSR $9000 (a
    // code routine, since 0x1000/32 = 128 is not 3 mod 4), then a JMP to itself at $C007.
    b.at(0xC000, {0x78, 0x20, 0x00, 0x80, 0x20, 0x00, 0x90, 0x4C, 0x07, 0xC0});
    b.vectors(0xC000, 0xC001, 0xC000);
    return b.write(folder() + "banked512k.nes");
}

void prepare(orvane::Workspace &ws, const std::string &path) {
    ws.txtInPathAndFln = path;
    ws.options.outPathText = ws.txtOutPath = folder();
    ws.options.AllBanks = 1;
}

void BM_AnalyseWholeRom512k(benchmark::State &state) {
    const std::string path = banked512k();
    auto engine = std::make_unique<orvane::Engine>();
    // The ROM file and the Engine are made once outside the timed loop; each iteration gets a
    // fresh Workspace, so no state carries between runs.
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        orvane::WholeRomAnalysis rom;
        // A nonzero result marks the benchmark as failed instead of timing a refused run.
        if (orvane::analyseWholeRom(ws, *engine, rom) != 0) state.SkipWithError("refused");
    }
}

void BM_DisassembleAllBanks512k(benchmark::State &state) {
    const std::string path = banked512k();
    auto engine = std::make_unique<orvane::Engine>();
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        if (orvane::GoClickDisassembleAllBanks(ws, *engine) != 0) state.SkipWithError("refused");
    }
}

BENCHMARK(BM_AnalyseWholeRom512k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisassembleAllBanks512k)->Unit(benchmark::kMillisecond);

} // namespace

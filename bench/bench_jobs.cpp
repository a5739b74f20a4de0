// In-process speed of the jobs: disassembly of a one- and a two-page game with the default
// settings and with every layout option on, extraction and insertion of one CHR page, and
// the export of a two-page game with and without its verification.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "export/Export.h"
#include "export/Verify.h"
#include "graphics/Graphics.h"
#include "tests/support/RomBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using orvane::test::RomBuilder;

// A scratch folder for the games and outputs of this process.
const std::string &scratch() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t + "/";
    }();
    return dir;
}

// Code-like bytes: a routine of loads, stores, branches and calls repeated over the page.
RomBuilder game(int pages) {
    RomBuilder b(pages, 1);
    const std::uint32_t base = pages == 1 ? 0xC000 : 0x8000;
    const std::uint32_t end = 0xFFF0;
    for (std::uint32_t a = base; a + 16 < end; a += 16) {
        const std::uint8_t lo = static_cast<std::uint8_t>((a + 16) & 0xFF);
        const std::uint8_t hi = static_cast<std::uint8_t>((a + 16) >> 8);
        b.at(a, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0xA2, 0x08, 0xCA, 0xD0, 0xFD, 0x20, lo, hi, 0xEA,
                 0xEA, 0x60});
    }
    for (int i = 0; i < 8192; ++i)
        b.chr(0, static_cast<std::size_t>(i), {static_cast<std::uint8_t>(i * 7)});
    return b.vectors(static_cast<std::uint16_t>(base), static_cast<std::uint16_t>(base),
                     static_cast<std::uint16_t>(base));
}

void prepare(orvane::Workspace &ws, const std::string &gamePath) {
    ws.txtInPathAndFln = gamePath;
    ws.options.outPathText = scratch();
    ws.txtOutPath = scratch();
}

void everyOptionOn(orvane::Options &o) {
    o.IncludeOpVal = 1;
    o.DataWithOp = 1;
    o.valSeperateLines = 1;
    o.valRepJMPtoSelf = 1;
    o.valAssumeSimpleEditor = 1;
    o.valTabSpaceCode = 1;
    o.AsterixBeforeLabels = 1;
    o.labelAsterix = "*";
    o.addrLen = 8;
    o.HeaderAsDB = 0;
}

void disassembleFile(benchmark::State &state, const std::string &path, bool allOptions,
                     int reachabilityFirst = 0) {
    auto engine = std::make_unique<orvane::Engine>();
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        if (allOptions) everyOptionOn(ws.options);
        ws.options.ReachabilityFirst = reachabilityFirst;
        if (orvane::GoClickDisassemble(ws, *engine) != 0)
            state.SkipWithError("disassembly refused");
    }
}

void disassemble(benchmark::State &state, int pages, bool allOptions, int reachabilityFirst = 0) {
    const std::string path = game(pages).write(scratch() + "game" + std::to_string(pages) + ".nes");
    disassembleFile(state, path, allOptions, reachabilityFirst);
}

void BM_Disassemble16k(benchmark::State &s) {
    disassemble(s, 1, false);
}
void BM_Disassemble32k(benchmark::State &s) {
    disassemble(s, 2, false);
}
void BM_Disassemble16kAllOptions(benchmark::State &s) {
    disassemble(s, 1, true);
}
void BM_Disassemble32kAllOptions(benchmark::State &s) {
    disassemble(s, 2, true);
}
// The stronger analysis ("Keep Reachable Code") on the same game, to set against the default.
void BM_Disassemble32kStronger(benchmark::State &s) {
    disassemble(s, 2, false, 1);
}
// A game of the caller's, ORVANE_BENCH_GAME=path: the default rules and the stronger analysis.
void BM_DisassembleGame(benchmark::State &s) {
    disassembleFile(s, std::getenv("ORVANE_BENCH_GAME"), false, 0);
}
void BM_DisassembleGameStronger(benchmark::State &s) {
    disassembleFile(s, std::getenv("ORVANE_BENCH_GAME"), false, 1);
}

// One page written as a bitmap or as a PNG.
void extractOnePage(benchmark::State &state, orvane::ImageFormat format) {
    const std::string path = game(2).write(scratch() + "extract.nes");
    orvane::GraphicsStore gs;
    gs.choice.format = format;
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        ws.options.bmpMaxPagesIndex = 1;
        if (orvane::GoClickExtract(ws, gs) != 0) state.SkipWithError("extraction refused");
    }
}

// One page read back from a bitmap (by index) or a PNG (by colour value) and inserted.
void insertOnePage(benchmark::State &state, orvane::ImageFormat format) {
    const std::string path = game(2).write(scratch() + "insert.nes");
    orvane::GraphicsStore gs;
    gs.choice.format = format;
    {
        orvane::Workspace ws;
        prepare(ws, path);
        ws.options.bmpFileName = "page";
        if (orvane::GoClickExtract(ws, gs) != 0) std::abort();
    }
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        ws.txtInBmpPathAndFln =
            scratch() + (format == orvane::ImageFormat::Png ? "page_00.png" : "page_00.bmp");
        if (orvane::GoClickInsert(ws, gs) != 0) state.SkipWithError("insertion refused");
    }
}

// Export of a 32 KB game: the source folder alone, ca65 and ld65 alone on that folder, and
// both as `export --verify` runs them. The tools are child processes, so wall time is measured.
orvane::ExportRequest exportRequest(bool verify) {
    orvane::ExportRequest req;
    req.outDir = scratch() + "export_src/";
    req.name = "game";
    req.verify = verify;
    return req;
}

void exportGame(benchmark::State &state, bool verify) {
    const std::string path = game(2).write(scratch() + "export.nes");
    auto engine = std::make_unique<orvane::Engine>();
    for (auto _ : state) {
        orvane::Workspace ws;
        prepare(ws, path);
        if (orvane::GoClickExport(ws, *engine, exportRequest(verify)) != 0)
            state.SkipWithError("export refused or not verified");
    }
}

void BM_Export32k(benchmark::State &s) {
    exportGame(s, false);
}
void BM_Export32kVerify(benchmark::State &s) {
    exportGame(s, true);
}

void BM_Verify32kCa65Ld65Only(benchmark::State &state) {
    const std::string path = game(2).write(scratch() + "export.nes");
    {
        orvane::Workspace ws;
        prepare(ws, path);
        auto engine = std::make_unique<orvane::Engine>();
        if (orvane::GoClickExport(ws, *engine, exportRequest(false)) != 0) std::abort();
    }
    const std::vector<std::uint8_t> bytes = game(2).bytes();
    const std::string ca65 = orvane::findTool("ca65"), ld65 = orvane::findTool("ld65");
    for (auto _ : state) {
        const auto check =
            orvane::buildAndCompare(exportRequest(true).outDir, "game", bytes, ca65, ld65);
        if (check.outcome != orvane::BuildCheck::Outcome::Identical)
            state.SkipWithError("rebuild differs");
    }
}

void BM_ExtractOnePage(benchmark::State &s) {
    extractOnePage(s, orvane::ImageFormat::Bmp);
}
void BM_ExtractOnePagePng(benchmark::State &s) {
    extractOnePage(s, orvane::ImageFormat::Png);
}
void BM_InsertOnePage(benchmark::State &s) {
    insertOnePage(s, orvane::ImageFormat::Bmp);
}
void BM_InsertOnePagePng(benchmark::State &s) {
    insertOnePage(s, orvane::ImageFormat::Png);
}

BENCHMARK(BM_Disassemble16k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disassemble32k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disassemble16kAllOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disassemble32kAllOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disassemble32kStronger)->Unit(benchmark::kMillisecond);
const bool kGameBenchmarks = [] {
    if (!std::getenv("ORVANE_BENCH_GAME")) return false;
    benchmark::RegisterBenchmark("BM_DisassembleGame", BM_DisassembleGame)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DisassembleGameStronger", BM_DisassembleGameStronger)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
BENCHMARK(BM_ExtractOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractOnePagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export32k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Verify32kCa65Ld65Only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export32kVerify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertOnePagePng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Edit-to-repaint time of the disassembly window: one edit (a line marked as data, then that
// edit undone) saved into the project file, the game analysed again, the table rebuilt and its
// visible rows painted. On the 32 KB demo game, whose window is analysed whole, and on a
// 512 KB banked game (64 banks of 8 KB, MMC3), where only the bank edited is analysed again;
// and the time to open that game.
#include "engine/ViewAnalysis.h"
#include "tests/support/BankedGame.h"
#include "ui/DisassemblyWindow.h"

#include <QApplication>
#include <QTableView>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace orvane;
using orvane::ui::DisassemblyWindow;
using orvane::ui::ViewPlace;

std::string scratch() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "orvane-disasm-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t + "/";
    }();
    return dir;
}

// A copy of the game in the scratch folder, so its project file goes there too.
std::string copyGame(const std::string &from, const std::string &name) {
    const std::string to = scratch() + name;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

// A window on the game with no project file from an earlier run, shown and painted once; null
// when it refuses the game.
std::unique_ptr<DisassemblyWindow> shownWindow(const std::string &game, bool allBanks) {
    std::filesystem::remove(game.substr(0, game.size() - 4) + ".orvane");
    auto w = std::make_unique<DisassemblyWindow>(Options{}, game, FactSources{}, allBanks,
                                                 std::string(), nullptr);
    if (!w->loaded()) return nullptr;
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    return w;
}

void editToRepaint(benchmark::State &state, const std::string &game, bool allBanks) {
    if (game.empty()) {
        state.SkipWithError("no game (the 512 KB one is built with ca65 and ld65)");
        return;
    }
    const std::unique_ptr<DisassemblyWindow> shown = shownWindow(game, allBanks);
    if (!shown) {
        state.SkipWithError("the window refused the game");
        return;
    }
    DisassemblyWindow &w = *shown;
    auto *table = w.findChild<QTableView *>("tblListing");
    const ViewPlace at = w.currentPlace();
    for (auto _ : state) {
        w.navigateTo(at, false);
        if (w.undoStack()->canUndo())
            w.undoStack()->undo();
        else
            w.markSelection(RangeType::Data);
        table->viewport()->repaint();
    }
    state.counters["rows"] = w.model().rowCount();
    state.counters["banks"] = static_cast<double>(w.analysis().banks.size());
}

void BM_EditToRepaint32K(benchmark::State &state) {
    static const std::string game =
        copyGame(std::string(ORVANE_SOURCE_DIR) + "/demo/demo.nes", "demo.nes");
    editToRepaint(state, game, false);
}
BENCHMARK(BM_EditToRepaint32K)->Unit(benchmark::kMillisecond);

const std::string &game512k() {
    static const std::string game = [] {
        if (!orvane::test::haveCc65()) return std::string();
        orvane::test::BankedGamePlan plan;
        plan.mapper = 4;
        plan.banks = 64;
        plan.name = "mmc3_512k";
        const std::string error = orvane::test::makeBankedGame(plan, scratch());
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        return error.empty() ? scratch() + "mmc3_512k.nes" : std::string();
    }();
    return game;
}

void BM_EditToRepaint512K(benchmark::State &state) {
    editToRepaint(state, game512k(), true);
}
BENCHMARK(BM_EditToRepaint512K)->Unit(benchmark::kMillisecond);

// Opening the 512 KB game: the window built, the game analysed whole and the table painted.
void BM_Open512K(benchmark::State &state) {
    const std::string game = game512k();
    if (game.empty()) {
        state.SkipWithError("no game (it is built with ca65 and ld65)");
        return;
    }
    for (auto _ : state) {
        const std::unique_ptr<DisassemblyWindow> w = shownWindow(game, true);
        if (!w) {
            state.SkipWithError("the window refused the game");
            return;
        }
        w->findChild<QTableView *>("tblListing")->viewport()->repaint();
    }
}
BENCHMARK(BM_Open512K)->Unit(benchmark::kMillisecond);

// For comparison: the whole 512 KB game analysed again, as an edit would cost without the
// analysis of one bank alone.
void BM_AnalyseWhole512K(benchmark::State &state) {
    if (game512k().empty()) {
        state.SkipWithError("no game (it is built with ca65 and ld65)");
        return;
    }
    Workspace ws;
    ws.txtInPathAndFln = game512k();
    auto eng = std::make_unique<Engine>();
    ViewAnalysis view;
    for (auto _ : state)
        benchmark::DoNotOptimize(analyseForView(ws, *eng, true, view));
}
BENCHMARK(BM_AnalyseWhole512K)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch());
    return 0;
}

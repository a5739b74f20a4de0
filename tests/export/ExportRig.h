// An export of a ROM-builder game into a fresh folder, and an independent rebuild of it with
// the folder's own Makefile.
#pragma once

#include "export/Export.h"
#include "export/Verify.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/RunMake.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace orvane::test {

struct ExportRig {
    TempDir tmp;
    Workspace ws;
    std::unique_ptr<Engine> eng = std::make_unique<Engine>();
    ExportRequest req;
    ExportResult res;
    std::string game;

    ExportRig() {
        req.outDir = tmp.path("game_src/");
        req.name = "game";
    }
    /// Writes the game, exports it; returns the job's result code.
    int run(const RomBuilder &b) {
        game = b.write(tmp.path("game.nes"));
        ws.txtInPathAndFln = game;
        return GoClickExport(ws, *eng, req, &res);
    }
    std::string source() const { return readText(req.outDir + "game.s"); }
    std::string file(const std::string &name) const { return readText(req.outDir + name); }
};

/// True when ca65, ld65 and make are installed.
inline bool haveBuildTools() {
    return !findTool("ca65").empty() && !findTool("ld65").empty() && !findTool("make").empty();
}

/// Builds the folder with its Makefile and returns build/<name>.nes (empty when the build
/// failed).
inline std::vector<std::uint8_t> makeBuild(const std::string &dir, const std::string &name) {
    const std::string cmd = "make -s -C '" + dir + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return readAll(dir + "build/" + name + ".nes");
}

/// Runs make in the folder with these arguments (none: the default target, as a user would),
/// without a shell and with its output dropped; true when it succeeded.
inline bool runMake(const std::string &dir, std::vector<std::string> args = {}) {
    return runMakeTo(dir, std::move(args), "/dev/null") == 0;
}

} // namespace orvane::test

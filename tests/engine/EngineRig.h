// A workspace, a heap-allocated engine and a temporary folder for engine tests.
#pragma once

#include "core/Workspace.h"
#include "engine/Engine.h"
#include "engine/Steps.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

struct EngineRig {
    TempDir tmp;
    Workspace ws;
    std::unique_ptr<Engine> engPtr = std::make_unique<Engine>();
    Engine &eng = *engPtr;

    EngineRig() {
        ws.txtOutPath = ws.options.outPathText = tmp.dir();
        ws.options.asmFileName = "out";
        ws.options.asmFileExt = "txt";
    }

    /// Writes the game and loads it into RomImage, as the Go action does.
    void load(const RomBuilder &b) {
        ws.txtInPathAndFln = b.write(tmp.path("game.nes"));
        ASSERT_EQ(procLoadRom(ws), 0);
    }

    /// Runs the whole Go action on the game; returns its result.
    int run(const RomBuilder &b) {
        ws.txtInPathAndFln = b.write(tmp.path("game.nes"));
        return GoClickDisassemble(ws, eng);
    }

    std::string listingPath() const { return tmp.path("out.txt"); }
    std::string listing() const { return readText(listingPath()); }

    /// Status lines, oldest first.
    std::vector<std::string> status() const {
        std::vector<std::string> out;
        const long n = ws.status.posted() < 11 ? ws.status.posted() : 11;
        for (long i = n - 1; i >= 0; --i)
            out.push_back(ws.status.line(static_cast<int>(i)));
        return out;
    }
};

/// The Go action up to the line pass on the game (writing the file would clear the lines), with
/// the stronger analysis or the default rules; returns its result.
inline int analyseGame(EngineRig &r, const RomBuilder &game, bool reachFirst) {
    r.ws.options.ReachabilityFirst = reachFirst ? 1 : 0;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    r.load(game);
    return procProcess(r.ws, r.eng);
}

/// Splits a listing into its lines at CR LF (a bare LF is left inside a line).
inline std::vector<std::string> splitCrLf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return lines;
}

} // namespace orvane::test

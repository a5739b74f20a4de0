// A workspace whose input game is a ROM-builder image written into a fresh folder.
#pragma once

#include "core/Workspace.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <string>

namespace orvane::test {

struct GameFixture {
    TempDir tmp;
    Workspace ws;
    /// Writes the image as the input game and returns its path.
    std::string load(const RomBuilder &b) {
        ws.txtInPathAndFln = b.write(tmp.path("game.nes"));
        return ws.txtInPathAndFln;
    }
};

} // namespace orvane::test

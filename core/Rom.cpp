// Reading the header, loading the PRG and saving it back.
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/UndoJournal.h"
#include "core/Workspace.h"

namespace orvane {

namespace {
const char kTooSmall[] = ".Nes file too small. No actions taken.";
}

int procReadHeader(Workspace &ws, int showMessage) {
    Game &g = ws.game;
    const std::string &path = ws.txtInPathAndFln;
    const long long length = fileLength(path); // a missing file counts as empty
    std::vector<std::uint8_t> head;
    if (length < 16 || !readBytes(path, 0, 16, head) || head.size() < 16) {
        if (showMessage == 1) ws.updateStatus(kTooSmall);
        return 1;
    }
    g.takeHeader(head.data(), length);
    const long long prgStart = g.prgFileOffset();
    if (length < prgStart + static_cast<long long>(g.prgPages) * Game::kPrgPageSize) {
        if (showMessage == 1) ws.updateStatus(kTooSmall);
        return 1;
    }
    if (g.prgPages == 0) {
        // No program pages means no vector table: the vectors are 0 and are not read
        // from the header bytes, and NoIrqVector is left as the user had it.
        g.nmiVector = g.resetVector = g.irqVector = 0;
    } else {
        std::vector<std::uint8_t> vec;
        if (!readBytes(path, prgStart + g.prgEnd - 5, 6, vec) || vec.size() < 6) {
            if (showMessage == 1) ws.updateStatus(kTooSmall);
            return 1;
        }
        g.nmiVector = vec[0] + 256 * vec[1];
        g.resetVector = vec[2] + 256 * vec[3];
        g.irqVector = vec[4] + 256 * vec[5];
        if (g.irqVector == 0) ws.options.NoIrqVector = 1;
    }
    g.mapper = g.headerMapper();
    if (g.prgEnd > 32767) g.prgEnd = 32767;
    g.gameEnd = g.prgEnd - 6 + 0x8000;
    g.prgBase = (g.prgPages == 1 && g.resetVector >= 0xC000) ? 0xC000 : 0x8000;
    return 0;
}

int procLoadRom(Workspace &ws) {
    Game &g = ws.game;
    if (procReadHeader(ws, 0) == 1) {
        ws.updateStatus(kTooSmall);
        return 1;
    }
    if (g.prgPages == 0) {
        // Nothing to disassemble or edit; graphics and analysis still take such a file.
        ws.updateStatus(kTooSmall);
        return 1;
    }
    if (g.mapper != 0 && g.mapper != 2 && g.mapper != 3) {
        if (ws.options.AllowAttempt == 0) {
            ws.updateStatus("Unsupported mapper (" + dec(g.mapper) + "). No actions taken.");
            return 1;
        }
        ws.updateStatus("Warning: Unsupported mapper (" + dec(g.mapper) + ")");
    }
    if (g.prgPages > 8) {
        ws.updateStatus("Gamesize too large: " + dec(g.prgPages) + "pages. No actions taken.");
        return 1;
    }
    const std::size_t prgBytes = static_cast<std::size_t>(g.prgPages) * Game::kPrgPageSize;
    std::vector<std::uint8_t> prg;
    if (!readBytes(ws.txtInPathAndFln, g.prgFileOffset(), prgBytes, prg) ||
        prg.size() != prgBytes) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return 1;
    }
    for (std::size_t i = 0; i < prgBytes; ++i)
        g.setRom(0x8000 + static_cast<std::int32_t>(i), prg[i]);
    return 0;
}

int procSaveRom(Workspace &ws, const char *job) {
    const Game &g = ws.game;
    const std::string &path = ws.txtInPathAndFln;
    if (fileLength(path) <= 0) {
        // The game went away (or was emptied) while its bytes were being edited.
        ws.updateStatus("Attempt failed: NES game not found.");
        return 1;
    }
    if (g.prgPages <= 0) {
        ws.updateStatus(kTooSmall);
        return 1;
    }
    // The whole program goes back, vectors included: an edited vector must be saved too.
    const std::int32_t count = g.prgPages * Game::kPrgPageSize;
    const long long needed =
        g.prgFileOffset() + static_cast<long long>(g.prgPages) * Game::kPrgPageSize;
    if (fileLength(path) < needed) {
        // Writing here would grow the file and corrupt what follows the PRG.
        ws.updateStatus(kTooSmall);
        return 1;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = g.rom(0x8000 + i);
    return procWriteGame(ws, path, job, g.prgFileOffset(), bytes.data(), bytes.size());
}

} // namespace orvane

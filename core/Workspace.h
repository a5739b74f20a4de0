// Everything one run of the program works on: the settings record, the game, the status
// log and the texts of the path fields. The main window owns one; each command-line run owns one.
#pragma once

#include "core/Game.h"
#include "core/Options.h"
#include "core/Paths.h"
#include "core/StatusLog.h"

#include <functional>
#include <string>

namespace orvane {

struct Workspace {
    Options options;
    Game game;
    StatusLog status;

    // Field texts of the main window (the command line fills them from its arguments).
    std::string txtInPathAndFln;
    std::string txtInBmpPathAndFln;
    std::string txtOutPath;
    bool chkSpecialAddress =
        false; // "Special Address for Graphics" (no handler; read by extraction)

    PathStyle pathStyle = nativePathStyle();

    // Hooks the GUI sets and the command line leaves empty.
    std::function<void(bool)> setGoEnabled; // disable/enable Go while a job runs

    void updateStatus(const std::string &text, int append = 0) {
        status.updateStatus(text, append);
    }
    void enableGo(bool on) {
        if (setGoEnabled) setGoEnabled(on);
    }
};

/// The input and output directories exist and the game is there and not empty; otherwise posts
/// the refusal ("Attempt failed:" ...) and returns 1.
int checkJobPaths(Workspace &ws);
/// Reads the header of the game named by txtInPathAndFln. Returns 1 when the file is too small.
int procReadHeader(Workspace &ws, int showMessage);
/// Reads the header and copies the PRG pages into RomImage. Returns 1 when refused (reported).
int procLoadRom(Workspace &ws);
/// Writes the PRG part of RomImage back into the game file in place, recording the change
/// under `job` in the undo journal. Returns 1 when refused (reported).
int procSaveRom(Workspace &ws, const char *job = "save changes");

} // namespace orvane

// The path checks every Go job on the game starts with, and their refusal texts.
#include "core/JobPaths.h"
#include "core/FileIo.h"

namespace orvane {

int checkJobPaths(Workspace &ws) {
    return checkJobPaths(ws, dirExists(ws.txtOutPath));
}

int checkJobPaths(Workspace &ws, bool outDirFound) {
    const bool inMissing = !dirExists(retPath(ws.txtInPathAndFln, ws.pathStyle));
    const bool outMissing = !outDirFound;
    if (inMissing || outMissing) {
        ws.updateStatus("Attempt failed:");
        if (inMissing) ws.updateStatus(" Input directory not found.", 1);
        if (outMissing) ws.updateStatus(" Output directory not found.", 1);
        return 1;
    }
    // A missing or empty game is reported; an empty file found there is left alone.
    if (fileLength(ws.txtInPathAndFln) <= 0) {
        ws.updateStatus("Attempt failed: NES game not found.");
        return 1;
    }
    return 0;
}

} // namespace orvane

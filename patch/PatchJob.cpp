#include "patch/PatchJob.h"

#include "core/Crc32.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/UndoJournal.h"
#include "patch/Bps.h"
#include "patch/Ips.h"

#include <algorithm>

namespace orvane {

namespace {

bool startsWith(const std::vector<std::uint8_t> &b, const char *sig, std::size_t n) {
    return b.size() >= n && std::equal(b.begin(), b.begin() + static_cast<long>(n), sig);
}

std::string fileNameOf(const std::string &path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Reads a file the job needs; a missing or empty one is refused with `missing`.
bool readInput(Workspace &ws, const std::string &path, const char *missing,
               std::vector<std::uint8_t> &bytes) {
    if (fileLength(path) <= 0) {
        ws.updateStatus(missing);
        return false;
    }
    if (!readFile(path, bytes)) {
        ws.updateStatus("Attempt failed: Cannot read " + fileNameOf(path) + ".");
        return false;
    }
    return true;
}

std::string withoutExtension(const std::string &path, std::string *ext = nullptr) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        if (ext) ext->clear();
        return path;
    }
    if (ext) *ext = path.substr(dot);
    return path.substr(0, dot);
}

} // namespace

bool patchFormatOf(const std::vector<std::uint8_t> &patch, PatchFormat &format) {
    if (startsWith(patch, "BPS1", 4)) {
        format = PatchFormat::Bps;
        return true;
    }
    if (startsWith(patch, "PATCH", 5)) {
        format = PatchFormat::Ips;
        return true;
    }
    return false;
}

bool applyPatch(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
                std::vector<std::uint8_t> &out, std::string &error) {
    PatchFormat format;
    if (!patchFormatOf(patch, format)) {
        out.clear();
        error = "Attempt failed: Not an IPS or BPS patch.";
        return false;
    }
    return format == PatchFormat::Bps ? applyBps(patch, game, out, error)
                                      : applyIps(patch, game, out, error);
}

std::string defaultPatchPath(const std::string &modified, PatchFormat format) {
    return withoutExtension(modified) + (format == PatchFormat::Bps ? ".bps" : ".ips");
}

std::string defaultPatchedPath(const std::string &game) {
    std::string ext;
    const std::string base = withoutExtension(game, &ext);
    return base + "_patched" + ext;
}

int procCreatePatch(Workspace &ws, const std::string &original, const std::string &modified,
                    PatchFormat format, const std::string &out,
                    std::optional<std::uint32_t> originalCrc) {
    std::vector<std::uint8_t> from, to;
    if (!readInput(ws, original, "Attempt failed: Original game not found.", from) ||
        !readInput(ws, modified, "Attempt failed: Modified game not found.", to))
        return 1;
    if (originalCrc && crc32Of(from) != *originalCrc) {
        ws.updateStatus("Attempt failed: The original game is not the one the export read; no "
                        "patch written.");
        return 1;
    }
    if (sameFile(out, original) || sameFile(out, modified)) {
        ws.updateStatus("Attempt failed: The patch file would replace one of the games.");
        return 1;
    }
    std::vector<std::uint8_t> patch;
    if (format == PatchFormat::Bps) {
        patch = createBps(from, to);
    } else {
        std::string error;
        if (!createIps(from, to, patch, error)) {
            ws.updateStatus(error);
            return 1;
        }
    }
    if (!writeNewFile(out, std::string(patch.begin(), patch.end()))) {
        ws.updateStatus("Attempt failed: Cannot write the patch file.");
        return 1;
    }
    ws.updateStatus(std::string("Complete. ") + (format == PatchFormat::Bps ? "BPS" : "IPS") +
                    " patch of " + dec(static_cast<long long>(patch.size())) +
                    " bytes written to " + fileNameOf(out) + ".");
    return 0;
}

int procApplyPatch(Workspace &ws, const std::string &game, const std::string &patch,
                   const std::string &out, bool inPlace) {
    std::vector<std::uint8_t> gameBytes, patchBytes, result;
    if (!readInput(ws, game, "Attempt failed: NES game not found.", gameBytes) ||
        !readInput(ws, patch, "Attempt failed: Patch not found.", patchBytes))
        return 1;
    if (!inPlace && (sameFile(out, game) || sameFile(out, patch))) {
        ws.updateStatus("Attempt failed: The output file would replace the game or the patch.");
        return 1;
    }
    std::string error;
    if (!applyPatch(patchBytes, gameBytes, result, error)) {
        ws.updateStatus(error);
        return 1;
    }
    if (inPlace) {
        const GameWrite w = rewriteGame(game, "apply patch", result, ws.options.UndoJournal != 0);
        if (w != GameWrite::Written) {
            ws.updateStatus(gameWriteRefusal(w));
            return 1;
        }
    } else if (!writeNewFile(out, std::string(result.begin(), result.end()))) {
        ws.updateStatus("Attempt failed: Cannot write the output file.");
        return 1;
    }
    ws.updateStatus("Complete. Patched game of " + dec(static_cast<long long>(result.size())) +
                    " bytes written to " + fileNameOf(inPlace ? game : out) + ".");
    return 0;
}

} // namespace orvane

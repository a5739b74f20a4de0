// analyse, clean, peek and poke: the Analysis page, the cleaning dialog and the byte editor
// without windows.
#include "app/Cli.h"

#include "core/Hex.h"
#include "engine/Engine.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"

#include <cstdio>
#include <vector>

namespace orvane::cli {

namespace {
const char kGameNotFound[] = "Attempt failed: NES game not found.";

// Shows the editor from ADDRESS; 2 when "List" would refuse it (an empty text included).
int listAt(ByteEditor &ed, const Workspace &ws, const std::string &address) {
    // A negative position is how startAddress refuses the text; the message then gives the game's
    // range, starting at its PRG base.
    const std::int32_t pos = ed.startAddress(address);
    if (pos < 0)
        return usageError("ADDRESS must be 1 to 4 hex digits from " +
                          retHexLong(ws.game.prgBase, 4) + " to FFF9 for this game, got '" +
                          address + "'");
    ed.showFrom(pos);
    return 0;
}

int analyseJob(Job &job) {
    Workspace &ws = job.ws;
    AnalysisView v;
    // A result of 1 from analyse stops the job at once.
    if (analyse(ws, v) == 1) return 1;
    if (!v.shown) {
        // The page would simply stay as it was; a script needs to hear why nothing came.
        ws.updateStatus(kGameNotFound);
        return 1;
    }
    std::printf("Mapper: %s %s\n", v.lblDispMapper.c_str(), v.lblDispMapperSupported.c_str());
    std::printf("PRG Size: %s\n", v.lblDispPRG.c_str());
    // The embedded text follows the CHR size only when there is one.
    if (v.lblDispEmbedded.empty())
        std::printf("CHR Size: %s\n", v.lblDispCHR.c_str());
    else
        std::printf("CHR Size: %s %s\n", v.lblDispCHR.c_str(), v.lblDispEmbedded.c_str());
    std::printf("Needs Cleaning: %s\n", v.lblDispDirty.c_str());
    std::printf("NMI: %s\n", v.lblDispNMIVector.c_str());
    std::printf("Reset: %s\n", v.lblDispResetVector.c_str());
    std::printf("BRK/IRQ: %s\n", v.lblDispIRQVector.c_str());
    return 0;
}

int cleanJob(Job &job) {
    Workspace &ws = job.ws;
    CleanChoice choice; // no choice: the dialog's question is printed instead
    // --strip-byte7 is checked first; run makes it and --mapper exclusive, so at most one of them
    // is set.
    if (job.stripByte7) {
        choice.cleanType = 1;
    } else if (job.mapperGiven) {
        // A mapper number that manualMapperChoice rejects is a usage error, raised before the
        // header is touched.
        if (!manualMapperChoice(job.mapper, choice)) return usageError(kMapperOutOfRange);
    }
    switch (cmdClean_Click(ws, choice)) {
    case CleanStatus::Cleaned:
        return 0;
    // No choice was given but the header needs one: the warning and what the mapper would become
    // are printed, and run then reports job.refusal.
    case CleanStatus::NeedsChoice:
        ws.updateStatus(kCleanWarning);
        ws.updateStatus(willBecome(ws.game.mapper));
        job.refusal = "No actions taken: The header needs a choice, --strip-byte7 or --mapper N";
        return 1;
    // Cancelled and Refused both end with status 1 and no refusal text of their own.
    case CleanStatus::Cancelled:
    case CleanStatus::Refused:
        break;
    }
    return 1;
}

int peekJob(Job &job) {
    Workspace &ws = job.ws;
    Engine eng;
    ByteEditor ed(ws, eng);
    if (ed.open() == 1) return 1;
    // Without ADDRESS the view starts wherever open left the editor.
    if (job.addressGiven)
        if (int rc = listAt(ed, ws, job.address); rc != 0) return rc;
    // Through the status log, so a loader warning stays above the view.
    for (int k = 0; k < ByteEditor::kBytes; ++k)
        showResult(job, ed.lblPos(k) + ": " + ed.txt1stByte(k));
    showResult(job, "Instruction: " + ed.txtListInstr());
    ed.close();
    return 0;
}

int pokeJob(Job &job) {
    Workspace &ws = job.ws;
    std::vector<std::uint8_t> values;
    // All bytes are checked before the game is opened, so one bad HEXBYTE changes nothing.
    for (const std::string &b : job.bytes) {
        if (b.size() != 2 || isHexString(b) != 1)
            return usageError("HEXBYTE must be two hex digits, got '" + b + "'");
        values.push_back(retByteFromHex(b));
    }
    Engine eng;
    ByteEditor ed(ws, eng);
    if (ed.open() == 1) return 1;
    const std::int32_t first = ed.startAddress(job.address);
    // listAt is called here only to produce the usage error for the refused address.
    if (first < 0) return listAt(ed, ws, job.address);
    const std::int32_t count = static_cast<std::int32_t>(values.size());
    // Three bytes from FFFE would end at 10000, so they are refused before any poke.
    if (first + count - 1 > 0xFFFF) return usageError("the bytes run past $FFFF");
    for (std::int32_t j = 0; j < count; ++j)
        ed.poke(first + j, values[static_cast<std::size_t>(j)]);
    // The file is saved once, after every byte is poked, and the save's status is the job's.
    const int rc = ed.save("poke");
    ed.close();
    return rc;
}

} // namespace

int cmdAnalyse(Job &job) {
    return recordingWrites(job, [&] { return analyseJob(job); });
}

int cmdClean(Job &job) {
    return recordingWrites(job, [&] { return cleanJob(job); });
}

int cmdPeek(Job &job) {
    return recordingWrites(job, [&] { return peekJob(job); });
}

int cmdPoke(Job &job) {
    return recordingWrites(job, [&] { return pokeJob(job); });
}

} // namespace orvane::cli

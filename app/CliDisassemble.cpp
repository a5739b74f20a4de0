/*
 * Runs the disassemble and labels commands. Each puts an Engine on the heap, gives it the job's
 * fact sources and runs the listing or label writer inside recordingWrites. A writer result of 1
 * becomes status 1, and any other result becomes 0.
 */
#include "app/Cli.h"
#include "engine/Engine.h"
#include "engine/WholeRom.h"

#include <memory>

namespace orvane::cli {

int cmdDisassemble(Job &job) {
    // The engine's tables are large; keep them off the stack.
    auto eng = std::make_unique<Engine>();
    eng->factSources = job.factSources();
    return recordingWrites(job, [&] {
        // AllBanks == 1 picks the whole-ROM listing.
        const int rc = job.ws.options.AllBanks == 1 ? GoClickDisassembleAllBanks(job.ws, *eng)
                                                    : GoClickDisassemble(job.ws, *eng);
        return rc == 1 ? 1 : 0;
    });
}

int cmdLabels(Job &job) {
    auto eng = std::make_unique<Engine>();
    eng->factSources = job.factSources();
    return recordingWrites(
        job, [&] { return GoClickLabels(job.ws, *eng, job.labelFormat) == 1 ? 1 : 0; });
}

} // namespace orvane::cli

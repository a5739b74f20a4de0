/*
 * Runs export with the job's export directory, listing name and verify flag, then copies the files
 * the export wrote into job.written.
 */
#include "app/Cli.h"
#include "export/Export.h"

#include <memory>

namespace orvane::cli {

int cmdExport(Job &job) {
    auto eng = std::make_unique<Engine>();
    eng->factSources = job.factSources();
    ExportRequest req;
    req.outDir = job.exportDir;
    req.name = job.ws.options.asmFileName;
    req.verify = job.verify;
    ExportResult res;
    const int rc = GoClickExport(job.ws, *eng, req, &res) == 1 ? 1 : 0;
    job.written = res.written;
    return rc;
}

} // namespace orvane::cli

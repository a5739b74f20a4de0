#include "app/Cli.h"
#include "export/Export.h"

#include <memory>

namespace orvane::cli {

int cmdExport(Job &job) {
    auto eng = std::make_unique<Engine>();
    eng->factSources = {job.cdl, job.labelFiles};
    ExportRequest req;
    req.outDir = job.exportDir;
    req.name = job.ws.options.asmFileName;
    req.verify = job.verify;
    return GoClickExport(job.ws, *eng, req) == 1 ? 1 : 0;
}

} // namespace orvane::cli

#include "app/Cli.h"
#include "export/Export.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::cli {

namespace {

// -q sends standard output to /dev/null; the written paths stay quiet with it.
bool quietRun() {
    struct stat out {
    }, null{};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(out.st_mode) && out.st_rdev == null.st_rdev;
}

} // namespace

int cmdExport(Job &job) {
    auto eng = std::make_unique<Engine>();
    eng->factSources = {job.cdl, job.labelFiles};
    ExportRequest req;
    req.outDir = job.exportDir;
    req.name = job.ws.options.asmFileName;
    req.verify = job.verify;
    ExportResult res;
    const int rc = GoClickExport(job.ws, *eng, req, &res) == 1 ? 1 : 0;
    std::fflush(stdout);
    if (!quietRun())
        for (const std::string &path : res.written)
            std::fprintf(stderr, "Wrote %s\n", path.c_str());
    return rc;
}

} // namespace orvane::cli

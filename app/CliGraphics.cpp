#include "app/Cli.h"

#include "graphics/Graphics.h"

namespace orvane::cli {

int cmdExtract(Job &job) {
    if (job.pages >= 0) job.ws.options.bmpMaxPagesIndex = static_cast<std::int16_t>(job.pages);
    job.ws.chkSpecialAddress = job.specialAddress;
    return GoClickExtract(job.ws) == 1 ? 1 : 0;
}

int cmdInsert(Job &job) {
    return GoClickInsert(job.ws) == 1 ? 1 : 0;
}

} // namespace orvane::cli

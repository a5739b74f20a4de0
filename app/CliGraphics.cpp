/*
 * Runs extract and insert on a fresh GraphicsStore; each returns 1 only when its click returns 1.
 */
#include "app/Cli.h"

#include "graphics/Graphics.h"

namespace orvane::cli {

int cmdExtract(Job &job) {
    // A negative pages value leaves the Max Pages setting as it is.
    if (job.pages >= 0) job.ws.options.bmpMaxPagesIndex = static_cast<std::int16_t>(job.pages);
    job.ws.chkSpecialAddress = job.specialAddress;
    GraphicsStore gs;
    gs.choice.format = job.format == "png" ? ImageFormat::Png : ImageFormat::Bmp;
    return recordingWrites(job, [&] { return GoClickExtract(job.ws, gs) == 1 ? 1 : 0; });
}

int cmdInsert(Job &job) {
    GraphicsStore gs;
    gs.choice.insertPage = job.page;
    return recordingWrites(job, [&] { return GoClickInsert(job.ws, gs) == 1 ? 1 : 0; });
}

} // namespace orvane::cli

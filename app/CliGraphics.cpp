#include "app/Cli.h"

namespace orvane::cli {

int cmdExtract(Job &) { return usageError("extract is not built yet"); }
int cmdInsert(Job &) { return usageError("insert is not built yet"); }

} // namespace orvane::cli

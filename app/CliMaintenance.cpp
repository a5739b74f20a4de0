#include "app/Cli.h"

namespace orvane::cli {

int cmdAnalyse(Job &) { return usageError("analyse is not built yet"); }
int cmdClean(Job &) { return usageError("clean is not built yet"); }
int cmdPeek(Job &) { return usageError("peek is not built yet"); }
int cmdPoke(Job &) { return usageError("poke is not built yet"); }

} // namespace orvane::cli

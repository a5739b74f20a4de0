#include "app/Cli.h"

namespace orvane::cli {

int cmdDisassemble(Job &) { return usageError("disassemble is not built yet"); }

} // namespace orvane::cli

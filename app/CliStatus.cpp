#include "app/Cli.h"

namespace orvane::cli {

StatusPrinter::StatusPrinter(Workspace &ws, std::FILE *out) : ws_(ws), out_(out) {
    ws_.status.setListener([this](const StatusLog &log, bool appended) {
        if (appended) return;
        // A new line completes the one before it.
        if (pending_) std::fprintf(out_, "%s\n", log.line(1).c_str());
        pending_ = true;
    });
}

void StatusPrinter::flush() {
    if (pending_) std::fprintf(out_, "%s\n", ws_.status.line(0).c_str());
    pending_ = false;
    std::fflush(out_);
}

int usageError(const std::string &msg) {
    std::fprintf(stderr, "Error: %s\n", msg.c_str());
    return 2;
}

} // namespace orvane::cli

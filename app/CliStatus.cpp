#include "app/Cli.h"

#include "annotations/Labels.h"
#include "core/Paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace orvane::cli {

namespace {
bool contains(const std::string &s, const char *part) {
    return s.find(part) != std::string::npos;
}

// A status line as the terminal may see it: names and text read from label files can hold
// escape sequences and NUL, which are shown as "\xNN" (line breaks and tabs of a tool's
// message stay).
std::string forTerminal(const std::string &line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line)
        out += c == '\n' || c == '\t' ? std::string(1, c) : printable(std::string(1, c));
    return out;
}
} // namespace

StatusPrinter::StatusPrinter(Workspace &ws, std::FILE *out) : ws_(ws), out_(out) {
    ws_.status.setListener([this](const StatusLog &log, bool appended) {
        if (appended) return;
        // A new line completes the one before it.
        if (pending_) complete(log.line(1));
        pending_ = true;
    });
}

void StatusPrinter::complete(const std::string &line) {
    if (out_) {
        std::fprintf(out_, "%s\n", forTerminal(line).c_str());
        std::fflush(out_);
    }
    const std::string err = errorOf(line, false);
    if (!err.empty()) {
        std::fprintf(stderr, "%s\n", forTerminal(err).c_str());
        reported_ = true;
    }
}

void StatusPrinter::flush() {
    if (pending_) complete(ws_.status.line(0));
    pending_ = false;
    if (out_) std::fflush(out_);
}

std::string errorWithPath(const std::string &line, const Workspace &ws, const FactPaths *facts) {
    const bool error =
        line.rfind("Attempt failed", 0) == 0 || line.rfind("Analysis failed", 0) == 0 ||
        line.rfind("Verification failed", 0) == 0 || contains(line, "No actions taken") ||
        contains(line, "Cannot ") || contains(line, "No output file created");
    if (!error) return "";
    // A line that already names the file or folder it is about (the export's refusals do)
    // needs no second path.
    if (contains(line, " /")) return line;
    std::string path = ws.txtInPathAndFln;
    if (contains(line, "Output directory"))
        path = ws.options.outPathText;
    else if (contains(line, "Input directory"))
        path = retPath(ws.txtInPathAndFln, ws.pathStyle);
    else if (contains(line, "itmap"))
        path = ws.txtInBmpPathAndFln;
    else if (contains(line, "listing"))
        path = ws.options.outPathText + ws.options.asmFileName + addExt(ws.options.asmFileExt);
    if (facts && contains(line, "code/data log")) path = facts->cdl;
    if (facts && !facts->sourceFolder.empty() && line.rfind("Verification failed", 0) == 0)
        path = facts->sourceFolder;
    if (facts)
        for (const std::string &f : facts->labels)
            if (contains(line, (" " + f.substr(f.find_last_of('/') + 1) + " ").c_str()) ||
                contains(line, (" " + f.substr(f.find_last_of('/') + 1) + ".").c_str()))
                path = f;
    std::string text = line;
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text + ": " + path;
}

std::string StatusPrinter::errorOf(const std::string &line, bool always) const {
    if (!pathOf_) {
        const std::string err = errorWithPath(line, ws_, &facts_);
        return err.empty() && always ? line + ": " + ws_.txtInPathAndFln : err;
    }
    if (!always && line.rfind("Attempt failed", 0) != 0) return "";
    std::string text = line;
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text + ": " + pathOf_(line);
}

void StatusPrinter::reportStop(const std::string &refusal) {
    flush();
    if (reported_) return;
    const std::string line = refusal.empty() ? ws_.status.line(0) : refusal;
    const std::string err = errorOf(line, true);
    std::fprintf(stderr, "%s\n", forTerminal(err).c_str());
    reported_ = true;
}

void showResult(Job &job, const std::string &line) {
    job.ws.updateStatus(line);
    if (job.quiet) std::printf("%s\n", forTerminal(line).c_str());
}

std::string absolutePath(const std::string &given) {
    const char *home = std::getenv("HOME");
    const std::string p = fieldPath(given, PathStyle::Posix, home ? home : "");
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return p;
    std::string cwd(buf);
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + p;
}

int usageError(const std::string &msg) {
    std::fprintf(stderr, "Error: %s\n", msg.c_str());
    return 2;
}

} // namespace orvane::cli

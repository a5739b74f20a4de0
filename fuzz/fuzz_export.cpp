// The buildable-source export of any game: settings drawn from the input (the whole-ROM way
// among them), mapper 0, 2 and 3 games in one window, banked games of the bank table, cut-short
// files and now and then a raw file with its own header. Every export either refuses, leaving
// no folder behind, or writes a source whose every module defines each symbol it uses; where
// ca65 and ld65 are installed the source must also rebuild the game byte for byte.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "export/Export.h"
#include "export/Verify.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using orvane::fuzz::check;

namespace {

constexpr int kMappers[] = {0, 0, 2, 3, 1, 4, 7, 66};

bool symbolStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool symbolChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The symbols the text from `at` on refers to: not numbers, strings, directives and their
// functions (.lobyte), nor the index registers and accumulator of an operand.
void collectUses(const std::string &line, std::size_t at, std::set<std::string> &used) {
    while (at < line.size()) {
        const char c = line[at];
        if (c == '"') {
            const std::size_t end = line.find('"', at + 1);
            at = end == std::string::npos ? line.size() : end + 1;
        } else if (c == '$' || c == '%' || c == '.' ||
                   std::isdigit(static_cast<unsigned char>(c))) {
            for (++at; at < line.size() && symbolChar(line[at]); ++at) {
            }
        } else if (symbolStart(c)) {
            const std::size_t from = at;
            for (++at; at < line.size() && symbolChar(line[at]); ++at) {
            }
            const std::string name = line.substr(from, at - from);
            if (name.size() != 1 || !std::strchr("AXYaxy", name[0])) used.insert(name);
        } else {
            ++at;
        }
    }
}

// ca65 would refuse the module at its first symbol used and defined nowhere in it: each bank
// source is a module of its own, so the check is per file.
void checkSymbolsDefined(const std::string &text) {
    std::set<std::string> defined, used;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        bool quoted = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '"') quoted = !quoted;
            if (line[k] == ';' && !quoted) {
                line.resize(k);
                break;
            }
        }
        if (line.empty()) continue;
        if (symbolStart(line[0])) {
            std::size_t at = 1;
            while (at < line.size() && symbolChar(line[at]))
                ++at;
            const std::string name = line.substr(0, at);
            while (at < line.size() && line[at] == ' ')
                ++at;
            // NAME:  NAME = value  NAME := value
            check(at < line.size() && (line[at] == ':' || line[at] == '='));
            check(defined.insert(name).second);
            collectUses(line, at + 1, used);
            continue;
        }
        // An instruction or directive: its first word is no symbol.
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        const std::size_t word = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        // Names another module defines are defined here by their import.
        const std::string directive = line.substr(word, at - word);
        collectUses(line, at, directive == ".import" ? defined : used);
    }
    for (const std::string &name : used)
        check(defined.count(name) == 1);
}

std::vector<std::uint8_t> makeGame(orvane::fuzz::Reader &in, std::uint8_t shape) {
    if ((shape & 7) == 7) return {in.rest(), in.rest() + in.restSize()};
    const int mapper = kMappers[(shape >> 3) & 7];
    const int pages = mapper == 0 ? 1 + (in.byte() & 1) : 1 + (in.byte() & 7);
    const std::uint8_t chr = in.byte() & 1;
    std::uint8_t h[16] = {'N',
                          'E',
                          'S',
                          0x1A,
                          static_cast<std::uint8_t>(pages),
                          chr,
                          static_cast<std::uint8_t>((mapper & 15) << 4 | (in.byte() & 5)),
                          static_cast<std::uint8_t>(mapper & 0xF0)};
    const std::size_t trainer = (h[6] & 4) ? 512 : 0;
    const std::size_t prg = static_cast<std::size_t>(pages) * 16384;
    std::vector<std::uint8_t> file(h, h + 16);
    file.resize(16 + trainer + prg + chr * 8192u, 0);
    // The vectors of the last bank come from the input; the rest of the input repeats over
    // every bank.
    for (std::size_t k = 0; k < 6; ++k)
        file[16 + trainer + prg - 6 + k] = in.byte();
    const std::size_t n = std::min<std::size_t>(in.restSize(), 16384 - 6);
    for (std::size_t i = 0; n > 0 && i < prg; ++i)
        if (i % 16384 < n) file[16 + trainer + i] = in.rest()[i % 16384];
    if (shape & 0x40)
        file.resize(file.size() - std::min<std::size_t>(file.size(), 4096u * (shape & 7)));
    if (shape & 0x80) file.insert(file.end(), in.byte() & 31, 0xEA); // bytes past the last page
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    namespace fs = std::filesystem;
    static const bool tools = !findTool("ca65").empty() && !findTool("ld65").empty();

    fuzz::Reader in(data, size);
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    const std::uint8_t shape = in.byte();
    fuzz::applySettings(in, ws.options);
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();
    const std::vector<std::uint8_t> game = makeGame(in, shape);
    ws.txtInPathAndFln = fuzz::writeScratch("game.nes", game.data(), game.size());

    ExportRequest req;
    req.outDir = fuzz::scratchDir() + "src/";
    req.name = "game";
    req.verify = tools;
    std::error_code ec;
    fs::remove_all(req.outDir, ec);
    auto eng = std::make_unique<Engine>();
    ExportResult res;
    const int rc = GoClickExport(ws, *eng, req, &res);
    check(ws.status.posted() > 0);
    check(fuzz::readBack(ws.txtInPathAndFln) == game);
    if (rc == 1) {
        // A refusal writes nothing; a folder written and then refused is a failed rebuild.
        check(res.filesWritten == 0 && !fs::exists(req.outDir));
        return 0;
    }
    check(res.filesWritten >= 3 && res.verified == tools);
    for (const auto &e : fs::directory_iterator(req.outDir)) {
        const std::string file = e.path().filename().string();
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".s") == 0) {
            const std::vector<std::uint8_t> bytes = fuzz::readBack(e.path().string());
            checkSymbolsDefined(std::string(bytes.begin(), bytes.end()));
        }
    }
    return 0;
}

// Telling the label file formats apart, and what their readers share.
#include "annotations/LabelFiles.h"

#include "annotations/LabelText.h"
#include "core/FileIo.h"
#include "core/StatusLog.h"

#include <cctype>

namespace orvane {

namespace labeltext {

std::vector<std::string_view> splitLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    // A stray carriage return is a line end to some editors: it never belongs to a name or
    // comment, or a label could not be written back as it was read.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool parseHex(std::string_view s, std::size_t maxDigits, std::uint32_t &value) {
    if (s.empty() || s.size() > maxDigits) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const int d = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    value = v;
    return true;
}

void setRomPlace(Label &label, std::int32_t offset, std::int32_t cpu) {
    label.kind = MemoryKind::PrgRom;
    label.offset = offset;
    label.bank = offset / RomShape::kBankSize;
    label.cpuAddress = cpu;
}

std::int32_t flatRomOffset(std::int32_t cpu, const RomShape &rom) {
    if (cpu < 0x8000 || cpu > 0xFFFF) return -1;
    if (rom.prgSize == RomShape::kBankSize) return cpu & 0x3FFF;
    if (rom.prgSize == 2 * RomShape::kBankSize) return cpu - 0x8000;
    return -1;
}

bool fits(const Label &label, const RomShape &rom) {
    const long long end = static_cast<long long>(label.offset) + label.size;
    if (label.offset < 0 || label.size < 1) return false;
    switch (label.kind) {
    case MemoryKind::PrgRom:
        return end <= rom.prgSize;
    case MemoryKind::InternalRam:
        return end <= 0x800;
    case MemoryKind::SaveRam:
    case MemoryKind::WorkRam:
        return end <= 0x10000;
    case MemoryKind::Register:
        return end <= 0x8000;
    }
    return false;
}

} // namespace labeltext

namespace {

enum class Format { None, Nl, Mlb, Dbg };

// ld65 starts with its version line; an .nl line starts with "$" (or "\" to go on with a
// comment); a Mesen line is TYPE:ADDRESS:NAME.
Format detect(const std::vector<std::string_view> &lines) {
    for (std::string_view raw : lines) {
        const std::string_view line = labeltext::trim(raw);
        if (line.empty()) continue;
        if (line.substr(0, 8) == "version\t" || line.substr(0, 8) == "version ") return Format::Dbg;
        if (line[0] == '$' || line[0] == '\\') return Format::Nl;
        if (line.find(':') != std::string_view::npos) return Format::Mlb;
        return Format::None;
    }
    return Format::Nl; // an empty file names nothing; FCEUX leaves such files behind
}

// A file whose first line fits no format is taken by its name, so its junk is reported by line.
Format byName(const std::string &fileName) {
    std::string lower = fileName;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto endsWith = [&](const char *ext) {
        const std::size_t n = std::char_traits<char>::length(ext);
        return lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0;
    };
    if (endsWith(".nl")) return Format::Nl;
    if (endsWith(".mlb")) return Format::Mlb;
    if (endsWith(".dbg")) return Format::Dbg;
    return Format::None;
}

std::string baseName(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int parseLabelText(const std::string &fileName, const std::string &text, const RomShape &rom,
                   std::vector<Label> &labels, StatusLog &status) {
    labeltext::Reading r{fileName, rom, {}, {}};
    std::vector<Label> read;
    int result = 1;
    Format format = detect(labeltext::splitLines(text));
    if (format == Format::None) format = byName(fileName);
    switch (format) {
    case Format::Nl:
        result = labeltext::parseNl(text, r, read);
        break;
    case Format::Mlb:
        result = labeltext::parseMlb(text, r, read);
        break;
    case Format::Dbg:
        result = labeltext::parseDbg(text, r, read);
        break;
    case Format::None:
        r.refusal = "Attempt failed: " + fileName + " is not an .nl, .mlb or ld65 debug file.";
        break;
    }
    if (result == 1) {
        status.updateStatus(r.refusal);
        return 1;
    }
    for (const std::string &w : r.warnings)
        status.updateStatus(w);
    labels.insert(labels.end(), std::make_move_iterator(read.begin()),
                  std::make_move_iterator(read.end()));
    return 0;
}

int readLabelFile(const std::string &path, const RomShape &rom, std::vector<Label> &labels,
                  StatusLog &status) {
    std::vector<std::uint8_t> bytes;
    const std::string name = baseName(path);
    const long long length = fileLength(path);
    // Checked before reading: a file of gigabytes would otherwise be held in memory whole.
    if (length > kMaxLabelFileBytes) {
        status.updateStatus("Attempt failed: The label file " + name +
                            " is larger than 16 MB, the most a label file may hold.");
        return 1;
    }
    if (length < 0 || !readFile(path, bytes)) {
        status.updateStatus("Attempt failed: Cannot read the label file " + name + ".");
        return 1;
    }
    return parseLabelText(name, std::string(bytes.begin(), bytes.end()), rom, labels, status);
}

int saveLabelFiles(const std::vector<LabelFileText> &files, const std::string &dir,
                   StatusLog &status) {
    for (const LabelFileText &f : files)
        if (!writeNewFile(dir + f.fileName, f.text)) {
            status.updateStatus("Attempt failed: Cannot write the label file " + f.fileName + ".");
            return 1;
        }
    return 0;
}

} // namespace orvane

/*
 * Turns a ViewAnalysis of one or more banks, plus an optional Project, into a flat Qt table of
 * disassembly rows with columns ColPlace to ColComment. rebuild() clears every cache and, when a
 * view is set, runs buildNames, buildRows and buildRefs in that order: rows break where names and
 * comments begin, and references are read from finished rows. A ViewPlace pairs an index into
 * view_->banks with an address, bank -1 meaning no bank; projectPlace and viewPlace convert to and
 * from the project's Place, which holds the bank number itself. Cell text is computed on request
 * in data(), and ranges_ points into project_->ranges, so the view and project must outlive the
 * model's use of them.
 */
#include "ui/DisassemblyModel.h"

#include "core/Hex.h"
#include "engine/OpcodeTable.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace orvane::ui {

namespace {

QString qstr(const std::string &s) {
    return QString::fromStdString(s);
}

std::string hex(std::int32_t v, int width) {
    return retHexLong(v, width);
}

// Mnemonics listed here store to their operand address, so their references count as writes;
// accumulator forms such as ASL A touch no memory.
bool writes(const OpInfo &op) {
    static const char *const kWriters[] = {"STA", "STX", "STY", "INC", "DEC",
                                           "ASL", "LSR", "ROL", "ROR"};
    if (op.mode == Mode::Acc) return false;
    for (const char *w : kWriters)
        if (std::strcmp(op.mnemonic, w) == 0) return true;
    return false;
}

// Most bytes one data row shows.
constexpr std::uint8_t kBytesPerRow = 8;
// Text rows may hold up to sixteen bytes and, unlike byte rows, are not aligned to multiples of
// eight.
constexpr std::uint8_t kTextPerRow = 16;

} // namespace

const char *refKindName(RefKind k) {
    switch (k) {
    case RefKind::Call:
        return "call";
    case RefKind::Jump:
        return "jump";
    case RefKind::Branch:
        return "branch";
    case RefKind::Read:
        return "read";
    case RefKind::Write:
        return "write";
    case RefKind::Pointer:
        return "pointer";
    case RefKind::Table:
        return "table entry";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

const char *provenanceName(Provenance p) {
    switch (p) {
    case Provenance::None:
        return "not looked at";
    case Provenance::VectorTrace:
        return "trace";
    case Provenance::ValidityScan:
        return "validity scan";
    case Provenance::LinearScan:
        return "linear scan";
    case Provenance::CodeDataLog:
        return "code/data log";
    case Provenance::LabelFile:
        return "label file";
    case Provenance::ReachabilityRule:
        return "jump table";
    case Provenance::ListingRule:
        return "listing rule";
    case Provenance::User:
        return "user";
    case Provenance::ProjectFile:
        return "project file";
    case Provenance::TableWalk:
        return "table";
    }
    return "";
}

DisassemblyModel::DisassemblyModel(QObject *parent) : QAbstractTableModel(parent) {}

// Neither pointer is owned. The model is rebuilt at once, and a null view leaves it empty.
void DisassemblyModel::setContent(const ViewAnalysis *view, const Project *project,
                                  std::string labelPrefix) {
    view_ = view;
    project_ = project;
    prefix_ = std::move(labelPrefix);
    rebuild();
}

void DisassemblyModel::rebuild() {
    // Clearing between beginResetModel and endResetModel makes attached views drop their indexes
    // and rows.
    beginResetModel();
    rows_.clear();
    bankFirstRow_.clear();
    names_.clear();
    byName_.clear();
    comments_.clear();
    refs_.clear();
    ranges_.clear();
    if (view_) {
        buildNames();
        buildRows();
        buildRefs();
    }
    endResetModel();
}

Place DisassemblyModel::projectPlace(const ViewPlace &p) const {
    // Turns a view bank index into the project's bank number; unbanked views and bank -1 give -1.
    if (view_ && view_->banked && p.bank >= 0)
        return {view_->banks[static_cast<std::size_t>(p.bank)].bank, p.addr};
    return {-1, p.addr};
}

// A project place with a bank maps to that bank's index only when the bank exists and holds the
// address, so bank 5 at $8000 becomes {index of bank 5, $8000} or else -1. A place without a bank,
// or any place in an unbanked view, goes to whichever bank bankHolding reports.
ViewPlace DisassemblyModel::viewPlace(const Place &p) const {
    if (!view_) return {-1, p.addr};
    if (p.bank >= 0 && view_->banked) {
        const int b = view_->indexOfBank(p.bank);
        if (b >= 0 && view_->banks[static_cast<std::size_t>(b)].holds(p.addr)) return {b, p.addr};
        return {-1, p.addr};
    }
    return {view_->bankHolding(p.addr), p.addr};
}

// Picks the bank an address from bank `from` refers to: `from` itself if it holds the address,
// otherwise the first fixed bank holding it, otherwise the rules below. If $8123 lies in three
// switchable banks and only one has a label there, that one is chosen; if two have labels, the
// result is -1.
ViewPlace DisassemblyModel::resolve(int from, std::int32_t addr) const {
    const std::vector<ViewBank> &banks = view_->banks;
    if (from >= 0 && static_cast<std::size_t>(from) < banks.size() &&
        banks[static_cast<std::size_t>(from)].holds(addr))
        return {from, addr};
    int only = -1, count = 0, labelled = -1, labels = 0;
    for (std::size_t i = 0; i < banks.size(); ++i) {
        if (!banks[i].holds(addr)) continue;
        if (banks[i].fixed) return {static_cast<int>(i), addr};
        only = static_cast<int>(i);
        ++count;
        if (banks[i].at(addr).label != LabelKind::None) {
            labelled = static_cast<int>(i);
            ++labels;
        }
    }
    // A switchable window names one bank where a single bank can sit there, or a single one
    // of those that can has a label there (as the analysis names the target).
    if (count == 1) return {only, addr};
    return {labels == 1 ? labelled : -1, addr};
}

std::uint8_t DisassemblyModel::byteAt(int b, std::int32_t addr) const {
    // b must be a valid bank index; it is not checked here.
    return view_->banks[static_cast<std::size_t>(b)].byte(addr);
}

void DisassemblyModel::buildNames() {
    const bool banked = view_->banked;
    // Generated names are the prefix, then the bank number and "_" for switchable banks of a
    // banked view, then four address digits: prefix "L", bank 3 with two bank digits, and $8000
    // give "L03_8000".
    auto generated = [&](int b, std::int32_t addr) {
        std::string n = prefix_;
        if (banked && b >= 0 && !view_->banks[static_cast<std::size_t>(b)].fixed)
            n += hex(view_->banks[static_cast<std::size_t>(b)].bank, view_->bankDigits) + "_";
        return n + hex(addr, 4);
    };
    for (std::size_t b = 0; b < view_->banks.size(); ++b) {
        const ViewBank &bank = view_->banks[b];
        const int bi = static_cast<int>(b);
        for (std::int32_t a = bank.start; a < bank.end(); ++a)
            if (bank.at(a).label != LabelKind::None) names_[{bi, a}] = generated(bi, a);
        for (const auto &[a, kind] : bank.model.labelsOutside()) {
            // Labels recorded outside the bank's own range are shifted to shown addresses and
            // named under bank -1 only when no bank resolves them.
            const std::int32_t shown = a + bank.shift;
            if (kind != LabelKind::None && resolve(bi, shown).bank < 0)
                names_[{-1, shown}] = generated(-1, shown);
        }
    }
    // The vectors' targets are places worth a name whatever leads there.
    const int home = banked ? view_->vectorsBank : 0;
    for (std::int32_t v : {view_->nmi, view_->reset, view_->irq}) {
        const ViewPlace p = resolve(home, v);
        // Existing names are kept; a vector target that resolves to no bank gets no name.
        if (p.bank >= 0 && !names_.count(p)) names_[p] = generated(p.bank, v);
    }
    if (project_) {
        // Project labels are applied after the generated ones, so they replace them at the same
        // place.
        for (const ProjectLabel &l : project_->labels)
            names_[viewPlace(l.at)] = l.name;
        for (const ProjectComment &c : project_->lineComments)
            comments_[viewPlace(c.at)] = c.text;
        // Ranges are grouped per view bank and sorted by start for rangeAt's binary search; a
        // range whose start resolves to no bank is dropped.
        ranges_.assign(view_->banks.size(), {});
        for (const ProjectRange &r : project_->ranges) {
            const ViewPlace p = viewPlace({r.bank, r.start});
            if (p.bank >= 0) ranges_[static_cast<std::size_t>(p.bank)].push_back(&r);
        }
        for (auto &list : ranges_)
            std::sort(list.begin(), list.end(), [](const ProjectRange *x, const ProjectRange *y) {
                return x->start < y->start;
            });
    }
    for (const auto &[p, n] : names_)
        byName_.emplace(n, p);
}

const ProjectRange *DisassemblyModel::rangeAt(int b, std::int32_t addr) const {
    if (b < 0 || static_cast<std::size_t>(b) >= ranges_.size()) return nullptr;
    const auto &list = ranges_[static_cast<std::size_t>(b)];
    // upper_bound finds the first range starting after addr, so the one before it is the last that
    // starts at or before addr. With ranges $8000–$80FF and $9000–$900F, $8050 gives the first,
    // and $8500 gives nullptr because it lies past that range's inclusive end.
    auto it = std::upper_bound(list.begin(), list.end(), addr,
                               [](std::int32_t a, const ProjectRange *r) { return a < r->start; });
    if (it == list.begin()) return nullptr;
    --it;
    return addr <= (*it)->end ? *it : nullptr;
}

int DisassemblyModel::rangeTypeAt(int b, std::int32_t addr) const {
    const ProjectRange *r = rangeAt(b, addr);
    // -1 when no project range covers the byte.
    return r ? static_cast<int>(r->type) : -1;
}

void DisassemblyModel::buildRows() {
    for (std::size_t bi = 0; bi < view_->banks.size(); ++bi) {
        const ViewBank &bank = view_->banks[bi];
        const int b = static_cast<int>(bi);
        // Each bank's first row index is recorded; together with the one pushed at the end, bank
        // b's rows are those from bankFirstRow_[b] up to bankFirstRow_[b + 1].
        bankFirstRow_.push_back(static_cast<int>(rows_.size()));
        // Entries of the tables the analysis found: where each address word starts.
        std::map<std::int32_t, RowKind> words;
        for (const FoundTable &t : bank.model.tables) {
            if (t.kind != TableKind::Words && t.kind != TableKind::RtsWords) continue;
            for (std::int32_t i = 0; i < t.count; ++i)
                words[t.lo + i * t.stride + bank.shift] =
                    t.kind == TableKind::Words ? RowKind::Word : RowKind::RtsWord;
        }
        auto isData = [&](std::int32_t a) {
            const ByteRole r = bank.at(a).role;
            // True for bytes inside the bank that are neither an instruction start nor an operand.
            return a < bank.end() && r != ByteRole::Start && r != ByteRole::Operand;
        };
        // The vector words, where the CPU reads them from this bank.
        const bool vectors =
            !view_->banked || view_->banks[bi].fixed || view_->banks[bi].bank == view_->vectorsBank;
        // The six bytes from $FFFA to $FFFF become three words; emplace keeps an entry a found
        // table already put there.
        if (vectors && bank.holds(0xFFFA) && bank.holds(0xFFFF))
            for (std::int32_t v = 0xFFFA; v < 0x10000; v += 2)
                words.emplace(v, RowKind::Word);
        std::int32_t s = bank.start;
        while (s < bank.end()) {
            Row row{b, s, 1, RowKind::Bytes};
            if (bank.at(s).role == ByteRole::Start) {
                row.kind = RowKind::Instruction;
                // An instruction row grows over the operand bytes that follow it, to at most three
                // bytes and never past the bank's end.
                while (row.len < 3 && s + row.len < bank.end() &&
                       bank.at(s + row.len).role == ByteRole::Operand)
                    ++row.len;
            } else {
                const ProjectRange *range = rangeAt(b, s);
                const RangeType type = range ? range->type : RangeType::Data;
                const auto word = words.find(s);
                // A two-byte row needs its second byte to be data and, under a range, inside that
                // range.
                const bool pair = isData(s + 1) && (!range || s + 1 <= range->end);
                // Project ranges typed as words or address tables take precedence over the
                // analysis tables, and RtsTable shows as RtsWord.
                if (range && pair &&
                    (type == RangeType::Words || type == RangeType::AddrTable ||
                     type == RangeType::RtsTable)) {
                    row.kind = type == RangeType::RtsTable ? RowKind::RtsWord : RowKind::Word;
                    row.len = 2;
                } else if (!range && word != words.end() && isData(s + 1)) {
                    row.kind = word->second;
                    row.len = 2;
                } else {
                    const bool text = range && type == RangeType::Text;
                    row.kind = text ? RowKind::Text : RowKind::Bytes;
                    // Rows of bytes end on an address that is a multiple of eight, so the
                    // same bytes always start the same rows.
                    const std::uint8_t most =
                        text ? kTextPerRow
                             : static_cast<std::uint8_t>(kBytesPerRow - (s % kBytesPerRow));
                    // A run of data breaks where a name, a comment or another range begins.
                    while (row.len < most) {
                        const std::int32_t t = s + row.len;
                        if (!isData(t) || names_.count({b, t}) || comments_.count({b, t}) ||
                            rangeAt(b, t) != range || words.count(t))
                            break;
                        ++row.len;
                    }
                }
            }
            // Every row is at least one byte long, so s always advances and the loop ends.
            rows_.push_back(row);
            s += row.len;
        }
    }
    bankFirstRow_.push_back(static_cast<int>(rows_.size()));
}

void DisassemblyModel::addRef(const ViewPlace &to, const CrossRef &ref) {
    refs_[to].push_back(ref);
}

void DisassemblyModel::buildRefs() {
    for (const Row &row : rows_) {
        const ViewPlace from{row.bank, row.addr};
        if (row.kind == RowKind::Word || row.kind == RowKind::RtsWord) {
            // Words are little-endian. An RtsWord points one past its value, so bytes $FF $8F give
            // $8FFF + 1 = $9000.
            const std::int32_t w = byteAt(row.bank, row.addr) | byteAt(row.bank, row.addr + 1) << 8;
            addRef(resolve(row.bank, row.kind == RowKind::RtsWord ? (w + 1) & 0xFFFF : w),
                   {from, RefKind::Table});
            continue;
        }
        if (row.kind != RowKind::Instruction) continue;
        const OpInfo &op = kOpcodes[byteAt(row.bank, row.addr)];
        const std::uint8_t lo = byteAt(row.bank, row.addr + 1);
        const std::uint8_t hi = byteAt(row.bank, row.addr + 2);
        // The kind starts as read or write from the mnemonic, and the addressing mode below may
        // replace it.
        RefKind kind = writes(op) ? RefKind::Write : RefKind::Read;
        std::int32_t target = -1;
        switch (op.mode) {
        case Mode::Rel:
            target = branchTarget(row.addr, lo);
            kind = RefKind::Branch;
            break;
        case Mode::Abs:
        case Mode::Abx:
        case Mode::Aby:
            target = lo | hi << 8;
            // Absolute operands of calls and jumps are recorded as such, while indexed loads and
            // stores stay reads or writes.
            if (op.flow == Flow::Call) kind = RefKind::Call;
            if (op.flow == Flow::Jump) kind = RefKind::Jump;
            break;
        case Mode::Ind:
            target = lo | hi << 8;
            kind = RefKind::Pointer;
            break;
        case Mode::Zp:
        case Mode::Zpx:
        case Mode::Zpy:
        case Mode::Izx:
        case Mode::Izy:
            // Zero-page forms, including the indirect ones, refer to the one-byte address.
            target = lo;
            break;
        default:
            break;
        }
        // An instruction cut short has no complete operand, so it adds no reference.
        if (row.len < sizeOfMode(op.mode)) target = -1;
        // A target that resolves to no bank is still recorded, under bank -1.
        if (target >= 0) addRef(resolve(row.bank, target), {from, kind});
    }
    // Tables the analysis followed whose entries are not shown as words (split halves).
    for (std::size_t bi = 0; bi < view_->banks.size(); ++bi) {
        const ViewBank &bank = view_->banks[bi];
        for (const FoundTable &t : bank.model.tables) {
            if (t.kind == TableKind::Words || t.kind == TableKind::RtsWords) continue;
            for (std::size_t i = 0; i < t.targets.size(); ++i) {
                // Each entry's own shown address is the source of the reference, matching the
                // layout used for word tables in buildRows.
                const std::int32_t at = t.lo + static_cast<std::int32_t>(i) * t.stride + bank.shift;
                addRef(resolve(static_cast<int>(bi), t.targets[i]),
                       {{static_cast<int>(bi), at}, RefKind::Table});
            }
        }
    }
}

int DisassemblyModel::rowCount(const QModelIndex &parent) const {
    // The table is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DisassemblyModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

int DisassemblyModel::rowOf(const ViewPlace &p) const {
    // Requires the bank's closing boundary in bankFirstRow_, so an invalid bank index or an empty
    // model gives -1.
    if (p.bank < 0 || p.bank + 1 >= static_cast<int>(bankFirstRow_.size())) return -1;
    const auto first = rows_.begin() + bankFirstRow_[static_cast<std::size_t>(p.bank)];
    const auto last = rows_.begin() + bankFirstRow_[static_cast<std::size_t>(p.bank) + 1];
    auto it = std::upper_bound(first, last, p.addr,
                               [](std::int32_t a, const Row &r) { return a < r.addr; });
    if (it == first) return -1;
    --it;
    // An address inside a row maps to that row: a row at $8010 of length 3 contains $8012, while
    // $8013 falls to the next row.
    if (p.addr >= it->addr + it->len) return -1;
    return static_cast<int>(it - rows_.begin());
}

int DisassemblyModel::firstRowOfBank(int b) const {
    if (b < 0 || b + 1 >= static_cast<int>(bankFirstRow_.size())) return -1;
    return bankFirstRow_[static_cast<std::size_t>(b)];
}

QString DisassemblyModel::placeText(const ViewPlace &p) const {
    // Banked views show bank and address as "03:8000"; otherwise only the four address digits.
    if (view_ && view_->banked && p.bank >= 0)
        return qstr(hex(view_->banks[static_cast<std::size_t>(p.bank)].bank, view_->bankDigits) +
                    ":" + hex(p.addr, 4));
    return qstr(hex(p.addr, 4));
}

QString DisassemblyModel::bytesText(int r) const {
    const Row &row = this->row(r);
    std::string out;
    // A long data row shows its first bytes; the text column has them all.
    const int shown = std::min<int>(row.len, 4);
    for (int k = 0; k < shown; ++k) {
        if (k) out += ' ';
        out += hex(byteAt(row.bank, row.addr + k), 2);
    }
    if (shown < row.len) out += " ..";
    return qstr(out);
}

std::string DisassemblyModel::nameOf(const ViewPlace &p) const {
    const auto it = names_.find(p);
    // An empty string means the place has no name.
    return it == names_.end() ? std::string() : it->second;
}

bool DisassemblyModel::placeOfName(const std::string &name, ViewPlace &out) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return false;
    out = it->second;
    return true;
}

std::vector<std::string> DisassemblyModel::names() const {
    std::vector<std::string> out;
    out.reserve(byName_.size());
    // The names come out in byName_'s order.
    for (const auto &[n, p] : byName_)
        out.push_back(n);
    return out;
}

QString DisassemblyModel::labelText(int r) const {
    return qstr(nameOf(placeOf(r)));
}

QString DisassemblyModel::commentText(int r) const {
    const auto it = comments_.find(placeOf(r));
    return it == comments_.end() ? QString() : qstr(it->second);
}

QString DisassemblyModel::fromText(int r) const {
    const Row &row = this->row(r);
    const Provenance p = view_->banks[static_cast<std::size_t>(row.bank)].at(row.addr).from;
    // One letter per Provenance value, in the order provenanceName lists them, matching the
    // column's header tooltip.
    static const char kLetters[] = "-VSLCFRIUPT"; // in the order of Provenance
    return QString(QChar(kLetters[static_cast<int>(p)]));
}

std::string DisassemblyModel::operandName(int bank, std::int32_t target, int width) const {
    const std::string n = nameOf(resolve(bank, target));
    // Without a name the raw address is shown, with two digits for zero page and four otherwise.
    return n.empty() ? "$" + hex(target, width) : n;
}

QString DisassemblyModel::instructionText(const Row &row) const {
    const OpInfo &op = kOpcodes[byteAt(row.bank, row.addr)];
    const std::uint8_t lo = byteAt(row.bank, row.addr + 1);
    const std::uint8_t hi = byteAt(row.bank, row.addr + 2);
    // The two bytes after the opcode are read whatever the mode; only the modes below that use
    // them show them.
    const std::int32_t word = lo | hi << 8;
    std::string t = op.mnemonic;
    const int b = row.bank;
    switch (op.mode) {
    case Mode::Imp:
    case Mode::None:
        break;
    case Mode::Acc:
        t += " A";
        break;
    case Mode::Imm:
        t += " #$" + hex(lo, 2);
        break;
    case Mode::Zp:
        t += " " + operandName(b, lo, 2);
        break;
    case Mode::Zpx:
        t += " " + operandName(b, lo, 2) + ",X";
        break;
    case Mode::Zpy:
        t += " " + operandName(b, lo, 2) + ",Y";
        break;
    case Mode::Izx:
        t += " (" + operandName(b, lo, 2) + ",X)";
        break;
    case Mode::Izy:
        t += " (" + operandName(b, lo, 2) + "),Y";
        break;
    case Mode::Abs:
        // An absolute operand at $0300 with no name there shows as "$0300"; a named place shows
        // its name instead.
        t += " " + operandName(b, word, 4);
        break;
    case Mode::Abx:
        t += " " + operandName(b, word, 4) + ",X";
        break;
    case Mode::Aby:
        t += " " + operandName(b, word, 4) + ",Y";
        break;
    case Mode::Ind:
        t += " (" + operandName(b, word, 4) + ")";
        break;
    case Mode::Rel:
        t += " " + operandName(b, branchTarget(row.addr, lo), 4);
        break;
    }
    return qstr(t);
}

QString DisassemblyModel::dataText(const Row &row) const {
    std::string t;
    const std::int32_t w = byteAt(row.bank, row.addr) | byteAt(row.bank, row.addr + 1) << 8;
    switch (row.kind) {
    case RowKind::Word:
        t = ".addr " + operandName(row.bank, w, 4);
        break;
    case RowKind::RtsWord:
        // A return-address word is shown as its target minus one: bytes $FF $8F with no name at
        // $9000 give ".word $9000-1".
        t = ".word " + operandName(row.bank, (w + 1) & 0xFFFF, 4) + "-1";
        break;
    case RowKind::Text: {
        // Printable runs as one quoted string each, other bytes in hex.
        std::vector<std::string> parts;
        bool inString = false;
        for (int k = 0; k < row.len; ++k) {
            const std::uint8_t c = byteAt(row.bank, row.addr + k);
            // Double quotes are excluded, so they appear as hex and never break a quoted run.
            const bool plain = c >= 0x20 && c < 0x7F && c != '"';
            if (plain && inString) {
                // Inserted before the closing quote of the open string: the bytes 'H', 'i', $00
                // give .byte "Hi",$00.
                parts.back().insert(parts.back().size() - 1, 1, static_cast<char>(c));
            } else if (plain) {
                parts.push_back(std::string("\"") + static_cast<char>(c) + "\"");
            } else {
                parts.push_back("$" + hex(c, 2));
            }
            inString = plain;
        }
        t = ".byte ";
        for (std::size_t k = 0; k < parts.size(); ++k)
            t += (k ? "," : "") + parts[k];
        break;
    }
    default:
        t = ".byte ";
        for (int k = 0; k < row.len; ++k) {
            if (k) t += ',';
            t += "$" + hex(byteAt(row.bank, row.addr + k), 2);
        }
        break;
    }
    return qstr(t);
}

QString DisassemblyModel::rowText(int r) const {
    const Row &row = this->row(r);
    return row.kind == RowKind::Instruction ? instructionText(row) : dataText(row);
}

bool DisassemblyModel::targetOf(int r, ViewPlace &out) const {
    const Row &row = this->row(r);
    std::int32_t target = -1;
    const std::int32_t w = byteAt(row.bank, row.addr + 1) | byteAt(row.bank, row.addr + 2) << 8;
    // Only relative, absolute, indexed-absolute and indirect instructions lead somewhere;
    // zero-page operands do not.
    if (row.kind == RowKind::Instruction) {
        const OpInfo &op = kOpcodes[byteAt(row.bank, row.addr)];
        if (row.len < sizeOfMode(op.mode)) return false;
        if (op.mode == Mode::Rel) target = branchTarget(row.addr, byteAt(row.bank, row.addr + 1));
        if (op.mode == Mode::Abs || op.mode == Mode::Abx || op.mode == Mode::Aby ||
            op.mode == Mode::Ind)
            target = w;
    } else if (row.kind == RowKind::Word || row.kind == RowKind::RtsWord) {
        target = byteAt(row.bank, row.addr) | byteAt(row.bank, row.addr + 1) << 8;
        if (row.kind == RowKind::RtsWord) target = (target + 1) & 0xFFFF;
    }
    if (target < 0) return false;
    out = resolve(row.bank, target);
    // False when the target resolves to no bank, so there is nowhere in the table to go.
    return out.bank >= 0;
}

std::vector<CrossRef> DisassemblyModel::refsTo(int r) const {
    const Row &row = this->row(r);
    std::vector<CrossRef> out;
    // References to any byte of the row count, including its operand bytes and the second byte of
    // a word.
    for (int k = 0; k < row.len; ++k) {
        const auto it = refs_.find({row.bank, row.addr + k});
        if (it != refs_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

QVariant DisassemblyModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const int r = index.row();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColPlace:
            return placeText(placeOf(r));
        case ColFrom:
            return fromText(r);
        case ColBytes:
            return bytesText(r);
        case ColLabel:
            return labelText(r);
        case ColText:
            return rowText(r);
        case ColComment:
            return commentText(r);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        const Row &row = this->row(r);
        const ByteAttr a = view_->banks[static_cast<std::size_t>(row.bank)].at(row.addr);
        QString tip =
            QString("%1: %2, from the %3")
                .arg(placeText(placeOf(r)), row.kind == RowKind::Instruction ? "code" : "data",
                     provenanceName(a.from));
        const std::size_t refs = refsTo(r).size();
        if (refs) tip += QString("\n%1 reference%2").arg(refs).arg(refs == 1 ? "" : "s");
        return tip;
    }
    if (role == Qt::ForegroundRole) {
        const QPalette p = QApplication::palette();
        // The helper columns and data rows a step towards the background, in light and dark
        // themes alike; code in the theme's text colour.
        const QColor text = p.color(QPalette::Text), base = p.color(QPalette::Base);
        // Three fifths text and two fifths background: black text on white gives 102, a mid grey.
        const QColor quiet((text.red() * 3 + base.red() * 2) / 5,
                           (text.green() * 3 + base.green() * 2) / 5,
                           (text.blue() * 3 + base.blue() * 2) / 5);
        if (index.column() == ColPlace || index.column() == ColFrom || index.column() == ColBytes)
            return quiet;
        if (index.column() == ColComment) return p.color(QPalette::Link);
        // Data rows get the quiet colour only in the text column; their label and comment columns
        // follow the rules above.
        if (index.column() == ColText && row(r).kind != RowKind::Instruction) return quiet;
        return {};
    }
    return {};
}

QVariant DisassemblyModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char *const kTitles[] = {"Address",     "",       "Bytes", "Label",
                                              "Instruction", "Comment"};
        return section >= 0 && section < ColumnCount ? QString(kTitles[section]) : QString();
    }
    // The ColFrom column has an empty title, so this tooltip is what explains its letters.
    if (role == Qt::ToolTipRole && section == ColFrom)
        return QString("Which step decided the line: V trace, S validity scan, L linear scan, "
                       "C code/data log, F label file, R jump table, I listing rule, U user, "
                       "P project file, T table");
    return {};
}

} // namespace orvane::ui

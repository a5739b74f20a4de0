// The disassembly window's table: one row per instruction or run of data of the analysed
// game, drawn from the analysis's byte model and the project's names and comments. It holds no
// widget; the view asks it only for the rows it shows.
#pragma once

#include "engine/ViewAnalysis.h"
#include "project/Project.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane::ui {

/// A place of the view: a bank index of the analysis (-1: RAM, registers, nowhere in the ROM)
/// and a shown CPU address.
struct ViewPlace {
    int bank = -1;
    std::int32_t addr = 0;
    bool operator==(const ViewPlace &o) const { return bank == o.bank && addr == o.addr; }
    bool operator!=(const ViewPlace &o) const { return !(*this == o); }
    bool operator<(const ViewPlace &o) const {
        return bank != o.bank ? bank < o.bank : addr < o.addr;
    }
};

/// How one place reaches another.
enum class RefKind : std::uint8_t { Call, Jump, Branch, Read, Write, Pointer, Table };

struct CrossRef {
    ViewPlace from; // the instruction or table entry
    RefKind kind;
};

class DisassemblyModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ColPlace, ColFrom, ColBytes, ColLabel, ColText, ColComment, ColumnCount };
    enum class RowKind : std::uint8_t { Instruction, Bytes, Word, RtsWord, Text };

    struct Row {
        int bank;
        std::int32_t addr;
        std::uint8_t len;
        RowKind kind;
    };

    explicit DisassemblyModel(QObject *parent = nullptr);

    /// Takes a new analysis and project (both kept by the caller) and rebuilds every row.
    void setContent(const ViewAnalysis *view, const Project *project, std::string labelPrefix);
    /// Rebuilds the rows, names and references from the content as it is now.
    void rebuild();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    const Row &row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    /// The row whose bytes hold the place; -1 for none.
    int rowOf(const ViewPlace &p) const;
    ViewPlace placeOf(int r) const { return {row(r).bank, row(r).addr}; }
    /// The first row of bank index b.
    int firstRowOfBank(int b) const;

    /// The texts of the columns (the view shows these).
    QString placeText(const ViewPlace &p) const;
    QString bytesText(int r) const;
    QString labelText(int r) const;
    QString rowText(int r) const;
    QString commentText(int r) const;
    QString fromText(int r) const;

    /// The name of a place, project or generated; "" where it has none.
    std::string nameOf(const ViewPlace &p) const;
    /// The place a label name stands for.
    bool placeOfName(const std::string &name, ViewPlace &out) const;
    /// Every name, for completion.
    std::vector<std::string> names() const;
    /// The place the instruction or address entry of row r leads to in the ROM; false when
    /// it names no place there.
    bool targetOf(int r, ViewPlace &out) const;
    /// Who calls, jumps to, reads or writes any byte of row r.
    std::vector<CrossRef> refsTo(int r) const;
    /// The place a reference from bank index `from` to CPU address addr names.
    ViewPlace resolve(int from, std::int32_t addr) const;
    /// The project's Place of a view place (bank number in a banked view, -1 otherwise).
    Place projectPlace(const ViewPlace &p) const;
    /// The view place of a project Place; bank -1 when no bank of the view holds it.
    ViewPlace viewPlace(const Place &p) const;

    const ViewAnalysis *view() const { return view_; }

  private:
    void buildRows();
    void buildNames();
    void buildRefs();
    void addRef(const ViewPlace &to, const CrossRef &ref);
    /// The range type the project gives byte addr of bank b, or -1.
    int rangeTypeAt(int b, std::int32_t addr) const;
    const ProjectRange *rangeAt(int b, std::int32_t addr) const;
    std::string operandName(int bank, std::int32_t target, int width) const;
    QString instructionText(const Row &row) const;
    QString dataText(const Row &row) const;
    std::uint8_t byteAt(int b, std::int32_t addr) const;

    const ViewAnalysis *view_ = nullptr;
    const Project *project_ = nullptr;
    std::string prefix_ = "LBL_";
    std::vector<Row> rows_;
    std::vector<int> bankFirstRow_;             // per bank index, then one past the last row
    std::map<ViewPlace, std::string> names_;    // project names and generated ones
    std::map<std::string, ViewPlace> byName_;   // the other way
    std::map<ViewPlace, std::string> comments_; // line comments
    std::map<ViewPlace, std::vector<CrossRef>> refs_;
    std::vector<std::vector<const ProjectRange *>> ranges_; // per bank index, by start
};

/// "call", "jump", "branch", "read", "write", "pointer", "table entry".
const char *refKindName(RefKind k);
/// One short name of an analysis step ("trace", "log", "label file", "user", ...).
const char *provenanceName(Provenance p);

} // namespace orvane::ui

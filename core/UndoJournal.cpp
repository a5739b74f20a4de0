#include "core/UndoJournal.h"

#include "core/ByteRuns.h"
#include "core/Crc32.h"
#include "core/FileIo.h"

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace orvane {

namespace {

const std::uint8_t kMagic[8] = {'O', 'R', 'V', 'U', 'N', 'D', 'O', 1};
// Equal bytes between two changes are kept inside one run when that is no larger than a run
// header of its own (offset and two lengths, 16 bytes, for two copies of the gap).
constexpr std::size_t kBridge = 8;

void put(std::vector<std::uint8_t> &v, std::uint64_t n, int bytes) {
    for (int k = 0; k < bytes; ++k)
        v.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
}

class Reader {
  public:
    Reader(const std::uint8_t *p, std::size_t n) : p_(p), n_(n) {}
    bool get(std::uint64_t &out, int bytes) {
        if (n_ - pos_ < static_cast<std::size_t>(bytes)) return false;
        out = 0;
        for (int k = 0; k < bytes; ++k)
            out |= static_cast<std::uint64_t>(p_[pos_++]) << (8 * k);
        return true;
    }
    bool take(std::uint64_t count, std::vector<std::uint8_t> &out) {
        if (count > n_ - pos_) return false;
        out.assign(p_ + pos_, p_ + pos_ + count);
        pos_ += static_cast<std::size_t>(count);
        return true;
    }
    bool done() const { return pos_ == n_; }

  private:
    const std::uint8_t *p_;
    std::size_t n_, pos_ = 0;
};

bool decodeEntry(const std::uint8_t *p, std::size_t n, JournalEntry &e) {
    Reader r(p, n);
    std::uint64_t jobLength = 0, time = 0, crcBefore = 0, crcAfter = 0, runs = 0;
    std::vector<std::uint8_t> job;
    if (!r.get(jobLength, 1) || !r.take(jobLength, job) || !r.get(time, 8) ||
        !r.get(e.sizeBefore, 8) || !r.get(e.sizeAfter, 8) || !r.get(crcBefore, 4) ||
        !r.get(crcAfter, 4) || !r.get(runs, 4))
        return false;
    e.job.assign(job.begin(), job.end());
    e.time = static_cast<std::int64_t>(time);
    e.crcBefore = static_cast<std::uint32_t>(crcBefore);
    e.crcAfter = static_cast<std::uint32_t>(crcAfter);
    std::uint64_t lastEnd = 0;
    for (std::uint64_t k = 0; k < runs; ++k) {
        JournalRun run;
        std::uint64_t beforeLength = 0, afterLength = 0;
        if (!r.get(run.offset, 8) || !r.get(beforeLength, 4) || !r.get(afterLength, 4) ||
            !r.take(beforeLength, run.before) || !r.take(afterLength, run.after))
            return false;
        // In order, inside both files, and only the last may change the length.
        const bool last = k + 1 == runs;
        if (run.offset < lastEnd || run.offset > e.sizeBefore || run.offset > e.sizeAfter ||
            beforeLength > e.sizeBefore - run.offset || afterLength > e.sizeAfter - run.offset ||
            (!last && beforeLength != afterLength))
            return false;
        lastEnd = run.offset + beforeLength;
        e.runs.push_back(std::move(run));
    }
    return r.done();
}

void encodeEntry(const JournalEntry &e, std::vector<std::uint8_t> &out) {
    std::vector<std::uint8_t> body;
    const std::size_t jobLength = std::min<std::size_t>(e.job.size(), 255);
    body.push_back(static_cast<std::uint8_t>(jobLength));
    body.insert(body.end(), e.job.begin(), e.job.begin() + static_cast<long>(jobLength));
    put(body, static_cast<std::uint64_t>(e.time), 8);
    put(body, e.sizeBefore, 8);
    put(body, e.sizeAfter, 8);
    put(body, e.crcBefore, 4);
    put(body, e.crcAfter, 4);
    put(body, e.runs.size(), 4);
    for (const JournalRun &r : e.runs) {
        put(body, r.offset, 8);
        put(body, r.before.size(), 4);
        put(body, r.after.size(), 4);
        body.insert(body.end(), r.before.begin(), r.before.end());
        body.insert(body.end(), r.after.begin(), r.after.end());
    }
    put(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    put(out, crc32Of(body), 4);
}

bool leaves(const JournalEntry &e, const std::vector<std::uint8_t> &file) {
    return file.size() == e.sizeAfter && crc32Of(file) == e.crcAfter;
}
bool startsFrom(const JournalEntry &e, const std::vector<std::uint8_t> &file) {
    return file.size() == e.sizeBefore && crc32Of(file) == e.crcBefore;
}

bool writeJournal(const std::string &game, const std::vector<JournalEntry> &entries) {
    const std::string path = journalPathOf(game);
    if (entries.empty()) return removeFile(path);
    const std::vector<std::uint8_t> bytes = encodeJournal(entries);
    return writeNewFile(path, std::string(bytes.begin(), bytes.end()));
}

// Writes the runs' bytes (`after` or `before`) into the game and gives it its length.
bool writeRuns(const std::string &game, const std::vector<JournalRun> &runs, bool forward,
               std::uint64_t size) {
    for (const JournalRun &r : runs) {
        const std::vector<std::uint8_t> &bytes = forward ? r.after : r.before;
        if (!bytes.empty() &&
            !writeInPlace(game, static_cast<long long>(r.offset), bytes.data(), bytes.size()))
            return false;
    }
    if (fileLength(game) == static_cast<long long>(size)) return true;
    return ::truncate(game.c_str(), static_cast<off_t>(size)) == 0;
}

// After a failed game write: when the game is still as it was, the entry just recorded is taken
// out again; otherwise it stays, so whatever was written can still be recognised.
void withdraw(const std::string &game, const JournalEntry &entry) {
    std::vector<std::uint8_t> now;
    std::vector<JournalEntry> entries;
    if (!readFile(game, now) || !startsFrom(entry, now) || !readJournal(game, entries)) return;
    if (!entries.empty() && entries.back().crcAfter == entry.crcAfter &&
        entries.back().sizeAfter == entry.sizeAfter) {
        entries.pop_back();
        writeJournal(game, entries);
    }
}

std::string utcText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    char buf[32];
    if (!::gmtime_r(&tt, &tm) || !std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm))
        return "?";
    return buf;
}

} // namespace

std::string journalPathOf(const std::string &game) {
    const std::size_t slash = game.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return game.substr(0, nameAt) + "." + game.substr(nameAt) + ".undo";
}

JournalEntry journalEntryOf(const std::string &job, const std::vector<std::uint8_t> &before,
                            const std::vector<std::uint8_t> &after) {
    JournalEntry e;
    e.job = job;
    e.time = static_cast<std::int64_t>(std::time(nullptr));
    e.sizeBefore = before.size();
    e.sizeAfter = after.size();
    e.crcBefore = crc32Of(before);
    e.crcAfter = crc32Of(after);
    const std::size_t common = std::min(before.size(), after.size());
    auto bytes = [](const std::vector<std::uint8_t> &v, std::size_t from, std::size_t to) {
        return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                         v.begin() + static_cast<long>(to));
    };
    for (const auto &[first, end] : changedRuns(before, after, kBridge))
        e.runs.push_back({first, bytes(before, first, end), bytes(after, first, end)});
    if (before.size() != after.size()) {
        // The tail of the longer file joins the last run when that run ends where it starts.
        if (e.runs.empty() || e.runs.back().offset + e.runs.back().before.size() != common)
            e.runs.push_back({common, {}, {}});
        JournalRun &tail = e.runs.back();
        tail.before.insert(tail.before.end(), before.begin() + static_cast<long>(common),
                           before.end());
        tail.after.insert(tail.after.end(), after.begin() + static_cast<long>(common), after.end());
    }
    return e;
}

std::vector<std::uint8_t> encodeJournal(const std::vector<JournalEntry> &entries) {
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    for (const JournalEntry &e : entries)
        encodeEntry(e, out);
    return out;
}

bool decodeJournal(const std::vector<std::uint8_t> &bytes, std::vector<JournalEntry> &entries) {
    entries.clear();
    if (bytes.size() < sizeof kMagic ||
        !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return false;
    std::size_t pos = sizeof kMagic;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 8) return false;
        const std::size_t length = static_cast<std::size_t>(bytes[pos]) | bytes[pos + 1] << 8 |
                                   bytes[pos + 2] << 16 |
                                   static_cast<std::size_t>(bytes[pos + 3]) << 24;
        if (length > bytes.size() - pos - 8) return false;
        const std::uint8_t *body = bytes.data() + pos + 4;
        const std::uint8_t *c = body + length;
        const std::uint32_t crc = static_cast<std::uint32_t>(c[0]) | c[1] << 8 | c[2] << 16 |
                                  static_cast<std::uint32_t>(c[3]) << 24;
        JournalEntry e;
        if (crc32Of(body, length) != crc || !decodeEntry(body, length, e)) return false;
        entries.push_back(std::move(e));
        pos += length + 8;
    }
    return true;
}

bool undoEntry(const JournalEntry &entry, std::vector<std::uint8_t> &file) {
    if (!leaves(entry, file)) return false;
    std::vector<std::uint8_t> restored = file;
    for (auto r = entry.runs.rbegin(); r != entry.runs.rend(); ++r) {
        const auto at = restored.begin() + static_cast<long>(r->offset);
        if (r->offset + r->after.size() > restored.size() ||
            !std::equal(r->after.begin(), r->after.end(), at))
            return false;
        const auto next = restored.erase(at, at + static_cast<long>(r->after.size()));
        restored.insert(next, r->before.begin(), r->before.end());
    }
    if (!startsFrom(entry, restored)) return false;
    file = std::move(restored);
    return true;
}

bool readJournal(const std::string &game, std::vector<JournalEntry> &entries) {
    entries.clear();
    const std::string path = journalPathOf(game);
    if (fileLength(path) < 0) return true;
    std::vector<std::uint8_t> bytes;
    return readFile(path, bytes) && decodeJournal(bytes, entries);
}

GameWrite recordChange(const std::string &game, const JournalEntry &entry) {
    std::vector<JournalEntry> entries;
    if (!readJournal(game, entries)) return GameWrite::JournalDamaged;
    while (!entries.empty()) {
        const JournalEntry &last = entries.back();
        const bool reached = last.sizeAfter == entry.sizeBefore && last.crcAfter == entry.crcBefore;
        const bool neverMade =
            last.sizeBefore == entry.sizeBefore && last.crcBefore == entry.crcBefore;
        if (reached || !neverMade) break;
        entries.pop_back();
    }
    // The game was changed elsewhere since the last entry: the entries before can never be
    // undone again, and are not kept.
    if (!entries.empty() && (entries.back().sizeAfter != entry.sizeBefore ||
                             entries.back().crcAfter != entry.crcBefore))
        entries.clear();
    entries.push_back(entry);
    return writeJournal(game, entries) ? GameWrite::Written : GameWrite::JournalFailed;
}

GameWrite writeGameInPlace(const std::string &game, const std::string &job, long long offset,
                           const std::uint8_t *data, std::size_t count, bool journal) {
    if (!journal || offset < 0)
        return writeInPlace(game, offset, data, count) ? GameWrite::Written : GameWrite::GameFailed;
    std::vector<std::uint8_t> before;
    if (!readFile(game, before)) return GameWrite::GameFailed;
    std::vector<std::uint8_t> after = before;
    const std::size_t at = static_cast<std::size_t>(offset);
    if (at + count > after.size()) after.resize(at + count, 0); // as the write itself grows it
    std::copy_n(data, count, after.begin() + static_cast<long>(at));
    const JournalEntry entry = journalEntryOf(job, before, after);
    const bool changes = !entry.runs.empty();
    if (changes)
        if (GameWrite r = recordChange(game, entry); r != GameWrite::Written) return r;
    if (writeInPlace(game, offset, data, count)) return GameWrite::Written;
    if (changes) withdraw(game, entry);
    return GameWrite::GameFailed;
}

GameWrite rewriteGame(const std::string &game, const std::string &job,
                      const std::vector<std::uint8_t> &content, bool journal) {
    std::vector<std::uint8_t> before;
    if (!readFile(game, before)) return GameWrite::GameFailed;
    const JournalEntry entry = journalEntryOf(job, before, content);
    if (entry.runs.empty()) return GameWrite::Written;
    if (journal)
        if (GameWrite r = recordChange(game, entry); r != GameWrite::Written) return r;
    if (writeRuns(game, entry.runs, true, entry.sizeAfter)) return GameWrite::Written;
    if (journal) withdraw(game, entry);
    return GameWrite::GameFailed;
}

std::string gameWriteRefusal(GameWrite result) {
    switch (result) {
    case GameWrite::Written:
        return "";
    case GameWrite::JournalDamaged:
        return "Attempt failed: The undo journal is damaged; nothing written.";
    case GameWrite::JournalFailed:
        return "Attempt failed: Cannot write the undo journal; nothing written.";
    case GameWrite::GameFailed:
        break;
    }
    return "Attempt failed: Cannot write to the game file.";
}

int procWriteGame(Workspace &ws, const std::string &game, const std::string &job, long long offset,
                  const std::uint8_t *data, std::size_t count) {
    const GameWrite r =
        writeGameInPlace(game, job, offset, data, count, ws.options.UndoJournal != 0);
    if (r == GameWrite::Written) return 0;
    ws.updateStatus(gameWriteRefusal(r));
    return 1;
}

UndoResult undoLastChange(const std::string &game, JournalEntry *undone) {
    if (fileLength(game) <= 0) return UndoResult::GameMissing;
    std::vector<JournalEntry> entries;
    if (!readJournal(game, entries)) return UndoResult::JournalDamaged;
    if (entries.empty()) return UndoResult::NothingToUndo;
    std::vector<std::uint8_t> file;
    if (!readFile(game, file)) return UndoResult::GameFailed;
    const JournalEntry last = entries.back();
    if (undone) *undone = last;
    if (!leaves(last, file)) {
        if (!startsFrom(last, file)) return UndoResult::GameChanged;
        // Recorded, but the game was never written: forget the change, touch nothing.
        entries.pop_back();
        writeJournal(game, entries);
        return UndoResult::NeverReached;
    }
    if (!undoEntry(last, file)) return UndoResult::JournalDamaged;
    // The game first: should the journal not follow, the entry left behind is recognised as
    // one that never reached the game.
    if (!writeRuns(game, last.runs, false, last.sizeBefore)) return UndoResult::GameFailed;
    entries.pop_back();
    writeJournal(game, entries);
    return UndoResult::Undone;
}

int procUndo(Workspace &ws, const std::string &game) {
    JournalEntry e;
    switch (undoLastChange(game, &e)) {
    case UndoResult::Undone:
        ws.updateStatus("Undone: " + e.job + " (" + utcText(e.time) + " UTC).");
        return 0;
    case UndoResult::NothingToUndo:
        ws.updateStatus("Attempt failed: Nothing to undo.");
        break;
    case UndoResult::GameChanged:
        ws.updateStatus("Attempt failed: The game changed since; nothing undone.");
        break;
    case UndoResult::NeverReached:
        ws.updateStatus("Attempt failed: The last change never reached the game; nothing undone.");
        break;
    case UndoResult::JournalDamaged:
        ws.updateStatus("Attempt failed: The undo journal is damaged; nothing undone.");
        break;
    case UndoResult::GameMissing:
        ws.updateStatus("Attempt failed: NES game not found.");
        break;
    case UndoResult::GameFailed:
        ws.updateStatus("Attempt failed: Cannot write to the game file.");
        break;
    }
    return 1;
}

} // namespace orvane

// The undo journal: a small file beside the game (".NAME.undo") that records each change a job
// makes to the game in place (the job, the time, the changed bytes before and after, and the
// size and CRC-32 of the whole file before and after). It is written before the game, so a job
// interrupted between the two loses nothing, and it holds only the bytes that changed.
#pragma once

#include "core/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// The file's bytes at `offset` before and after a change. Only the last run of an entry may
/// differ in length: it then holds the tail of a file that grew or shrank.
struct JournalRun {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> before, after;
};

struct JournalEntry {
    std::string job;
    std::int64_t time = 0; // seconds since 1970-01-01 UTC
    std::uint64_t sizeBefore = 0, sizeAfter = 0;
    std::uint32_t crcBefore = 0, crcAfter = 0;
    std::vector<JournalRun> runs;
};

/// The journal of a game: ".NAME.undo" in the game's folder.
std::string journalPathOf(const std::string &game);
/// The entry that turns `before` into `after`, holding only the bytes that differ.
JournalEntry journalEntryOf(const std::string &job, const std::vector<std::uint8_t> &before,
                            const std::vector<std::uint8_t> &after);
std::vector<std::uint8_t> encodeJournal(const std::vector<JournalEntry> &entries);
/// False when the bytes are not a whole, undamaged journal.
bool decodeJournal(const std::vector<std::uint8_t> &bytes, std::vector<JournalEntry> &entries);
/// Puts back what `entry` changed in `file`; false (file unchanged) when the file is not what
/// the entry left.
bool undoEntry(const JournalEntry &entry, std::vector<std::uint8_t> &file);
/// The game's journal entries, oldest first; false when the journal is damaged (none is fine).
bool readJournal(const std::string &game, std::vector<JournalEntry> &entries);
/// Adds an entry to the game's journal, first dropping entries whose change never reached the
/// game (the game is still what they started from).
enum class GameWrite { Written, JournalDamaged, JournalFailed, GameFailed };
GameWrite recordChange(const std::string &game, const JournalEntry &entry);

/// Writes `count` bytes at `offset` into the game in place (the byte range and nothing else);
/// with `journal` on, the change goes into the journal first.
GameWrite writeGameInPlace(const std::string &game, const std::string &job, long long offset,
                           const std::uint8_t *data, std::size_t count, bool journal);
/// Makes the game hold `content`, writing only the bytes that differ and its new length;
/// journalled as writeGameInPlace.
GameWrite rewriteGame(const std::string &game, const std::string &job,
                      const std::vector<std::uint8_t> &content, bool journal);
/// The status line of a write that failed.
std::string gameWriteRefusal(GameWrite result);
/// writeGameInPlace with the workspace's journal setting; posts the refusal and returns 1 when
/// the write failed.
int procWriteGame(Workspace &ws, const std::string &game, const std::string &job, long long offset,
                  const std::uint8_t *data, std::size_t count);

enum class UndoResult {
    Undone,
    NothingToUndo,
    GameChanged,  // the game is not what the last change left
    NeverReached, // the last change was recorded but never made; dropped, the game untouched
    JournalDamaged,
    GameMissing,
    GameFailed,
};
/// Puts back the last change recorded for the game, only when the game is still what that
/// change left; `undone` receives the entry.
UndoResult undoLastChange(const std::string &game, JournalEntry *undone = nullptr);
/// undoLastChange with its status line; returns 1 when nothing was undone.
int procUndo(Workspace &ws, const std::string &game);

} // namespace orvane

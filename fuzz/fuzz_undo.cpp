// The undo journal over arbitrary bytes. The first byte chooses the case: a journal file as
// read from disk (whatever decodes must encode back to the same entries, and undoing an entry
// either leaves the file alone or gives it the size the entry started from), or two versions
// of a game (the entry between them must undo the change exactly and survive the file format).
#include "core/UndoJournal.h"
#include "fuzz/FuzzInput.h"

#include <string>
#include <vector>

using namespace orvane;

namespace {

void readJournalBytes(const std::vector<std::uint8_t> &bytes) {
    std::vector<JournalEntry> entries;
    if (!decodeJournal(bytes, entries)) return;
    const std::vector<std::uint8_t> written = encodeJournal(entries);
    std::vector<JournalEntry> back;
    fuzz::check(decodeJournal(written, back));
    fuzz::check(encodeJournal(back) == written);
    for (const JournalEntry &e : entries) {
        std::vector<std::uint8_t> file = bytes;
        if (undoEntry(e, file))
            fuzz::check(file.size() == e.sizeBefore);
        else
            fuzz::check(file == bytes);
    }
}

void twoVersions(fuzz::Reader &in) {
    const std::size_t split = in.restSize() == 0 ? 0 : (in.byte() * in.restSize()) / 256;
    const std::uint8_t *p = in.rest();
    const std::vector<std::uint8_t> before(p, p + split);
    const std::vector<std::uint8_t> after(p + split, p + in.restSize());
    const JournalEntry e = journalEntryOf("fuzz", before, after);
    std::vector<JournalEntry> back;
    fuzz::check(decodeJournal(encodeJournal({e}), back) && back.size() == 1);
    std::vector<std::uint8_t> file = after;
    fuzz::check(undoEntry(back[0], file));
    fuzz::check(file == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Reader in(data, size);
    if (in.flag())
        twoVersions(in);
    else
        readJournalBytes(std::vector<std::uint8_t>(in.rest(), in.rest() + in.restSize()));
    return 0;
}

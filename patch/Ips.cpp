#include "patch/Ips.h"

#include "core/ByteRuns.h"
#include "core/Hex.h"

#include <algorithm>

namespace orvane {

namespace {

const char kDamaged[] = "Attempt failed: The IPS patch is damaged: ";
constexpr std::size_t kRecordHead = 5; // offset and length
// A run of equal bytes this long is cheaper as an RLE record (8 bytes) than inside a plain one,
// even when it splits that record in two.
constexpr std::size_t kRleWorth = 14;
constexpr std::size_t kMaxRecord = 0xFFFF;

std::uint32_t be24(const std::uint8_t *p) {
    return p[0] << 16 | p[1] << 8 | p[2];
}
std::uint32_t be16(const std::uint8_t *p) {
    return p[0] << 8 | p[1];
}

void put24(std::vector<std::uint8_t> &v, std::size_t n) {
    v.push_back(static_cast<std::uint8_t>(n >> 16));
    v.push_back(static_cast<std::uint8_t>(n >> 8));
    v.push_back(static_cast<std::uint8_t>(n));
}
void put16(std::vector<std::uint8_t> &v, std::size_t n) {
    v.push_back(static_cast<std::uint8_t>(n >> 8));
    v.push_back(static_cast<std::uint8_t>(n));
}

struct Record {
    std::size_t offset, length;
    bool rle;
};

// Splits the changed range [from, to) of `modified` into records: long runs of one byte as RLE
// records, the rest as plain records of at most 65535 bytes.
void addRecords(const std::vector<std::uint8_t> &modified, std::size_t from, std::size_t to,
                std::vector<Record> &records) {
    std::size_t plainStart = from;
    auto flushPlain = [&](std::size_t end) {
        for (std::size_t p = plainStart; p < end; p += kMaxRecord)
            records.push_back({p, std::min(kMaxRecord, end - p), false});
    };
    std::size_t i = from;
    while (i < to) {
        std::size_t run = 1;
        while (i + run < to && modified[i + run] == modified[i])
            ++run;
        if (run >= kRleWorth) {
            flushPlain(i);
            for (std::size_t p = i; p < i + run; p += kMaxRecord)
                records.push_back({p, std::min(kMaxRecord, i + run - p), true});
            plainStart = i + run;
        }
        i += run;
    }
    flushPlain(to);
}

} // namespace

bool applyIps(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
              std::vector<std::uint8_t> &out, std::string &error) {
    out.clear();
    const std::size_t n = patch.size();
    if (n < 5 || !std::equal(patch.begin(), patch.begin() + 5, "PATCH")) {
        error = "Attempt failed: Not an IPS patch.";
        return false;
    }
    std::vector<std::uint8_t> file = game;
    std::size_t pos = 5;
    for (;;) {
        if (pos + 3 > n) {
            error = std::string(kDamaged) + "it has no EOF marker.";
            return false;
        }
        const std::uint32_t offset = be24(&patch[pos]);
        if (offset == kIpsEofOffset) {
            pos += 3;
            break;
        }
        if (pos + kRecordHead > n) {
            error = std::string(kDamaged) + "it ends inside a record.";
            return false;
        }
        std::size_t length = be16(&patch[pos + 3]);
        const bool rle = length == 0;
        pos += kRecordHead;
        if (rle) {
            if (pos + 3 > n) {
                error = std::string(kDamaged) + "it ends inside a record.";
                return false;
            }
            length = be16(&patch[pos]);
            if (length == 0) {
                error = std::string(kDamaged) + "an RLE record at $" +
                        retHexLong(static_cast<std::int32_t>(offset), 6) + " repeats nothing.";
                return false;
            }
        } else if (pos + length > n) {
            error = std::string(kDamaged) + "it ends inside a record.";
            return false;
        }
        if (offset + length > kIpsLimit) {
            error = "Attempt failed: The IPS patch writes past 16 MB (record at $" +
                    retHexLong(static_cast<std::int32_t>(offset), 6) + ").";
            return false;
        }
        // A record past the end of the file grows it; a gap before it is zero-filled.
        if (offset + length > file.size()) file.resize(offset + length, 0);
        if (rle) {
            std::fill_n(file.begin() + offset, length, patch[pos + 2]);
            pos += 3;
        } else {
            std::copy_n(patch.begin() + static_cast<long>(pos), length, file.begin() + offset);
            pos += length;
        }
    }
    if (pos + 3 == n) {
        // The truncation extension: the size the patched file is cut to.
        const std::size_t size = be24(&patch[pos]);
        if (size < file.size()) file.resize(size);
    } else if (pos != n) {
        error = std::string(kDamaged) + dec(static_cast<long long>(n - pos)) +
                " bytes follow its EOF marker.";
        return false;
    }
    out = std::move(file);
    return true;
}

bool createIps(const std::vector<std::uint8_t> &original, const std::vector<std::uint8_t> &modified,
               std::vector<std::uint8_t> &patch, std::string &error) {
    patch.clear();
    if (original.size() > kIpsLimit || modified.size() > kIpsLimit) {
        error = "Attempt failed: IPS reaches only the first 16 MB of a file; use BPS.";
        return false;
    }
    // Every byte past the original's end is written, whatever its value.
    const std::size_t common = std::min(original.size(), modified.size());
    std::vector<Record> records;
    std::size_t i = 0;
    // Short stretches of equal bytes are bridged: a new record costs 5 bytes of its own.
    for (auto [first, end] : changedRuns(original, modified, kRecordHead)) {
        if (end == common && modified.size() > common) end = modified.size();
        addRecords(modified, first, end, records);
        i = end;
    }
    if (modified.size() > common && i < modified.size())
        addRecords(modified, std::max(i, common), modified.size(), records);

    patch.assign({'P', 'A', 'T', 'C', 'H'});
    for (Record r : records) {
        if (r.offset == kIpsEofOffset) {
            // Start one byte earlier, writing the byte before as it is in the modified file.
            put24(patch, kIpsEofOffset - 1);
            put16(patch, 2);
            patch.push_back(modified[kIpsEofOffset - 1]);
            patch.push_back(modified[kIpsEofOffset]);
            if (r.length == 1) continue;
            r.offset += 1;
            r.length -= 1;
        }
        put24(patch, r.offset);
        if (r.rle) {
            put16(patch, 0);
            put16(patch, r.length);
            patch.push_back(modified[r.offset]);
        } else {
            put16(patch, r.length);
            patch.insert(patch.end(), modified.begin() + static_cast<long>(r.offset),
                         modified.begin() + static_cast<long>(r.offset + r.length));
        }
    }
    patch.insert(patch.end(), {'E', 'O', 'F'});
    if (modified.size() < original.size()) put24(patch, modified.size());
    return true;
}

} // namespace orvane

#include "patch/Bps.h"

#include "core/Crc32.h"
#include "core/Hex.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

const char kDamaged[] = "Attempt failed: The BPS patch is damaged: ";
constexpr std::size_t kFooter = 12; // three CRC-32s
enum Action { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

std::uint32_t le32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put32(std::vector<std::uint8_t> &v, std::uint32_t n) {
    for (int k = 0; k < 4; ++k)
        v.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
}

std::string hex8(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    for (int k = 7; k >= 0; --k, v >>= 4)
        s[static_cast<std::size_t>(k)] = digits[v & 15];
    return s;
}

// Reads the patch's numbers; every read is checked against `end`.
class Reader {
  public:
    Reader(const std::vector<std::uint8_t> &p, std::size_t end) : p_(p), end_(end) {}
    bool number(std::uint64_t &out) {
        std::uint64_t data = 0, shift = 1;
        for (int k = 0; k < 10; ++k) {
            if (pos_ >= end_) return false;
            const std::uint8_t x = p_[pos_++];
            data += (x & 0x7F) * shift;
            if (x & 0x80) {
                out = data;
                return true;
            }
            // Ten bytes hold 64 bits; a longer number is damage, not a file size.
            if (shift > (std::uint64_t{1} << 56)) return false;
            shift <<= 7;
            data += shift;
        }
        return false;
    }
    bool skip(std::uint64_t n) {
        if (n > end_ - pos_) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    std::size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ >= end_; }

  private:
    const std::vector<std::uint8_t> &p_;
    std::size_t end_;
    std::size_t pos_ = 0;
};

// A signed relative offset: the low bit is the sign.
bool moveBy(std::uint64_t coded, std::uint64_t &at, std::uint64_t limit) {
    const std::uint64_t distance = coded >> 1;
    if (coded & 1) {
        if (distance > at) return false;
        at -= distance;
    } else {
        if (distance > limit - at) return false;
        at += distance;
    }
    return true;
}

} // namespace

void putBpsNumber(std::vector<std::uint8_t> &out, std::uint64_t n) {
    for (;;) {
        const std::uint8_t x = n & 0x7F;
        n >>= 7;
        if (n == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --n;
    }
}

bool applyBps(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
              std::vector<std::uint8_t> &out, std::string &error) {
    out.clear();
    if (patch.size() < 4 || !std::equal(patch.begin(), patch.begin() + 4, "BPS1")) {
        error = "Attempt failed: Not a BPS patch.";
        return false;
    }
    if (patch.size() < 4 + 3 + kFooter) {
        error = std::string(kDamaged) + "it is too short.";
        return false;
    }
    const std::size_t footer = patch.size() - kFooter;
    if (crc32Of(patch.data(), patch.size() - 4) != le32(&patch[patch.size() - 4])) {
        error = std::string(kDamaged) + "its checksum does not match.";
        return false;
    }
    Reader r(patch, footer);
    r.skip(4);
    std::uint64_t sourceSize = 0, targetSize = 0, metadataSize = 0;
    if (!r.number(sourceSize) || !r.number(targetSize) || !r.number(metadataSize) ||
        !r.skip(metadataSize)) {
        error = std::string(kDamaged) + "its header is cut short.";
        return false;
    }
    const std::uint32_t sourceCrc = le32(&patch[footer]);
    const std::uint32_t targetCrc = le32(&patch[footer + 4]);
    const std::uint32_t gameCrc = crc32Of(game);
    if (sourceSize != game.size() || sourceCrc != gameCrc) {
        error = "Attempt failed: The patch is for another game (it expects " +
                dec(static_cast<long long>(std::min<std::uint64_t>(sourceSize, 1ull << 62))) +
                " bytes, CRC-32 " + hex8(sourceCrc) + "; this game has " +
                dec(static_cast<long long>(game.size())) + " bytes, CRC-32 " + hex8(gameCrc) + ").";
        return false;
    }
    if (targetSize > kBpsMaxTarget) {
        error = "Attempt failed: The BPS patch makes a file larger than 64 MB.";
        return false;
    }

    std::vector<std::uint8_t> target;
    target.reserve(static_cast<std::size_t>(targetSize));
    std::uint64_t sourceAt = 0, targetAt = 0;
    const char *fault = nullptr;
    while (!r.atEnd() && !fault) {
        std::uint64_t head = 0;
        if (!r.number(head)) {
            fault = "an action is cut short.";
            break;
        }
        const std::uint64_t length = (head >> 2) + 1;
        const std::uint64_t written = target.size();
        if (length > targetSize - written) {
            fault = "it writes past the size it announces.";
            break;
        }
        switch (head & 3) {
        case SourceRead:
            // The source byte at the same place as the target byte being written.
            if (written + length > game.size())
                fault = "an action reads past the end of the game.";
            else
                target.insert(target.end(), game.begin() + static_cast<long>(written),
                              game.begin() + static_cast<long>(written + length));
            break;
        case TargetRead: {
            const std::size_t at = r.pos();
            if (!r.skip(length))
                fault = "an action is cut short.";
            else
                target.insert(target.end(), patch.begin() + static_cast<long>(at),
                              patch.begin() + static_cast<long>(at + length));
            break;
        }
        case SourceCopy: {
            std::uint64_t coded = 0;
            if (!r.number(coded)) {
                fault = "an action is cut short.";
            } else if (!moveBy(coded, sourceAt, game.size()) || length > game.size() - sourceAt) {
                fault = "an action reads past the end of the game.";
            } else {
                target.insert(target.end(), game.begin() + static_cast<long>(sourceAt),
                              game.begin() + static_cast<long>(sourceAt + length));
                sourceAt += length;
            }
            break;
        }
        case TargetCopy: {
            std::uint64_t coded = 0;
            if (!r.number(coded)) {
                fault = "an action is cut short.";
            } else if (!moveBy(coded, targetAt, written) || targetAt >= written) {
                fault = "an action copies target bytes not yet written.";
            } else {
                // Byte by byte: the copy may overlap what it writes (a repeated pattern).
                for (std::uint64_t k = 0; k < length; ++k)
                    target.push_back(target[static_cast<std::size_t>(targetAt++)]);
            }
            break;
        }
        }
    }
    if (fault) {
        error = std::string(kDamaged) + fault;
        return false;
    }
    if (target.size() != targetSize) {
        error = std::string(kDamaged) + "it makes " + dec(static_cast<long long>(target.size())) +
                " bytes, not the " + dec(static_cast<long long>(targetSize)) + " it announces.";
        return false;
    }
    if (crc32Of(target) != targetCrc) {
        error = std::string(kDamaged) + "the result's checksum does not match.";
        return false;
    }
    out = std::move(target);
    return true;
}

namespace {

// Writes the actions: the source where it still matches in place (SourceRead), a byte repeated
// from the one before (TargetCopy), a stretch found elsewhere in the source (SourceCopy, found
// through a table of 8-byte keys), and new bytes (TargetRead) for the rest.
class Encoder {
  public:
    Encoder(const std::vector<std::uint8_t> &source, const std::vector<std::uint8_t> &target,
            std::vector<std::uint8_t> &out)
        : s_(source), t_(target), out_(out), table_(kTableSize, kNone) {
        for (std::size_t p = 0; p + kKey <= s_.size(); ++p)
            table_[slot(s_.data() + p)] = static_cast<std::uint32_t>(p);
    }

    void run() {
        std::size_t i = 0;
        while (i < t_.size()) {
            const std::size_t same = matchLength(s_, i, i);
            if (same >= (literal_ == i ? 1 : 4)) {
                action(SourceRead, i, same);
                i += same;
                continue;
            }
            std::size_t repeat = 0;
            while (i > 0 && i + repeat < t_.size() && t_[i + repeat] == t_[i - 1])
                ++repeat;
            if (repeat >= 8) {
                action(TargetCopy, i, repeat);
                putOffset(static_cast<std::int64_t>(i - 1) - static_cast<std::int64_t>(targetAt_));
                targetAt_ = i - 1 + repeat;
                i += repeat;
                continue;
            }
            if (i + kKey <= t_.size()) {
                const std::uint32_t from = table_[slot(t_.data() + i)];
                const std::size_t found = from == kNone ? 0 : matchLength(s_, from, i);
                if (found >= kKey) {
                    action(SourceCopy, i, found);
                    putOffset(static_cast<std::int64_t>(from) -
                              static_cast<std::int64_t>(sourceAt_));
                    sourceAt_ = from + found;
                    i += found;
                    continue;
                }
            }
            ++i; // stays in the pending TargetRead
        }
        flushLiteral(t_.size());
    }

  private:
    static constexpr std::size_t kKey = 8;
    static constexpr std::size_t kTableSize = 1u << 16;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    static std::size_t slot(const std::uint8_t *p) {
        std::uint64_t k = 0;
        for (std::size_t j = 0; j < kKey; ++j)
            k = k << 8 | p[j];
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 48);
    }
    // How many bytes of the source from `from` equal the target from `at`.
    std::size_t matchLength(const std::vector<std::uint8_t> &src, std::size_t from,
                            std::size_t at) const {
        std::size_t n = 0;
        while (from + n < src.size() && at + n < t_.size() && src[from + n] == t_[at + n])
            ++n;
        return n;
    }
    void flushLiteral(std::size_t upTo) {
        if (literal_ >= upTo) return;
        putBpsNumber(out_, ((upTo - literal_ - 1) << 2) | TargetRead);
        out_.insert(out_.end(), t_.begin() + static_cast<long>(literal_),
                    t_.begin() + static_cast<long>(upTo));
        literal_ = upTo;
    }
    void action(Action a, std::size_t at, std::size_t length) {
        flushLiteral(at);
        putBpsNumber(out_, ((length - 1) << 2) | a);
        literal_ = at + length;
    }
    void putOffset(std::int64_t d) {
        putBpsNumber(out_, (static_cast<std::uint64_t>(d < 0 ? -d : d) << 1) | (d < 0 ? 1 : 0));
    }

    const std::vector<std::uint8_t> &s_, &t_;
    std::vector<std::uint8_t> &out_;
    std::vector<std::uint32_t> table_;
    std::size_t literal_ = 0; // start of the bytes not yet written by any action
    std::size_t sourceAt_ = 0, targetAt_ = 0;
};

} // namespace

std::vector<std::uint8_t> createBps(const std::vector<std::uint8_t> &original,
                                    const std::vector<std::uint8_t> &modified) {
    std::vector<std::uint8_t> out{'B', 'P', 'S', '1'};
    putBpsNumber(out, original.size());
    putBpsNumber(out, modified.size());
    putBpsNumber(out, 0); // no metadata
    Encoder(original, modified, out).run();
    put32(out, crc32Of(original));
    put32(out, crc32Of(modified));
    put32(out, crc32Of(out));
    return out;
}

} // namespace orvane

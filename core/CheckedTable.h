// The one bounds-checked table type: a fixed index range, reads outside it give a fixed
// value and writes outside it are dropped, so no computed index can leave the table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace orvane {

/// Entries low..high, all zero at the start. The memory comes zeroed from calloc without being
/// touched, and clear() zeroes only the span written since the last clear, so a short job pays
/// only for the entries it uses.
template <typename T> class CheckedTable {
  public:
    CheckedTable(std::int64_t low, std::int64_t high, T outside = T{})
        : low_(low), size_(static_cast<std::size_t>(high - low + 1)), outside_(outside),
          data_(static_cast<T *>(std::calloc(size_, sizeof(T)))), lo_(size_) {
        if (!data_ && size_ > 0) throw std::bad_alloc();
    }
    CheckedTable(const CheckedTable &o)
        : low_(o.low_), size_(o.size_), outside_(o.outside_),
          data_(static_cast<T *>(std::calloc(size_, sizeof(T)))), lo_(o.lo_), hi_(o.hi_) {
        if (!data_ && size_ > 0) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(static_cast<void *>(data_), o.data_, size_ * sizeof(T));
    }
    CheckedTable(CheckedTable &&o) noexcept
        : low_(o.low_), size_(o.size_), outside_(o.outside_), data_(o.data_), lo_(o.lo_),
          hi_(o.hi_) {
        o.data_ = nullptr;
        o.size_ = o.lo_ = o.hi_ = 0;
    }
    CheckedTable &operator=(CheckedTable o) noexcept {
        std::swap(low_, o.low_);
        std::swap(size_, o.size_);
        std::swap(outside_, o.outside_);
        std::swap(data_, o.data_);
        std::swap(lo_, o.lo_);
        std::swap(hi_, o.hi_);
        return *this;
    }
    ~CheckedTable() { std::free(data_); }

    bool contains(std::int64_t i) const {
        // An index below low_ wraps to a huge unsigned offset, so one comparison covers both ends.
        return static_cast<std::uint64_t>(i - low_) < size_;
    }
    T operator[](std::int64_t i) const { return contains(i) ? data_[slot(i)] : outside_; }
    void set(std::int64_t i, T v) {
        if (!contains(i)) return;
        const std::size_t k = slot(i);
        data_[k] = v;
        if (k < lo_) lo_ = k;
        if (k >= hi_) hi_ = k + 1;
    }
    /// Writes n entries from `from` at i, i + 1, ...; the part outside the table is dropped.
    void setRange(std::int64_t i, const T *from, std::size_t n) {
        std::size_t k, skip, count;
        if (!clip(i, n, k, skip, count)) return;
        std::memcpy(static_cast<void *>(data_ + k), from + skip, count * sizeof(T));
        widen(k, count);
    }
    /// Entries i .. i + n - 1 as a plain array, checked once: null unless all lie inside.
    const T *span(std::int64_t i, std::size_t n) const {
        return contains(i) && n <= size_ - slot(i) ? data_ + slot(i) : nullptr;
    }
    /// Copies entries i, i + 1, ... (n of them) into out, the outside value for those outside.
    void copyOut(std::int64_t i, std::size_t n, T *out) const {
        std::size_t k, skip, count;
        if (!clip(i, n, k, skip, count)) {
            std::fill(out, out + n, outside_);
            return;
        }
        std::fill(out, out + skip, outside_);
        std::memcpy(static_cast<void *>(out + skip), data_ + k, count * sizeof(T));
        std::fill(out + skip + count, out + n, outside_);
    }
    /// Sets n entries from i on to v; the part outside the table is dropped.
    void fillRange(std::int64_t i, std::size_t n, T v) {
        std::size_t k, skip, count;
        if (!clip(i, n, k, skip, count)) return;
        for (std::size_t j = 0; j < count; ++j)
            data_[k + j] = v;
        widen(k, count);
    }
    void clear() {
        if (lo_ < hi_) std::memset(static_cast<void *>(data_ + lo_), 0, (hi_ - lo_) * sizeof(T));
        lo_ = size_;
        hi_ = 0;
    }

  private:
    std::size_t slot(std::int64_t i) const { return static_cast<std::size_t>(i - low_); }
    // The part of entries i..i+n-1 inside the table: its first slot k, the entries skipped
    // before it and how many are inside.
    bool clip(std::int64_t i, std::size_t n, std::size_t &k, std::size_t &skip,
              std::size_t &count) const {
        const std::int64_t first = i < low_ ? low_ : i;
        const std::int64_t end = std::min<std::int64_t>(i + static_cast<std::int64_t>(n),
                                                        low_ + static_cast<std::int64_t>(size_));
        if (first >= end) return false;
        k = slot(first);
        skip = static_cast<std::size_t>(first - i);
        count = static_cast<std::size_t>(end - first);
        return true;
    }
    void widen(std::size_t k, std::size_t count) {
        if (k < lo_) lo_ = k;
        if (k + count > hi_) hi_ = k + count;
    }

    std::int64_t low_;
    std::size_t size_;
    T outside_;
    T *data_;
    std::size_t lo_;
    std::size_t hi_ = 0;
};

} // namespace orvane

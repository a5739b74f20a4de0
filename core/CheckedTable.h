// The one bounds-checked table type: a fixed index range, reads outside it give a fixed
// value and writes outside it are dropped, so no computed index can leave the table.
#pragma once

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
    void clear() {
        if (lo_ < hi_) std::memset(static_cast<void *>(data_ + lo_), 0, (hi_ - lo_) * sizeof(T));
        lo_ = size_;
        hi_ = 0;
    }

  private:
    std::size_t slot(std::int64_t i) const { return static_cast<std::size_t>(i - low_); }

    std::int64_t low_;
    std::size_t size_;
    T outside_;
    T *data_;
    std::size_t lo_;
    std::size_t hi_ = 0;
};

} // namespace orvane

// Helpers shared by the fuzz targets: carving settings out of the input and putting the
// rest into a real file, since the jobs work on files.
#pragma once

#include "core/Options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::fuzz {

/// Reads bytes off the front of the input; returns 0 once it is used up.
class Reader {
  public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    const std::uint8_t *rest() const { return data_ + pos_; }
    std::size_t restSize() const { return size_ - pos_; }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// The colour choice valClr0..valClr3 from the next four bytes.
inline void takeColours(Reader &in, Options &o) {
    o.valClr0 = in.byte() & 15;
    o.valClr1 = in.byte() & 15;
    o.valClr2 = in.byte() & 15;
    o.valClr3 = in.byte() & 15;
}

/// Every setting of the settings record except the file names, one input byte each; a value
/// the settings refuse keeps the default. The label prefix and the texts of data and comment
/// lines take a few raw bytes now and then.
void applySettings(Reader &in, Options &o);

/// Stops the run at once when an expectation fails, so the fuzzer records the input.
inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

/// The bytes of a file as they are now (empty when it cannot be read).
std::vector<std::uint8_t> readBack(const std::string &path);

/// A scratch folder of this process (made once), with a final "/".
const std::string &scratchDir();
/// Writes bytes to a file in the scratch folder and returns its path.
std::string writeScratch(const std::string &name, const std::uint8_t *data, std::size_t size);

} // namespace orvane::fuzz

// The spelling of an assembler's source. The source writer says what goes where (a segment,
// bytes, a label, an equate); a dialect says how its assembler spells it. ca65 is the first
// dialect; another assembler is another implementation of this interface, in a file of its
// own.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

/// How a line of address entries spells each one: the whole address (Word: a 16-bit value that
/// is not itself the address, as "Routine-1"), or only its low or high byte.
enum class EntryForm : std::uint8_t { Address, Word, LowBytes, HighBytes };

class AsmSyntax {
  public:
    virtual ~AsmSyntax() = default;

    /// The assembler's name, as the source's first line names it.
    virtual std::string assembler() const = 0;
    /// What starts a comment.
    virtual std::string commentSymbol() const = 0;
    /// How the folder is built by hand, as a comment line of the main source says it.
    virtual std::string buildHint(const std::string &name) const = 0;

    /// A number in hexadecimal with at least `width` digits.
    virtual std::string hex(std::int32_t v, int width) const = 0;
    /// Appends one byte as a hexadecimal number of two digits (the data lines' hot path).
    virtual void appendByte(std::string &out, std::uint8_t v) const = 0;
    /// A name the assembler takes, made from any text.
    virtual std::string identifier(const std::string &text) const = 0;
    /// A string literal holding any text.
    virtual std::string string(const std::string &text) const = 0;
    /// An absolute operand that must stay absolute, though its value may be below $0100.
    virtual std::string forceAbsolute(const std::string &operand) const = 0;
    /// True when a string literal gives this byte back as it is (a printable character the
    /// assembler neither translates nor escapes).
    virtual bool takesInString(std::uint8_t b) const = 0;

    // Expressions over names.
    /// name plus a signed offset: "Table+3", "Routine-1".
    virtual std::string offsetName(const std::string &name, int offset) const = 0;
    virtual std::string lowByte(const std::string &expr) const = 0;
    virtual std::string highByte(const std::string &expr) const = 0;

    // Directives: whole lines ending in "\n", but for bytesLine and addressLine, which the
    // caller goes on writing.
    virtual std::string segment(const std::string &name) const = 0;
    virtual std::string origin(std::int32_t addr) const = 0;
    /// The start of a line of data bytes (the bytes follow, joined by dataSeparator()).
    virtual std::string bytesLine() const = 0;
    virtual std::string dataSeparator() const = 0;
    /// A line of one 16-bit address: the operand as given.
    virtual std::string addressLine(const std::string &operand) const = 0;
    /// The start of a line of address entries (the expressions follow, joined by
    /// dataSeparator()).
    virtual std::string entriesLine(EntryForm form) const = 0;
    virtual std::string includeBinary(const std::string &file) const = 0;
    virtual std::string includeSource(const std::string &file) const = 0;
    virtual std::string scopeBegin(const std::string &name) const = 0;
    virtual std::string scopeEnd() const = 0;
    /// name = value; the name padded to `nameWidth` characters.
    virtual std::string equate(const std::string &name, const std::string &value,
                               std::size_t nameWidth = 0) const = 0;
    /// This module defines the name for the others, or takes it from another module.
    virtual std::string exportName(const std::string &name) const = 0;
    virtual std::string importName(const std::string &name) const = 0;
    /// A label at the current address.
    virtual std::string label(const std::string &name) const = 0;
    /// A name for the address `offset` bytes past another name.
    virtual std::string alias(const std::string &name, const std::string &base,
                              int offset) const = 0;
};

/// The ca65 dialect (cc65's assembler).
const AsmSyntax &ca65Syntax();

} // namespace orvane

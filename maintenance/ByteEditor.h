// The byte editor's model (window frmModify without widgets): twelve program bytes from
// editPos, the instruction found there, the moves, the box rules and saving. The window
// shows these values and forwards its events to the handlers of the same names.
#pragma once

#include "core/Workspace.h"
#include "engine/Engine.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvane {

class ByteEditor {
  public:
    static constexpr int kBytes = 12;            // byte boxes shown
    static constexpr std::int32_t kTop = 0xFFF9; // highest editPos
    struct Rgb {
        int r, g, b;
        bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    };
    static constexpr Rgb kWhite{255, 255, 255}; // a byte box holding hex text
    static constexpr Rgb kRed{255, 34, 34};     // a byte box holding anything else

    /// Works on the workspace's game (RomImage) and the engine's decoder and maps.
    ByteEditor(Workspace &ws, Engine &eng);

    /// Loads the game and shows it from the Reset vector. 1 = refused (reported): close the window.
    int Form_Load() { return open(); }

    // Plain operations; the handlers below and the command line both call them.
    /// Loads the game and shows it from the Reset vector. 1 = refused (reported).
    int open();
    /// The address a start text names when "List" may go there (1 to 4 hex digits, either case,
    /// from prgBase to $FFF9); -1 otherwise.
    std::int32_t startAddress(const std::string &text) const;
    /// Shows the bytes from pos (held within prgBase..$FFF9).
    void showFrom(std::int32_t pos);
    /// Writes v into RomImage at CPU address addr; false past $FFFF, where there is no byte.
    bool poke(std::int32_t addr, std::uint8_t v);
    /// Writes the whole program back into the game file, journalled under `job`.
    /// 1 = refused (reported).
    int save(const char *job = "save changes");
    /// The full clean-up, throwing unsaved changes away.
    void close();

    /// CPU address of the first byte shown; always within prgBase..$FFF9.
    std::int32_t editPos() const { return editPos_; }
    /// Text of the start address box (txtStartPos).
    const std::string &txtStartPos() const { return txtStartPos_; }
    /// Whether "List" is enabled.
    bool cmdListEnabled() const { return cmdListEnabled_; }
    /// Address label k (lblPos(k)): editPos + k in hex without leading zeros.
    const std::string &lblPos(int k) const { return lblPos_[index(k)]; }
    /// Text of byte box k (txt1stByte(k)); "--" past $FFFF, where there is no byte.
    const std::string &txt1stByte(int k) const { return txt1stByte_[index(k)]; }
    /// Whether byte box k holds a byte that may be edited (false past $FFFF).
    bool byteEditable(int k) const { return lblAddr(k) <= 0xFFFF; }
    /// Background colour of byte box k.
    Rgb byteBackground(int k) const { return red_[index(k)] ? kRed : kWhite; }
    /// The instruction at editPos as the disassembler writes it, or "Invalid" (txtListInstr).
    const std::string &txtListInstr() const { return txtListInstr_; }

    /// Refreshes the address labels, the byte boxes and the instruction from editPos.
    void redrawBytecode();

    /// "- 1 byte": one back, not below prgBase.
    void cmdDecPos_Click();
    /// "+ 1 byte": one on, not above $FFF9.
    void cmdIncPos_Click();
    /// "+ 1 Opcode": on by the instruction's size, by 1 on an invalid position; not above $FFF9.
    void cmdNextOp_Click();
    /// "Use Reset Vector": back to the Reset vector (held within prgBase..$FFF9).
    void cmdUsevRst_Click();
    /// "List": to the address in the start box; does nothing while "List" is disabled.
    void cmdList_Click();

    /// The start box's text changed (also its lost focus): stores it and sets "List"'s state.
    void txtStartPos_Change(const std::string &text);
    /// Byte box n's text changed: stores it and colours the box (red unless hex).
    void txt1stByte_Change(int n, const std::string &text);
    /// Byte box n left: two hex digits go into RomImage; anything else shows the byte again.
    void txt1stByte_LostFocus(int n);

    /// "Save Changes to File": writes the whole program back. 1 = refused (reported).
    int cmdWriteNes_Click() { return save(); }
    /// "Return": the full clean-up, throwing unsaved changes away. Close the window after it.
    void cmdReturn_Click() { close(); }

  private:
    static std::size_t index(int k) {
        return static_cast<std::size_t>(k < 0 ? 0 : k >= kBytes ? kBytes - 1 : k);
    }
    std::int32_t lblAddr(int k) const { return editPos_ + static_cast<std::int32_t>(index(k)); }
    std::int32_t clampPos(std::int32_t pos) const;

    Workspace &ws_;
    Engine &eng_;
    std::int32_t editPos_ = 0x8000;
    std::string txtStartPos_;
    bool cmdListEnabled_ = false;
    std::array<std::string, kBytes> lblPos_{};
    std::array<std::string, kBytes> txt1stByte_{};
    std::array<bool, kBytes> red_{};
    std::string txtListInstr_;
};

} // namespace orvane

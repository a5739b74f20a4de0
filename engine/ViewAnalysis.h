// What the disassembly window shows of a game: every byte of the one CPU window the listing
// shows, or of every PRG bank at the window its mapper puts it in, as the analysis left it.
// Kept free of BankLayout.h, so Qt code can include it.
#pragma once

#include "engine/ByteModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

struct Workspace;
class Engine;
struct WholeRomAnalysis;

/// One CPU window of the view: the listing's window, or one PRG bank.
struct ViewBank {
    std::int32_t bank = -1;      // PRG bank number; -1 for the one-window view
    std::int32_t start = 0x8000; // CPU address of the first byte, as shown
    std::int32_t shift = 0;      // shown address minus the model's (a one-page game at $C000)
    bool fixed = false;          // wired in its window: no select moves it
    std::vector<std::uint8_t> bytes;
    ByteModel model;                   // by the model's addresses: start - shift upward
    std::vector<std::int32_t> entries; // entry points from outside the bank, shown addresses

    std::int32_t end() const { return start + static_cast<std::int32_t>(bytes.size()); }
    bool holds(std::int32_t shown) const { return shown >= start && shown < end(); }
    std::uint8_t byte(std::int32_t shown) const {
        return holds(shown) ? bytes[static_cast<std::size_t>(shown - start)] : 0;
    }
    ByteAttr at(std::int32_t shown) const { return model.at(shown - shift); }
};

struct ViewAnalysis {
    bool banked = false; // every bank; else the one window
    int bankDigits = 2;
    std::int32_t nmi = 0, reset = 0, irq = 0; // the vectors as the game holds them
    std::int32_t vectorsBank = -1;            // the bank holding them at power-on (banked)
    std::vector<ViewBank> banks;              // in file order
    /// The whole-ROM analysis behind a banked view, for analysing one bank again.
    std::shared_ptr<WholeRomAnalysis> rom;

    /// The bank index whose window holds the shown address, preferring `near`; -1 for none.
    int bankHolding(std::int32_t shown, int near = -1) const;
    /// The bank index of PRG bank number `bank` (-1 in a one-window view gives 0); -1 for none.
    int indexOfBank(std::int32_t bank) const;
};

/// Analyses the game named by ws.txtInPathAndFln with the outside facts of eng.factSources:
/// the one window the listing shows, or every bank when allBanks is set or the one-window
/// listing refuses the game. Posts each step; returns 1 when the game was refused (reported).
int analyseForView(Workspace &ws, Engine &eng, bool allBanks, ViewAnalysis &out);

/// Analyses bank `index` of a banked view again, with the project of eng.factSources as it is
/// now, from the entry points the other banks' code and the project give it, and places the
/// labels of every bank anew; the other banks' code is kept as it was. Returns 1 when the view
/// cannot be analysed one bank at a time (a one-window view, a code/data log attached, or a
/// project that places the bank elsewhere); the caller then analyses the whole game.
int reanalyseViewBank(Workspace &ws, Engine &eng, ViewAnalysis &view, std::size_t index);

} // namespace orvane

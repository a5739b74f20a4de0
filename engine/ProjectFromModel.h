// The analysis written down as a project: every byte of a window as the listing lists it (a
// run of instructions a code range, any other run a data range) and the listing's labels. A
// da65 info file written from it makes da65 list the same bytes as instructions as we do.
#pragma once

#include "engine/ByteModel.h"
#include "project/Project.h"

#include <cstdint>
#include <string>

namespace orvane {

/// Where a model's window sits in a project, and how its labels are named.
struct ModelPlacement {
    std::int32_t bank = -1;  // the bank the window shows, or -1 for a game without banks
    std::int32_t shift = 0;  // added to the model's CPU addresses (a one-page game at $C000)
    std::string labelPrefix; // the listing's label prefix
};

/// Appends to `out` the ranges and labels of the model: each run of listed instructions (their
/// opcode and operand bytes) one code range, each run of other bytes one data range, and a
/// label at each place of the window the listing labels, named prefix + address (prefix + bank
/// + "_" + address for a bank, as the whole-ROM listing names them). Labels of places outside
/// the window below $8000 (RAM, registers) come too, without a bank. Every entry gets `source`.
void addModelToProject(const ByteModel &m, const ModelPlacement &at, EntrySource source,
                       Project &out);

} // namespace orvane

// da65 info files, both ways: RANGE entries (Code, ByteTable, DByteTable, WordTable,
// DWordTable, AddrTable, RtsTable, TextTable, Skip) and LABEL entries (NAME, ADDR, SIZE,
// COMMENT). What da65 cannot say (a range left to the analysis, a split table, which of our
// types a ByteTable was, where an entry came from) rides along in a "# orvane ..." comment at
// the end of the line, which da65 skips and our reader takes back.
#pragma once

#include "project/Project.h"

#include <string>
#include <vector>

namespace orvane {

/// The bytes of the game an info file describes: da65 reads inputSize bytes from inputOffset
/// of the game file and sees them at startAddr.
struct InfoTarget {
    std::int64_t inputOffset = 16;
    std::int64_t inputSize = 0x8000;
    std::int32_t startAddr = 0x8000;
    std::int32_t bank = -1; // the bank those bytes are, or -1 for the entries without a bank
};

/// The ranges and labels of the project that the target shows, as a da65 info file. Entries
/// it leaves out (another bank, outside the bytes da65 reads) are described in `notes`.
std::string infoText(const Project &p, const InfoTarget &target, std::vector<std::string> &notes);

/// Reads a da65 info file into `out` (ranges and labels, addresses placed in target.bank from
/// $8000 on, and without a bank below). All or nothing: on a fault `out` is left as it was and
/// `problems` names each with its line. What is read in a changed form is described in `notes`.
bool parseInfoText(const std::string &text, const InfoTarget &target, Project &out,
                   std::vector<std::string> &problems, std::vector<std::string> &notes);

} // namespace orvane

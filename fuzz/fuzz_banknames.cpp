// Label files placed by bank for the whole-ROM listing and export: any header of the bank
// table's mappers, a label text in either format, labels in the banks drawn from the input.
// A refused file places nothing; what is placed are assembler symbols, each naming one place,
// never the listing's own name of another place, and every view shows only names of places it
// can reach.
#include "annotations/Labels.h"
#include "core/BankLayout.h"
#include "core/Workspace.h"
#include "engine/OutsideFacts.h"
#include "engine/WholeRom.h"
#include "fuzz/FuzzInput.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using orvane::fuzz::check;

namespace {

constexpr int kMappers[] = {0, 1, 2, 3, 4, 7, 30, 66};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    const std::uint8_t shape = in.byte();
    const int mapper = kMappers[shape & 7];
    const int pages = 1 + (in.byte() & 15);
    std::vector<std::uint8_t> file = {'N',
                                      'E',
                                      'S',
                                      0x1A,
                                      static_cast<std::uint8_t>(pages),
                                      0,
                                      static_cast<std::uint8_t>((mapper & 15) << 4 | (shape & 2)),
                                      static_cast<std::uint8_t>(mapper & 0xF0)};
    file.resize(16, 0);
    file.resize(16 + static_cast<std::size_t>(pages) * 16384, 0);

    WholeRomAnalysis rom;
    rom.file = file;
    rom.layout = BankLayout::fromHeader(file.data(), static_cast<std::int64_t>(file.size()));
    const BankLayout &l = rom.layout;
    const std::uint8_t labelEvery = in.byte() | 1;
    for (std::int32_t b = 0; b < l.bankCount(); ++b) {
        BankAnalysis k;
        k.bank = b;
        k.window = l.homeWindow(b);
        k.fileOffset = l.prgFileOffset() + static_cast<std::int64_t>(b) * l.bankSize();
        k.bytes.assign(static_cast<std::size_t>(l.bankSize()), 0xEA);
        k.model.reset(k.start(), k.bytes.size());
        for (std::int32_t cpu = k.start(); cpu < k.end(); ++cpu)
            k.model.setRole(cpu, ByteRole::Data, ByteRole::Data, Provenance::VectorTrace);
        for (std::size_t at = (b * 7u) % labelEvery; at < k.bytes.size(); at += labelEvery * 61u)
            k.model.setLabel(k.start() + static_cast<std::int32_t>(at), LabelKind::Jump);
        rom.banks.push_back(std::move(k));
    }

    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    if (shape & 0x80) ws.options.labelPrefix = "L";
    const std::string path =
        fuzz::writeScratch((shape & 0x40) ? "game.nes.1.nl" : "game.mlb", in.rest(), in.restSize());
    BankedNames names;
    names.other[1] = "stale";
    if (readBankedNames(ws, rom, {path}, names) == 1) {
        check(names.rom.empty() && names.other.empty() && names.comments.empty());
        return 0;
    }

    std::map<std::string, std::pair<std::int32_t, std::int32_t>> places;
    auto onePlace = [&](const std::string &name, std::pair<std::int32_t, std::int32_t> place) {
        check(isAssemblerSymbol(name));
        check(places.emplace(name, place).first->second == place);
    };
    for (const auto &[place, name] : names.rom) {
        check(place.first >= 0 && place.first < l.bankCount());
        check(rom.banks[static_cast<std::size_t>(place.first)].holds(place.second));
        check(name != l.labelName(ws.options.labelPrefix, place.first, place.second));
        onePlace(name, place);
    }
    for (const auto &[addr, name] : names.other) {
        check(addr >= 0 && addr < 0x8000);
        onePlace(name, {-1, addr});
    }
    // A generated name of another place never stays.
    for (const auto &[name, place] : places)
        for (std::int32_t b = 0; b < l.bankCount(); ++b) {
            const BankAnalysis &k = rom.banks[static_cast<std::size_t>(b)];
            for (std::int32_t a : {k.start(), k.end() - 1})
                if (std::make_pair(b, a) != place)
                    check(name != l.labelName(ws.options.labelPrefix, b, a));
        }

    for (std::int32_t b = 0; b < l.bankCount(); ++b) {
        OutsideFacts shown;
        shown.names[5] = "stale";
        viewNames(rom, names, b, shown);
        std::set<std::string> seen;
        for (const auto &[addr, name] : shown.names) {
            check(seen.insert(name).second);
            if (addr >= 0x8000) {
                const std::int32_t owner = rom.targetBank(b, addr);
                check(owner >= 0 && names.rom.count({owner, addr}) == 1 &&
                      names.rom.at({owner, addr}) == name);
            } else {
                check(names.other.count(addr) == 1 && names.other.at(addr) == name);
            }
        }
    }
    return 0;
}

// The whole disassembly of an arbitrary program with settings drawn from the input: trace or
// linear, every layout setting, one- and two-page mapper-0 games, mapper-2 games of up to
// eight pages, and now and then a raw file with its own header.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    const std::uint8_t shape = in.byte();
    fuzz::applySettings(in, ws.options);
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();
    ws.options.asmFileName = "listing";
    ws.options.asmFileExt = "txt";

    std::vector<std::uint8_t> file;
    if ((shape & 3) == 3) {
        file.assign(in.rest(), in.rest() + in.restSize());
    } else {
        int pages = 1 + (shape & 1);
        int mapper = 0;
        if ((shape & 3) == 2) {
            mapper = 2;
            pages = 1 + ((shape >> 2) & 7);
        }
        std::uint8_t vec[6];
        for (std::uint8_t &v : vec)
            v = in.byte();
        file = {'N',
                'E',
                'S',
                0x1A,
                static_cast<std::uint8_t>(pages),
                1,
                static_cast<std::uint8_t>(mapper << 4),
                0,
                0,
                0,
                0,
                0,
                0,
                0,
                0,
                0};
        // The program is the rest of the input at the start of the PRG, zeros after it.
        const std::size_t prg = static_cast<std::size_t>(pages) * 16384;
        std::vector<std::uint8_t> body(prg + 8192, 0);
        for (std::size_t i = 0; i < in.restSize() && i < prg - 6; ++i)
            body[i] = in.rest()[i];
        for (int i = 0; i < 6; ++i)
            body[prg - 6 + static_cast<std::size_t>(i)] = vec[i];
        file.insert(file.end(), body.begin(), body.end());
    }
    ws.txtInPathAndFln = fuzz::writeScratch("game.nes", file.data(), file.size());

    const std::string listing = fuzz::scratchDir() + "listing.txt";
    std::remove(listing.c_str());
    auto eng = std::make_unique<Engine>();
    const int result = GoClickDisassemble(ws, *eng);
    // A completed run leaves its listing; a refused or stopped one leaves none and says why.
    std::FILE *f = std::fopen(listing.c_str(), "rb");
    if (f) std::fclose(f);
    if ((result == 0) != (f != nullptr) || ws.status.posted() == 0) __builtin_trap();
    return 0;
}

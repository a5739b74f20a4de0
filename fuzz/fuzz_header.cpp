// The header reader and the loader over an arbitrary file, with the settings they read.
#include "core/Workspace.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    orvane::Workspace ws;
    ws.options.AllowAttempt = in.flag();
    ws.txtInPathAndFln = orvane::fuzz::writeScratch("header.nes", in.rest(), in.restSize());
    orvane::procReadHeader(ws, 1);
    if (orvane::procLoadRom(ws) != 1) {
        // Every CPU address must translate to a readable index.
        unsigned sum = 0;
        for (std::int32_t a = 0; a <= 0x10000; a += 7)
            sum += ws.game.rom(ws.game.retRomIndex(a));
        (void)sum;
    }
    return 0;
}

#!/usr/bin/env python3
"""Builds a game whose code and data bytes are known, with a code/data log in each form and
label files in each format, so the readers can be checked against the truth.

    make_annotated_game.py OUTDIR [SEED]

Writes into OUTDIR: game.s and game.cfg (ca65/ld65 source of a 64 KB mapper-2 game with one
CHR page), game.nes and game.dbg (built by ca65 and ld65 --dbgfile), and from what the script
put where:
  truth.bin           one byte per PRG byte: 0 never run or read, 1 instruction start,
                      2 operand byte, 3 data
  targets.bin         one byte per PRG byte: 1 where a JSR, JMP or branch lands
  labels.txt          one label a line: FORMATS KIND OFFSET CPU SIZE NAME [COMMENT...]
                      (FORMATS: "all" for every label file, "dbg" for the ld65 file only)
  game.fceux.cdl      the one-byte-per-ROM-byte log as FCEUX writes it (bank window bits)
  game.mesen.cdl      the headed log as Mesen 2 writes it ("CDLv2", CRC-32 of the PRG)
  game.nes.<bank>.nl, game.nes.ram.nl, game.mlb
Exits 0 when everything was written, 1 when ca65 or ld65 fails.
"""
import os
import random
import struct
import subprocess
import sys
import zlib

BANK = 0x4000
BANKS = 4
PRG = BANK * BANKS
CHR = 0x2000

# (template, size); "{t}" is a label in the same or the fixed bank, "{r}" a RAM variable.
IMPLIED = [("nop", 1), ("inx", 1), ("dey", 1), ("clc", 1), ("pha", 1), ("pla", 1)]
OPERAND = [("lda #${b:02X}", 2), ("ldx #${b:02X}", 2), ("sta {zp}", 2), ("lda {zp}", 2),
           ("lda {r}", 3), ("sta {r}", 3), ("sta PPUCTRL", 3), ("lda {table},x", 3)]
CALLS = [("jsr {t}", 3)]


class Game:
    def __init__(self, seed):
        self.rnd = random.Random(seed)
        self.truth = bytearray(PRG)
        self.targets = bytearray(PRG)
        self.labels = []  # (formats, kind, offset, cpu, size, name, comment)
        self.src = []

    def label(self, formats, kind, offset, cpu, size, name, comment=""):
        self.labels.append((formats, kind, offset, cpu, size, name, comment))


def build(game, out):
    rnd = game.rnd
    g = game
    zp = ["zp_%d" % i for i in range(4)]
    ram = ["var_%d" % i for i in range(4)]
    s = g.src
    s.append('.segment "HEADER"')
    s.append('.byte "NES", $1A, %d, %d, $20, $00, 0, 0, 0, 0, 0, 0, 0, 0' % (BANKS, CHR // 0x2000))
    s.append("PPUCTRL = $2000")
    s.append("PPUMASK = $2001")
    g.label("all", "Register", 0x2000, 0x2000, 1, "PPUCTRL", "picture control")
    g.label("all", "Register", 0x2001, 0x2001, 1, "PPUMASK")
    s.append('.segment "ZEROPAGE"')
    for i, n in enumerate(zp):
        s.append("%s: .res 1" % n)
        g.label("all", "InternalRam", i, i, 1, n)
    s.append('.segment "BSS"')
    for i, n in enumerate(ram):
        s.append("%s: .res 2" % n)
        g.label("all", "InternalRam", 0x300 + 2 * i, 0x300 + 2 * i, 2, n, "two bytes" if i == 0 else "")

    # Plan every bank first so calls can name routines of the fixed bank.
    plans = []
    for bank in range(BANKS):
        items = [("data", "b%d_first" % bank)]
        for k in range(rnd.randint(5, 8)):
            items.append(("code", "b%d_sub%d" % (bank, k)))
            if rnd.random() < 0.7:
                items.append(("data", "b%d_table%d" % (bank, k)))
            if rnd.random() < 0.4:
                items.append(("gap", rnd.randint(1, 40)))
        plans.append(items)
    fixed = [n for kind, n in plans[BANKS - 1] if kind == "code"]
    tables = {b: [n for kind, n in plans[b] if kind == "data"] for b in range(BANKS)}

    for bank in range(BANKS):
        base = 0x8000 if bank < BANKS - 1 else 0xC000
        s.append('.segment "BANK%d"' % bank)
        pc = 0
        own = [n for kind, n in plans[bank] if kind == "code"]
        for kind, what in plans[bank]:
            off = bank * BANK + pc
            if kind == "gap":
                s.append(".res %d" % what)
                pc += what
                continue
            if kind == "data":
                n = rnd.randint(3, 24)
                vals = [rnd.randint(0, 255) for _ in range(n)]
                s.append("%s: .byte %s" % (what, ", ".join("$%02X" % v for v in vals)))
                g.label("all", "PrgRom", off, base + pc, 1, what, "table of %d" % n if n > 12 else "")
                for i in range(n):
                    g.truth[off + i] = 3
                pc += n
                continue
            s.append("%s:" % what)
            g.label("all", "PrgRom", off, base + pc, 1, what, "routine" if rnd.random() < 0.3 else "")
            start = pc
            body = rnd.randint(3, 14)
            loop_at = None
            for i in range(body):
                if i == 1:
                    s.append("@loop:")
                    loop_at = pc
                    g.label("dbg", "PrgRom", bank * BANK + pc, base + pc, 1, what + "_loop")
                choice = rnd.random()
                if choice < 0.3:
                    text, size = rnd.choice(IMPLIED)
                elif choice < 0.85:
                    text, size = rnd.choice(OPERAND)
                else:
                    text, size = CALLS[0]
                    callee = rnd.choice(fixed + own)
                    text = text.replace("{t}", callee)
                    g.pending.append((callee, bank))
                text = text.format(b=rnd.randint(0, 255), zp=rnd.choice(zp), r=rnd.choice(ram),
                                   table=rnd.choice(tables[bank]))
                s.append("  " + text)
                g.truth[bank * BANK + pc] = 1
                for j in range(1, size):
                    g.truth[bank * BANK + pc + j] = 2
                pc += size
            # A branch back to the loop, then the way out.
            s.append("  bne @loop")
            g.truth[bank * BANK + pc] = 1
            g.truth[bank * BANK + pc + 1] = 2
            g.targets[bank * BANK + loop_at] = 1
            pc += 2
            s.append("  rts")
            g.truth[bank * BANK + pc] = 1
            pc += 1
        if bank == BANKS - 1:
            s.append('.segment "VECTORS"')
            s.append(".word %s, %s, %s" % (fixed[0], fixed[1 % len(fixed)], fixed[-1]))
            for i in range(6):
                g.truth[bank * BANK + BANK - 6 + i] = 3
    s.append('.segment "CHARS"')
    s.append(".res $2000, $55")

    cfg = ["MEMORY {", "  HDR: start = 0, size = 16, file = %O, fill = yes;",
           "  ZP: start = $00, size = $100, type = rw;", "  RAM: start = $0300, size = $500, type = rw;"]
    for bank in range(BANKS):
        start = 0x8000 if bank < BANKS - 1 else 0xC000
        cfg.append("  PRG%d: start = $%04X, size = $4000, file = %%O, fill = yes;" % (bank, start))
    cfg += ["  CHR: start = 0, size = $2000, file = %O, fill = yes;", "}", "SEGMENTS {",
            "  HEADER: load = HDR, type = ro;", "  ZEROPAGE: load = ZP, type = zp;",
            "  BSS: load = RAM, type = bss;"]
    for bank in range(BANKS):
        cfg.append("  BANK%d: load = PRG%d, type = ro;" % (bank, bank))
    cfg += ["  VECTORS: load = PRG%d, type = ro, start = $FFFA;" % (BANKS - 1),
            "  CHARS: load = CHR, type = ro;", "}"]
    write(out, "game.s", "\n".join(s) + "\n")
    write(out, "game.cfg", "\n".join(cfg) + "\n")


def write(out, name, text, binary=False):
    with open(os.path.join(out, name), "wb" if binary else "w", newline="" if not binary else None) as f:
        f.write(text)


def window(offset):
    """The 8 KB CPU window a PRG byte sits in: banks 0-2 at $8000, the last at $C000."""
    base = 0x8000 if offset // BANK < BANKS - 1 else 0xC000
    return (base - 0x8000) // 0x2000 + (offset % BANK) // 0x2000


def logs(g, out, prg):
    plain = bytearray(PRG + CHR)
    headed = bytearray(b"CDLv2" + struct.pack("<I", zlib.crc32(prg) & 0xFFFFFFFF)) + bytearray(PRG + CHR)
    for i, t in enumerate(g.truth):
        if t == 0:
            continue
        bits = 0x01 if t in (1, 2) else 0x02
        plain[i] = bits | (window(i) << 2)
        h = bits
        if t == 1 and g.targets[i]:
            h |= 0x08 if g.targets[i] == 2 else 0x04
        headed[9 + i] = h
    for i in range(0x1000):  # the first pattern table drawn, one tile read back
        plain[PRG + i] = 0x01
        headed[9 + PRG + i] = 0x01
    for i in range(16):
        plain[PRG + 0x1000 + i] = 0x02
        headed[9 + PRG + 0x1000 + i] = 0x02
    write(out, "game.fceux.cdl", bytes(plain), True)
    write(out, "game.mesen.cdl", bytes(headed), True)


def label_files(g, out):
    nl = {}
    mlb = []
    letters = {"PrgRom": "P", "InternalRam": "R", "Register": "G"}
    for formats, kind, offset, cpu, size, name, comment in g.labels:
        if formats != "all":
            continue
        where = "$%04X" % cpu + ("/%X" % size if size > 1 else "")
        key = "%X" % (offset // BANK) if kind == "PrgRom" else "ram"
        nl.setdefault(key, []).append("%s#%s#%s" % (where, name, comment))
        addr = "%04X" % offset + ("-%04X" % (offset + size - 1) if size > 1 else "")
        mlb.append("%s:%s:%s%s" % (letters[kind], addr, name, ":" + comment if comment else ""))
    for key, lines in nl.items():
        # FCEUX writes its files with Windows line ends.
        write(out, "game.nes.%s.nl" % key, "\r\n".join(lines) + "\r\n")
    write(out, "game.mlb", "\n".join(mlb) + "\n")


def main():
    out = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 14
    os.makedirs(out, exist_ok=True)
    g = Game(seed)
    g.pending = []
    build(g, out)
    for callee, _ in g.pending:
        for formats, kind, offset, cpu, size, name, comment in g.labels:
            if name == callee:
                g.targets[offset] = 2
    try:
        subprocess.run(["ca65", "-g", "-o", os.path.join(out, "game.o"), os.path.join(out, "game.s")],
                       check=True)
        subprocess.run(["ld65", "-C", os.path.join(out, "game.cfg"), "-o", os.path.join(out, "game.nes"),
                        "--dbgfile", os.path.join(out, "game.dbg"), os.path.join(out, "game.o")],
                       check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(e, file=sys.stderr)
        return 1
    with open(os.path.join(out, "game.nes"), "rb") as f:
        image = f.read()
    prg = image[16:16 + PRG]
    # The script's own layout must be where ld65 put it: every global label at its address.
    values = {}
    with open(os.path.join(out, "game.dbg")) as f:
        for line in f:
            if line.startswith("sym\t") and "val=" in line:
                attrs = dict(a.split("=", 1) for a in line[4:].strip().split(","))
                values[attrs["name"].strip('"')] = int(attrs["val"], 16)
    for formats, kind, offset, cpu, size, name, comment in g.labels:
        if formats == "all" and values.get(name) != cpu:
            print("layout mismatch at", name, file=sys.stderr)
            return 1
    write(out, "truth.bin", bytes(g.truth), True)
    write(out, "targets.bin", bytes(1 if t else 0 for t in g.targets), True)
    lines = ["%s %s %d %d %d %s %s" % l for l in g.labels]
    write(out, "labels.txt", "\n".join(x.rstrip() for x in lines) + "\n")
    logs(g, out, prg)
    label_files(g, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""How much of the code a real emulator ran does each listing show as instructions?

For every game of the corpus: play it in jsnes under seeded scripted input
(tests/emulator/record-cdl.js; the logs are kept under BUILD/coverage/logs), then list it with
nes-orvane-cli four ways and count the executed PRG bytes each listing shows inside an
instruction line:
  default   one-window listing, default rules
  stronger  one-window listing, the stronger analysis ("Keep Reachable Code", ReachabilityFirst=1)
  whole     --all-banks as the job decides (the stronger analysis unless the user chooses), for
            games whose PRG is banked (else = stronger)
  log       the emulator's log given with --cdl (and --all-banks for banked games), settings as
            the job decides

  bench/coverage.py [--cli PATH] [--roms DIR] [--build DIR] [--frames N] [--seed S] [GAME...]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORDER = os.path.join(ROOT, "tests", "emulator", "record-cdl.js")

LINE = re.compile(r"^(?:([0-9A-F]{2}):)?([0-9A-F]{4}):(.*)$")
BANK = re.compile(r"^; Bank ([0-9A-F]{2}) at \$([0-9A-F]{4})")
LABEL = re.compile(r"^\s*[A-Za-z_][A-Za-z0-9_]*:")
MNEMONIC = re.compile(r"^\s*([A-Z]{3})\b\s*([^;]*)")
HEXBYTE = re.compile(r"\$([0-9A-F]{2})\b")
# Mappers whose PRG never switches: one window holds the whole game.
FIXED_PRG = {0, 3}


def header(path):
    with open(path, "rb") as f:
        h = f.read(16)
    mapper = (h[6] >> 4) | (0 if h[7:16] == b"DiskDude!" else h[7] & 0xF0)
    return mapper, h[4] * 16384, bool(h[6] & 4)


def guess_length(mnemonic, operand):
    """Length of an instruction from its text, for a bank's last line (no next address)."""
    operand = operand.strip()
    if not operand or operand == "A":
        return 1
    if mnemonic in ("JMP", "JSR"):
        return 3
    if mnemonic[0] == "B" and mnemonic not in ("BIT", "BRK"):
        return 2
    if operand.startswith("#"):
        return 2
    m = re.search(r"\$([0-9A-F]+)", operand)
    return 3 if m is None or len(m.group(1)) > 2 else 2


def parse_listing(path):
    """Lines of a listing as (bank, bank window start or None, address, extent, is_instruction,
    data bytes of a .db line)."""
    rows = []
    bank, start = None, None
    with open(path, encoding="latin-1") as f:
        for text in f:
            text = text.rstrip("\n")
            b = BANK.match(text)
            if b:
                bank, start = int(b.group(1), 16), int(b.group(2), 16)
                continue
            m = LINE.match(text)
            if not m:
                continue
            rest = LABEL.sub("", m.group(3), count=1)
            op = MNEMONIC.match(rest)
            is_ins = op is not None
            data = []
            if not is_ins and rest.strip().startswith(".db"):
                data = [int(x, 16) for x in HEXBYTE.findall(rest.split(";")[0])]
            guess = guess_length(op.group(1), op.group(2)) if is_ins else max(len(data), 1)
            rows.append([bank, start, int(m.group(2), 16), guess, is_ins, data])
    # A line reaches to the next line of the same bank.
    for i, row in enumerate(rows[:-1]):
        nxt = rows[i + 1]
        if nxt[0] == row[0] and nxt[1] == row[1] and 0 < nxt[2] - row[2] <= max(row[3], 3):
            row[3] = nxt[2] - row[2]
    return rows


def instruction_offsets(rows, prg, prg_size):
    """PRG file offsets shown inside instruction lines."""
    banks = sorted({r[0] for r in rows if r[0] is not None})
    shown = set()
    if banks:
        size = prg_size // (max(banks) + 1)
        for bank, start, addr, extent, is_ins, _ in rows:
            if is_ins and bank is not None:
                base = bank * size + addr - start
                # An instruction may run across the seam into the bank fixed after it.
                shown.update(range(base, min(base + extent, prg_size)))
        return shown
    # One window: find which part of the PRG it shows from the bytes of its .db lines.
    window = min(prg_size, 0x8000)
    first = 0x10000 - window
    best, best_hits = 0, -1
    for base in range(0, prg_size, window):
        hits = 0
        for _, _, addr, _, _, data in rows:
            off = base + addr - first
            hits += sum(1 for k, v in enumerate(data) if 0 <= off + k < prg_size and prg[off + k] == v)
        if hits > best_hits:
            best, best_hits = base, hits
    for _, _, addr, extent, is_ins, _ in rows:
        if is_ins and addr >= first:
            off = best + addr - first
            shown.update(range(off, min(off + extent, best + window)))
    return shown


def record(game, log, frames, seed):
    if os.path.exists(log):
        return True
    os.makedirs(os.path.dirname(log), exist_ok=True)
    r = subprocess.run(["node", RECORDER, game, log + ".tmp", "--frames", str(frames), "--seed", str(seed)],
                       capture_output=True, text=True)
    sys.stderr.write(r.stderr)
    if r.returncode != 0:
        return False
    os.replace(log + ".tmp", log)
    return True


def listing(cli, game, extra):
    with tempfile.TemporaryDirectory() as out:
        r = subprocess.run([cli, "-q", "disassemble", game, "--out-dir", out] + extra,
                           capture_output=True, text=True)
        name = os.path.splitext(os.path.basename(game))[0] + ".txt"
        path = os.path.join(out, name)
        if r.returncode != 0 or not os.path.exists(path):
            return None
        return parse_listing(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "app", "nes-orvane-cli"))
    ap.add_argument("--roms", default=os.path.join(os.path.dirname(ROOT), "shared", "roms"))
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--frames", type=int, default=3600)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("games", nargs="*", help="game names (default: every .nes in the corpus)")
    a = ap.parse_args()
    if not os.path.exists(os.path.join(ROOT, "tests", "emulator", "node_modules")):
        sys.exit("tests/emulator/node_modules is missing: run scripts/install-deps.sh")
    games = a.games or sorted(os.path.splitext(f)[0] for f in os.listdir(a.roms) if f.endswith(".nes"))
    cols = ["default", "stronger", "whole", "log"]
    total = {c: 0 for c in ["executed"] + cols}
    print(f"{'game':28} {'mapper':>6} {'PRG':>5} {'executed':>9} " + " ".join(f"{c:>13}" for c in cols))
    for name in games:
        game = os.path.join(a.roms, name + ".nes")
        mapper, prg_size, trainer = header(game)
        with open(game, "rb") as f:
            f.seek(16 + (512 if trainer else 0))
            prg = f.read(prg_size)
        log = os.path.join(a.build, "coverage", "logs", f"{name}.f{a.frames}.s{a.seed}.cdl")
        if not record(game, log, a.frames, a.seed):
            print(f"{name:28} {mapper:>6} {prg_size // 1024:>4}K  no log (see above)")
            continue
        with open(log, "rb") as f:
            cdl = f.read(prg_size)
        executed = {i for i, b in enumerate(cdl) if b & 1}
        banked = mapper not in FIXED_PRG and prg_size > 16384
        whole = ["--all-banks"] if banked else []
        runs = {"default": [], "stronger": ["--set", "ReachabilityFirst=1"], "whole": whole,
                "log": ["--cdl", log] + whole}
        figures = {}
        for col in cols:
            if col == "whole" and not banked:
                figures[col] = figures["stronger"]
                continue
            rows = listing(a.cli, game, runs[col])
            figures[col] = None if rows is None else len(executed & instruction_offsets(rows, prg, prg_size))
        total["executed"] += len(executed)
        cells = []
        for col in cols:
            v = figures[col]
            total[col] += v or 0
            cells.append("refused" if v is None else f"{v} {100.0 * v / max(len(executed), 1):5.1f}%")
        print(f"{name:28} {mapper:>6} {prg_size // 1024:>4}K {len(executed):>9} " +
              " ".join(f"{c:>13}" for c in cells))
    e = max(total["executed"], 1)
    print(f"{'total':28} {'':>6} {'':>5} {total['executed']:>9} " +
          " ".join(f"{total[c]} {100.0 * total[c] / e:5.1f}%".rjust(13) for c in cols))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times nes-orvane-cli side by side with a peer disassembler (da65 from cc65) and with a
plain `cat` of the same file, over every ROM of a folder, and prints median ratios.

Runs are interleaved (orvane, da65, cat, orvane, ...) so a busy machine slows all three alike.
Peak memory of every command-line job is read from GNU time.

    bench/compare.py [--cli build/app/nes-orvane-cli] [--roms ../shared/roms] [--runs 7]

With --all-banks GAME it times `disassemble --all-banks` of that one game against da65 over
the same PRG: da65 sees at most 64 KB, so it runs once per bank, at the window our listing
puts the bank in, and its time is the sum of those runs.

    bench/compare.py --all-banks ../shared/roms/kubo.nes [--runs 15]

With --instructions it counts the instructions each command runs (valgrind's callgrind, one
run each) in place of timing it: the figures do not move with the machine's load, but leave out
what the kernel does (page faults, file writes).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def run_timed(cmd, **kw):
    t0 = time.perf_counter()
    subprocess.run(cmd, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    return time.perf_counter() - t0


def peak_kb(cmd):
    """Maximum resident set size of a command, in KiB, from GNU time."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        text = out.read().strip().splitlines()
        return int(text[-1]) if text else -1


def instructions(cmd):
    """Instructions a command runs, start-up included, from callgrind."""
    with tempfile.NamedTemporaryFile("r", suffix=".cg") as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        m = re.search(r"^(?:summary|totals): (\d+)", out.read(), re.M)
        return int(m.group(1)) if m else -1


def prg_of(rom: Path, work: Path) -> Path:
    """The PRG bytes of a game as their own file, with the CPU address da65 should use."""
    data = rom.read_bytes()
    pages = data[4] if len(data) > 4 else 0
    start = 16 + (512 if len(data) > 6 and data[6] & 4 else 0)
    # da65 sees what the CPU sees: the last 32 KB (or the one 16 KB page at $C000).
    size = min(pages, 2) * 16384
    end = start + pages * 16384
    out = work / (rom.stem + ".prg")
    out.write_bytes(data[end - size:end])
    return out


def all_banks(cli, da65, rom: Path, runs: int):
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        dis = [cli, "disassemble", str(rom), "--all-banks", "--out-dir", tmp]
        subprocess.run(dis, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listing = (work / (rom.stem + ".txt")).read_text(errors="replace")
        heads = re.findall(r"^; Bank ([0-9A-F]+) at \$([0-9A-F]{4})", listing, re.M)
        if not heads:
            sys.exit("the listing names no banks")
        data = rom.read_bytes()
        start = 16 + (512 if data[6] & 4 else 0)
        size = data[4] * 16384 // len(heads)
        peers = []
        for bank, window in heads:
            part = work / f"bank{bank}.prg"
            offset = start + int(bank, 16) * size
            part.write_bytes(data[offset:offset + size])
            peers.append([da65, "--start-addr", str(int(window, 16)), "-o",
                          str(work / f"bank{bank}.s"), str(part)])
        o, d = [], []
        for _ in range(runs):
            o.append(run_timed(dis))
            d.append(sum(run_timed(p) for p in peers))
        peak = peak_kb(dis)
        peer_peak = max(peak_kb(p) for p in peers)
        print(f"{rom.name}: {len(heads)} banks of {size // 1024} KB, {runs} interleaved runs")
        print(f"disassemble --all-banks: {statistics.median(o) * 1000:8.2f} ms median, "
              f"peak {peak} KB")
        print(f"da65, every bank:        {statistics.median(d) * 1000:8.2f} ms median, "
              f"peak {peer_peak} KB per run")
        print(f"median ratio orvane / da65: "
              f"{statistics.median(a / b for a, b in zip(o, d)):.2f}")


def main():
    root = Path(__file__).resolve().parent.parent
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=str(root / "build-release" / "app" / "nes-orvane-cli"))
    ap.add_argument("--roms", default=str(root.parent / "shared" / "roms"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--all-banks", metavar="GAME", help="time the whole-ROM listing of GAME")
    ap.add_argument("--instructions", action="store_true",
                    help="count instructions (callgrind) in place of timing")
    args = ap.parse_args()
    cli = args.cli
    if not os.access(cli, os.X_OK):
        sys.exit(f"no command line program at {cli}; build it first (see README, Measuring)")
    da65 = shutil.which("da65")
    if not da65:
        sys.exit("da65 is missing: apt-get install cc65")
    if args.all_banks:
        all_banks(cli, da65, Path(args.all_banks), args.runs)
        return
    roms = sorted(Path(args.roms).glob("*.nes"))
    if not roms:
        sys.exit(f"no ROMs in {args.roms}")

    unit, scale = ("M instr", 1e-6) if args.instructions else ("ms", 1000)
    print(f"{'game':28} {'KB':>5} {'orvane ' + unit:>9} {'da65':>8} {'cat':>7} "
          f"{'o/da65':>7} {'o/cat':>6} {'x/cat':>6} {'peak KB':>8}")
    all_da65, all_cat, all_x, worst_peak = [], [], [], 0
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        for rom in roms:
            prg = prg_of(rom, work)
            start = 0xC000 if prg.stat().st_size == 16384 else 0x8000
            dis = [cli, "disassemble", str(rom), "--out-dir", tmp]
            ext = [cli, "extract", str(rom), "--out-dir", tmp, "--pages", "1"]
            peer = [da65, "--start-addr", str(start), "-o", str(work / "peer.s"), str(prg)]
            cat = ["cat", str(rom)]
            o, d, c, x = [], [], [], []
            for _ in range(1 if args.instructions else args.runs):
                measure = instructions if args.instructions else run_timed
                o.append(measure(dis))
                d.append(measure(peer))
                c.append(measure(cat))
                x.append(measure(ext))
            r_da65 = statistics.median(a / b for a, b in zip(o, d))
            r_cat = statistics.median(a / b for a, b in zip(o, c))
            r_x = statistics.median(a / b for a, b in zip(x, c))
            peak = max(peak_kb(dis), peak_kb(ext), peak_kb([cli, "analyse", str(rom)]))
            all_da65.append(r_da65)
            all_cat.append(r_cat)
            all_x.append(r_x)
            worst_peak = max(worst_peak, peak)
            print(f"{rom.stem[:28]:28} {rom.stat().st_size // 1024:5} "
                  f"{statistics.median(o) * scale:9.2f} {statistics.median(d) * scale:8.2f} "
                  f"{statistics.median(c) * scale:7.2f} {r_da65:7.2f} {r_cat:6.2f} {r_x:6.2f} {peak:8}")
    print()
    print(f"median disassembly / da65: {statistics.median(all_da65):.2f} (worst {max(all_da65):.2f})")
    print(f"median disassembly / cat:  {statistics.median(all_cat):.2f} (worst {max(all_cat):.2f})")
    print(f"median extraction / cat:   {statistics.median(all_x):.2f} (worst {max(all_x):.2f})")
    print(f"peak memory of any job:    {worst_peak} KB")


if __name__ == "__main__":
    main()

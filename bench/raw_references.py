#!/usr/bin/env python3
"""How many references into the program does each export still write as numbers?

For every game of the corpus: export it with nes-orvane-cli, one window and --all-banks, and
count in the sources
  operands   instruction operands of four hex digits at $8000 and up (a read, jump or pointer
             into PRG left as a number; named mapper registers are not numbers)
  equates    numeric equates of PRG addresses (a place another bank or page holds, named by
             its address instead of that bank's exported name)
  entries    table entries written from labels (.addr/.word/.lobytes/.hibytes, vectors left
             out)
  imports    names taken from other banks with .import

  bench/raw_references.py [--cli PATH] [--roms DIR] [--verify] [GAME...]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

OPERAND = re.compile(r"^\t([A-Z]{3})\s+[#(]?(?:a:)?\$([0-9A-F]{4})\b")
EQUATE = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*\$([0-9A-F]{4})\b")
ENTRIES = re.compile(r"^\t\.(addr|word|lobytes|hibytes)\s+([^;]*)(;.*)?$")


def count(folder):
    figures = {"operands": 0, "equates": 0, "entries": 0, "imports": 0}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".s"):
            continue
        with open(os.path.join(folder, name), encoding="latin-1") as f:
            for line in f:
                m = OPERAND.match(line)
                if m and int(m.group(2), 16) >= 0x8000:
                    figures["operands"] += 1
                m = EQUATE.match(line)
                if m and int(m.group(2), 16) >= 0x8000 and not m.group(1).startswith(("MMC1_", "MMC3_")):
                    figures["equates"] += 1
                m = ENTRIES.match(line)
                if m and not (m.group(3) and "vector" in m.group(3)):
                    figures["entries"] += len(m.group(2).split(","))
                if line.startswith(".import "):
                    figures["imports"] += 1
    return figures


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--cli", default=os.path.join(ROOT, "build", "app", "nes-orvane-cli"))
    p.add_argument("--roms", default=os.path.join(ROOT, "..", "shared", "roms"))
    p.add_argument("--verify", action="store_true", help="also rebuild each export and compare")
    p.add_argument("games", nargs="*")
    a = p.parse_args()
    games = a.games or sorted(g[:-4] for g in os.listdir(a.roms) if g.endswith(".nes"))
    print(f"{'game':24} {'mode':9} {'operands':>8} {'equates':>8} {'entries':>8} {'imports':>8}  verdict")
    for game in games:
        for mode in ("window", "allbanks"):
            with tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "src") + os.sep
                cmd = [a.cli, "export", os.path.join(a.roms, game + ".nes"), "--out-dir", out]
                if mode == "allbanks":
                    cmd.append("--all-banks")
                if a.verify:
                    cmd.append("--verify")
                run = subprocess.run(cmd, capture_output=True, text=True)
                lines = [l for l in run.stdout.splitlines() if l.startswith(("Verified", "Verification"))]
                verdict = lines[-1] if lines else ("written" if run.returncode == 0 else "refused")
                if run.returncode != 0 or not os.path.isdir(out):
                    print(f"{game:24} {mode:9} {'-':>8} {'-':>8} {'-':>8} {'-':>8}  {verdict}")
                    continue
                f = count(out)
                print(f"{game:24} {mode:9} {f['operands']:8} {f['equates']:8} {f['entries']:8} "
                      f"{f['imports']:8}  {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

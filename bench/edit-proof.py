#!/usr/bin/env python3
"""Does an exported game survive an edit? A real emulator judges.

For every game of the corpus that jsnes runs: export it with nes-orvane-cli, then, one edit at a
time, insert three NOPs at the start of a routine (a JSR target, drawn with a seeded random
order; never the reset routine) and rebuild with ca65 and ld65 through the export's Makefile.
tests/emulator/compare-screens.js plays the original and every edited game for 600 frames under
the same scripted input and compares the screens every 50 frames. A routine whose area has no
padding left cannot take the NOPs (ld65 refuses to link); another is drawn in its place.
Control: three NOPs at the end of the last area before the vectors that has room, where nothing
moves, must always leave the screens identical.

  bench/edit-proof.py [--cli PATH] [--roms DIR] [--work DIR] [--points N] [--seed S]
                      [--all-banks] [--frames N] [GAME...]

Exit status: 0 every control identical (and, with --require, every game has one and every edit
is identical too), 1 otherwise.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMPARE = os.path.join(ROOT, "tests", "emulator", "compare-screens.js")

LABEL = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*):\s*(?:;.*)?$")
INSTRUCTION = re.compile(r"^\t[A-Z]{3}\b")
CALL = re.compile(r"^\tJSR\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:;.*)?$")
SEGMENT = re.compile(r'^\.segment\s+"([^"]+)"')
ADDR = re.compile(r"^\t\.addr\s+([A-Za-z_][A-Za-z0-9_]*)")
NOPS = "\tNOP\n\tNOP\n\tNOP\n"


def sources(folder):
    """The export's source files and their lines."""
    return {f: open(os.path.join(folder, f), encoding="latin-1").read().split("\n")
            for f in sorted(os.listdir(folder)) if f.endswith(".s")}


def reset_label(files):
    """The reset routine's label: the second address of a vector segment."""
    for lines in files.values():
        in_vectors, seen = False, 0
        for line in lines:
            m = SEGMENT.match(line)
            if m:
                in_vectors, seen = m.group(1).endswith("VECTORS"), 0
                continue
            a = ADDR.match(line)
            if a and (in_vectors or "Reset vector" in line):
                seen += 1
                if seen == 2 or "Reset vector" in line:
                    return a.group(1)
    return None


def routine_starts(files):
    """(file, line index after the label, label) of every JSR target defined at a line that an
    instruction follows, the reset routine left out."""
    called = {m.group(1) for lines in files.values() for l in lines for m in [CALL.match(l)] if m}
    reset = reset_label(files)
    starts = []
    for f, lines in files.items():
        for i, line in enumerate(lines[:-1]):
            m = LABEL.match(line)
            if m and m.group(1) in called and m.group(1) != reset and INSTRUCTION.match(lines[i + 1]):
                starts.append((f, i + 1, m.group(1)))
    return starts


def control_points(files):
    """Places where nothing follows but padding, last first: each end of a PRG area (before
    the next segment line or at the end of the file) in the file that holds the vectors (else
    every file). NOPs there move nothing; they land in what the export took for padding, so a
    difference means the game reads that padding."""
    holders = [f for f, lines in files.items()
               if any(SEGMENT.match(l) and SEGMENT.match(l).group(1).endswith("VECTORS") for l in lines)]
    points = []
    for f in holders or list(files):
        lines = files[f]
        ends, in_prg = [], False

        def close(i, what):
            # Back over blank lines to the end of the area's last line.
            j = i
            while j > 0 and lines[j - 1].strip() == "":
                j -= 1
            ends.append((f, j, what))

        for i, line in enumerate(lines):
            m = SEGMENT.match(line)
            if m:
                if in_prg:
                    close(i, "end of the area before " + m.group(1))
                in_prg = m.group(1).startswith("PRG") and not m.group(1).endswith("VECTORS")
        if in_prg:
            close(len(lines), "end of " + f)
        points += reversed(ends)
    return points


ORG = re.compile(r"^\t\.org\s+\$([0-9A-F]{4})")
RAW = re.compile(r"^\t(?:[A-Z]{3}\s+\(?|\.addr\s+|\.word\s+)\$([0-9A-F]{4})\b")
ADDRESS_IN_NAME = re.compile(r"_([0-9A-F]{4})$")


def raw_reference_moved(files, point):
    """A reason an edit at point may break the game: an instruction operand or address written
    as a number that points past the edit inside the area the edit moves. None when there is
    none (a table of addresses written as bytes, or timing, remain)."""
    f, at, label = point
    m = ADDRESS_IN_NAME.search(label)
    if not m:
        return None
    start = int(m.group(1), 16)
    lines = files[f]
    # The area ends at the next origin after the edit, or at the end of the file's window.
    end = 0x10000
    for line in lines[at:]:
        o = ORG.match(line)
        if o and int(o.group(1), 16) > start:
            end = int(o.group(1), 16)
            break
    for name, text in files.items():
        for line in text:
            r = RAW.match(line)
            if r and start < int(r.group(1), 16) < end:
                return f"raw reference to ${r.group(1)} moves ({name}: {line.strip()})"
    # Two data bytes that spell a labelled address the edit moves: a table of addresses
    # or code the analysis left as data.
    labelled = {int(m.group(1), 16) for text in files.values() for l in text
                for m in [re.match(r"^[A-Za-z_]\w*_([0-9A-F]{4}):", l)] if m}
    for name, text in files.items():
        for line in text:
            if not line.startswith("\t.byte $"):
                continue
            values = [int(v, 16) for v in re.findall(r"\$([0-9A-F]{2})\b", line.split(";")[0])]
            for lo, hi in zip(values, values[1:]):
                v = lo | hi << 8
                if start < v < end and v in labelled:
                    return f"bytes spelling ${v:04X} move ({name}: {line.strip()}): code or a table the analysis left as data"
    return None


def build(folder, name):
    """Builds the folder with its Makefile; the built game's path, or None and ld65's words."""
    r = subprocess.run(["make", "-s", "-B", "-C", folder], capture_output=True, text=True)
    if r.returncode != 0:
        return None, (r.stdout + r.stderr).strip().splitlines()[:2]
    return os.path.join(folder, "build", name + ".nes"), None


def edited(src, work, tag, name, point):
    """A copy of the export with NOPs inserted at point, built; (game path or None, message)."""
    folder = os.path.join(work, tag)
    shutil.copytree(src, folder)
    f, at, _ = point
    path = os.path.join(folder, f)
    lines = open(path, encoding="latin-1").read().split("\n")
    lines.insert(at, NOPS.rstrip("\n"))
    with open(path, "w", encoding="latin-1") as out:
        out.write("\n".join(lines))
    game, why = build(folder, name)
    if game is None:
        shutil.rmtree(folder)
    return game, why


def compare(reference, games, frames):
    r = subprocess.run(["node", COMPARE, reference] + games + ["--frames", str(frames)],
                       capture_output=True, text=True)
    if r.returncode == 2:
        return None, None
    verdicts = {}
    info = ""
    for line in r.stdout.splitlines():
        path, _, verdict = line.rpartition(": ")
        if verdict.startswith("reference") or ": reference" in line:
            info = line.split(": ", 1)[1]
            continue
        # A verdict may itself hold ": " (the frame it differs at).
        for g in games:
            if line.startswith(g + ": "):
                verdicts[g] = line[len(g) + 2:]
    if r.returncode not in (0, 3) or len(verdicts) != len(games):
        raise RuntimeError(f"compare-screens failed: {r.stderr.strip()}")
    return verdicts, info


def prove(game_path, args, work):
    name = os.path.splitext(os.path.basename(game_path))[0]
    src = os.path.join(work, "export")
    cmd = [args.cli, "-q", "export", game_path, "--out-dir", src]
    if args.all_banks:
        cmd.append("--all-banks")
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        return {"game": name, "skipped": "export failed: " + (r.stdout + r.stderr).strip()}
    plain, why = build(src, name)
    if plain is None or open(plain, "rb").read() != open(game_path, "rb").read():
        return {"game": name, "skipped": "the export does not rebuild the game"}
    files = sources(src)
    starts = sorted(routine_starts(files))
    random.Random(args.seed).shuffle(starts)
    chosen, no_room = [], []
    for k, point in enumerate(starts):
        if len(chosen) == args.points:
            break
        game, why = edited(src, work, f"edit{k:03d}", name, point)
        if game is None:
            no_room.append(point[2])
        else:
            chosen.append((point, game))
    control = None
    for k, point in enumerate(control_points(files)):
        game, why = edited(src, work, f"control{k:02d}", name, point)
        if game is not None:
            control = (point, game)
            break
    games = [g for _, g in chosen] + ([control[1]] if control else [])
    verdicts, info = compare(game_path, games, args.frames) if games else ({}, "")
    if verdicts is None:
        return {"game": name, "skipped": "a mapper jsnes cannot run"}
    return {
        "game": name,
        "reference": info,
        "candidates": len(starts),
        "no_room": no_room,
        "edits": [(p, verdicts[g]) for p, g in chosen],
        "why": {p[2]: raw_reference_moved(files, p) for p, g in chosen
                if not verdicts[g].startswith("identical")},
        "control": (control[0], verdicts[control[1]]) if control else None,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "app", "nes-orvane-cli"))
    ap.add_argument("--roms", default="/work/shared/roms")
    ap.add_argument("--work", help="keep the exports and edited games here")
    ap.add_argument("--points", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--all-banks", action="store_true")
    ap.add_argument("--require", action="store_true",
                    help="fail unless every edit is identical and every game has a control")
    ap.add_argument("games", nargs="*")
    args = ap.parse_args()
    games = args.games or sorted(f for f in os.listdir(args.roms) if f.endswith(".nes"))
    total = same = 0
    ok = True
    print(f"{'game':28} {'identical':>10} {'no room':>8}  control")
    for g in games:
        path = g if os.path.isabs(g) or os.path.exists(g) else os.path.join(args.roms, g)
        with tempfile.TemporaryDirectory(dir=args.work) as work:
            res = prove(path, args, work)
        if "skipped" in res:
            print(f"{res['game']:28} skipped: {res['skipped']}")
            continue
        n = len(res["edits"])
        k = sum(1 for _, v in res["edits"] if v.startswith("identical"))
        total += n
        same += k
        control = res["control"][1] if res["control"] else "no area has room"
        ok = ok and (not res["control"] or control.startswith("identical"))
        ok = ok and (not args.require or (k == n and res["control"] is not None))
        print(f"{res['game']:28} {k:>4} of {n:<3} {len(res['no_room']):>8}  {control.split(' (')[0]}"
              f"   [{res['reference']}; {res['candidates']} routines]")
        for (f, _, label), v in res["edits"]:
            if not v.startswith("identical"):
                why = res["why"].get(label) or "no raw operand points into the moved bytes"
                print(f"    {label} ({f}): {v}; {why}")
        sys.stdout.flush()
    if total:
        print(f"all games: {same} of {total} edited games identical ({100.0 * same / total:.1f} %)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

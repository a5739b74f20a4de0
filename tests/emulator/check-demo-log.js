// Records two seconds of the demo game in jsnes and checks the log against what demo/demo.s says
// the game must run, then has the command-line program read it.
//
//   node check-demo-log.js CLI demo.nes SCRATCH
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const [cli, game, scratch] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.log(`FAILED: ${what}`);
  }
}

fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });
const log = path.join(scratch, "demo.cdl");
execFileSync("node", [path.join(here, "record-cdl.js"), game, log, "--frames", "120", "--seed", "7"], {
  stdio: "inherit",
});

const rom = fs.readFileSync(game);
const prgSize = rom[4] * 16384, chrSize = rom[5] * 8192;
const cdl = fs.readFileSync(log);
check(cdl.length === prgSize + chrSize, `log size ${cdl.length}, want ${prgSize + chrSize} (PRG then CHR)`);
const prg = (addr) => 16 + addr - 0x8000; // the demo is one 32 KB window at $8000
const logAt = (addr) => cdl[addr - 0x8000];
const word = (addr) => rom[prg(addr)] | (rom[prg(addr) + 1] << 8);

// Only the code and data bits and the window bits (the 8 KB window of $8000-$FFFF) are used,
// and in a game without banking every byte sits in the window its offset names.
let code = 0, badBits = 0, badWindow = 0;
for (let i = 0; i < prgSize; ++i) {
  if (cdl[i] & 0xf0) badBits++;
  if ((cdl[i] & 3) && ((cdl[i] >> 2) & 3) !== i >> 13) badWindow++;
  if (cdl[i] & 1) code++;
}
check(badBits === 0, `${badBits} PRG bytes carry bits other than code, data and window`);
check(badWindow === 0, `${badWindow} PRG bytes name another window than their own`);
check(cdl.subarray(prgSize).every((b) => b === 0), "the CHR part is clear");

// Reset begins sei / cld / ldx #$40 / stx JOY2_FRAME / ldx #$FF / txs / inx: 11 bytes of code.
const reset = word(0xfffc);
const resetBytes = [0x78, 0xd8, 0xa2, 0x40, 0x8e, 0x17, 0x40, 0xa2, 0xff, 0x9a, 0xe8];
check(resetBytes.every((b, k) => rom[prg(reset) + k] === b), "the demo's Reset starts as demo.s writes it");
for (let k = 0; k < resetBytes.length; ++k)
  check(logAt(reset + k) & 1, `Reset+${k} ($${(reset + k).toString(16)}) is marked as code`);
// The NMI ran (rendering is on after the title) and begins pha / txa / pha / tya / pha.
const nmi = word(0xfffa);
for (let k = 0; k < 5; ++k) check(logAt(nmi + k) & 1, `Nmi+${k} is marked as code`);
// Irq (a lone rti) never runs: the game masks interrupts and has no IRQ source.
check(!(logAt(word(0xfffe)) & 1), "Irq is not marked as code");
// The CPU read the NMI and reset vectors as data; no vector byte ran.
for (const a of [0xfffa, 0xfffb, 0xfffc, 0xfffd]) check((logAt(a) & 3) === 2, `vector byte $${a.toString(16)} is data only`);

// The program reads the log in full: it reports as many code bytes as the log holds.
const out = spawnSync(cli, ["disassemble", game, "--out-dir", scratch, "--cdl", log], { encoding: "utf8" });
check(out.status === 0, `nes-orvane-cli disassemble --cdl exits 0 (got ${out.status}: ${out.stderr})`);
check(out.stdout.includes(`${code} code bytes`), `the program counts ${code} code bytes:\n${out.stdout}`);

if (failures) process.exit(1);
console.log(`demo.cdl: ${code} code bytes; Reset, Nmi and the vectors as demo.s has them`);

#!/usr/bin/env node
// Plays a game in jsnes under seeded scripted input and writes the code/data log of what ran, in
// the FCEUX form: one byte per PRG byte (bit 0 run as code, bit 1 read as data, bits 2-3 the 8 KB
// window the byte sat in when it was last touched), then one byte per CHR byte (left clear: the
// PPU's reads are not followed).
//
//   node record-cdl.js GAME.nes OUT.cdl [--frames N] [--seed S]
//
// Exit status: 0 written, 2 the mapper is one jsnes cannot run (nothing written), 1 other errors.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const jsnesSrc = path.join(here, "node_modules", "jsnes", "src");
const { default: NES } = await import(path.join(jsnesSrc, "nes.js"));
const { default: CPU } = await import(path.join(jsnesSrc, "cpu.js"));
const { default: Controller } = await import(path.join(jsnesSrc, "controller.js"));
const { default: Mappers } = await import(path.join(jsnesSrc, "mappers", "index.js"));
const { mulberry32 } = await import(path.join(here, "seeded.js"));

function usage(msg) {
  if (msg) process.stderr.write(msg + "\n");
  process.stderr.write("usage: record-cdl.js GAME.nes OUT.cdl [--frames N] [--seed S]\n");
  process.exit(1);
}

const args = process.argv.slice(2);
const positional = [];
let frames = 3600;
let seed = 1;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--frames" || args[i] === "--seed") {
    const v = Number(args[++i]);
    if (!Number.isInteger(v) || v < 0) usage(`${args[i - 1]} needs a whole number`);
    if (args[i - 1] === "--frames") frames = v;
    else seed = v;
  } else positional.push(args[i]);
}
if (positional.length !== 2) usage();
const [gamePath, outPath] = positional;

const image = new Uint8Array(fs.readFileSync(gamePath));
if (image.length < 16 || image[0] !== 0x4e || image[1] !== 0x45 || image[2] !== 0x53 || image[3] !== 0x1a)
  usage(`${gamePath}: not an iNES image`);

// The header as jsnes reads it (iNES 1.0; NES 2.0 PRG sizes beyond 255 pages do not occur here).
const prgSize = image[4] * 16384;
const chrSize = image[5] * 8192;
// The upper mapper nibble counts unless bytes 7-15 hold an old dumper's "DiskDude!" tag; other
// stray bytes in 8-15 of an iNES 1.0 header are cleared before jsnes sees it (it would drop the
// upper nibble for them).
const nes2 = (image[7] & 0x0c) === 0x08;
const diskDude = Buffer.from(image.subarray(7, 16)).toString("latin1") === "DiskDude!";
let mapper = (image[6] >> 4) | (diskDude ? 0 : image[7] & 0xf0);

// UNROM 512: a 16 KB bank at $8000 chosen by bits 0-4 of a write to $8000-$FFFF ($C000-$FFFF on
// the self-flashing board, the one with the battery bit, where $8000-$BFFF takes flash
// commands), the last bank fixed at $C000. Its CHR RAM banks (bits 5-6) are not followed.
class Unrom512 extends Mappers[2] {
  write(address, value) {
    if (address < 0x8000) super.write(address, value);
    else if (address >= 0xc000 || !this.nes.rom.batteryRam) this.loadRomBank(value & 0x1f, 0x8000);
  }
}
if (!Mappers[30]) Mappers[30] = Unrom512;

// A mapper jsnes lacks still runs as mapper 0 when the whole PRG fits the 32 KB window: the
// sound-chip games of the corpus bank nothing, and only their expansion sound goes unheard.
let runMapper = mapper;
if (!Mappers[mapper]) {
  if (prgSize > 32768) {
    process.stderr.write(`${path.basename(gamePath)}: mapper ${mapper} is not one jsnes runs; skipped\n`);
    process.exit(2);
  }
  runMapper = 0;
  process.stderr.write(`${path.basename(gamePath)}: mapper ${mapper} runs as mapper 0 (its PRG is not banked)\n`);
}
const runImage = new Uint8Array(image);
if (!nes2) runImage.fill(0, 8, 16);
if (diskDude || runMapper !== mapper) runImage[7] = 0;
if (runMapper !== mapper) runImage[6] &= 0x0f;

// PRG file offset sitting at each 8 KB window of $8000-$FFFF, kept by following the bank loads.
const windowBase = new Int32Array(4).fill(-1);
const Base = Mappers[0].prototype;
const loadRomBank = Base.loadRomBank;
const load8kRomBank = Base.load8kRomBank;
Base.loadRomBank = function (bank, address) {
  const b = bank % this.nes.rom.romCount;
  for (let k = 0; k < 2; ++k) {
    const w = ((address - 0x8000) >> 13) + k;
    if (w >= 0 && w < 4) windowBase[w] = b * 16384 + k * 8192;
  }
  return loadRomBank.call(this, bank, address);
};
Base.load8kRomBank = function (bank8k, address) {
  const w = (address - 0x8000) >> 13;
  if (w >= 0 && w < 4)
    windowBase[w] = (Math.floor(bank8k / 2) % this.nes.rom.romCount) * 16384 + (bank8k % 2) * 8192;
  return load8kRomBank.call(this, bank8k, address);
};

const prgLog = new Uint8Array(prgSize);
function mark(addr, bit) {
  const w = (addr - 0x8000) >> 13;
  const base = windowBase[w];
  if (base < 0) return;
  const offset = base + (addr & 0x1fff);
  if (offset < prgSize) prgLog[offset] = (prgLog[offset] & 0xf0) | bit | (prgLog[offset] & 3) | (w << 2);
}

// Instruction lengths of all 256 opcodes, from the 6502's opcode layout (aaabbbcc).
const length = new Uint8Array(256);
for (let op = 0; op < 256; ++op) {
  const a = op >> 5, b = (op >> 2) & 7, c = op & 3;
  let n;
  if (c & 1) n = b === 3 || b === 6 || b === 7 ? 3 : 2;
  else if (b === 3 || b === 7) n = 3;
  else if (b === 1 || b === 5) n = 2;
  else if (b === 2 || b === 6) n = 1;
  else if (b === 4) n = c === 0 ? 2 : 1; // branches; the c=2 column jams
  else if (c === 0) n = a === 1 ? 3 : a === 0 || a === 2 || a === 3 ? 1 : 2; // JSR, BRK/RTI/RTS
  else n = a >= 4 ? 2 : 1; // LDX #, NOP #; the rest jam
  length[op] = n;
}
// Indexed reads first touch the wrong page when the index carries; branches read the byte after
// themselves and the wrong page while taking the jump. Those dummy reads are not data reads.
const indexed = (op) => {
  const b = (op >> 2) & 7;
  return b === 7 || ((op & 1) && (b === 4 || b === 6));
};
const isBranch = (op) => (op & 0x1f) === 0x10;

let insStart = -1, insEnd = -1, insOp = 0;
const reads = [];
const emulate = CPU.prototype.emulate;
const read = CPU.prototype.read;
CPU.prototype.read = function (addr) {
  if (addr >= 0x8000 && addr !== this.REG_PC && (addr < insStart || addr >= insEnd)) reads.push(addr);
  return read.call(this, addr);
};
CPU.prototype.emulate = function () {
  const pc = this.REG_PC;
  if (!this.resetPending && pc >= 0x8000) {
    insOp = this.mem[pc];
    if (!this.directPrgReads) insOp = this.nes.mmap.load(pc);
    insStart = pc;
    insEnd = pc + length[insOp];
    for (let a = pc; a < insEnd && a <= 0xffff; ++a) mark(a, 1);
  } else {
    insStart = insEnd = -1;
    insOp = this.resetPending ? 0 : this.mem[pc & 0x7ff];
  }
  reads.length = 0;
  const cycles = emulate.call(this);
  for (let i = 0; i < reads.length; ++i) {
    const addr = reads[i];
    if (addr >= 0xfffa) mark(addr, 2); // interrupt vectors
    else if (isBranch(insOp) && insStart >= 0) continue;
    else if (indexed(insOp) && i + 1 < reads.length && reads[i + 1] === ((addr + 0x100) & 0xffff)) continue;
    else mark(addr, 2);
  }
  return cycles;
};

// Seeded scripted input: Start pressed early (and again, for title screens that wait for a
// release), then a new random set of buttons every few frames.
const random = mulberry32(seed);
const buttons = [
  Controller.BUTTON_A, Controller.BUTTON_B, Controller.BUTTON_SELECT, Controller.BUTTON_START,
  Controller.BUTTON_UP, Controller.BUTTON_DOWN, Controller.BUTTON_LEFT, Controller.BUTTON_RIGHT,
];
function pressed(frame) {
  const held = new Set();
  if ((frame >= 30 && frame < 36) || (frame >= 90 && frame < 96) || (frame >= 150 && frame < 156))
    held.add(Controller.BUTTON_START);
  return held;
}

const nes = new NES({ emulateSound: false });
nes.loadROM(runImage);

let held = new Set();
for (let frame = 0; frame < frames; ++frame) {
  let next = pressed(frame);
  if (frame >= 180 && frame % 8 === 0) {
    next = new Set();
    for (const b of buttons) {
      const chance = b === Controller.BUTTON_START || b === Controller.BUTTON_SELECT ? 0.03 : 0.3;
      if (random() < chance) next.add(b);
    }
  } else if (frame >= 180) next = held;
  for (const b of buttons) {
    if (next.has(b) && !held.has(b)) nes.buttonDown(1, b);
    if (!next.has(b) && held.has(b)) nes.buttonUp(1, b);
  }
  held = next;
  try {
    nes.frame();
  } catch (e) {
    process.stderr.write(`${path.basename(gamePath)}: the emulator stopped at frame ${frame}: ${e.message}\n`);
    break;
  }
}

const out = new Uint8Array(prgSize + chrSize);
out.set(prgLog, 0);
fs.writeFileSync(outPath, out);

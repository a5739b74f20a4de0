#!/usr/bin/env node
// Plays games in jsnes under the same seeded scripted input (Start, then Start and the d-pad)
// and compares their screens: the frame buffer every 50 frames for 600 frames. The first game
// is the reference; each other game gets one line, "identical" or the first frame that
// differs.
//
//   node compare-screens.js REFERENCE.nes GAME.nes... [--frames N] [--every N] [--seed S]
//
// Exit status: 0 every game identical to the reference, 3 some differ, 2 the reference's mapper
// is one jsnes cannot run (nothing compared), 1 other errors.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const jsnesSrc = path.join(here, "node_modules", "jsnes", "src");
const { default: NES } = await import(path.join(jsnesSrc, "nes.js"));
const { default: Controller } = await import(path.join(jsnesSrc, "controller.js"));
const { default: Mappers } = await import(path.join(jsnesSrc, "mappers", "index.js"));
const { mulberry32 } = await import(path.join(here, "seeded.js"));

function usage(msg) {
  if (msg) process.stderr.write(msg + "\n");
  process.stderr.write(
    "usage: compare-screens.js REFERENCE.nes GAME.nes... [--frames N] [--every N] [--seed S]\n");
  process.exit(1);
}

const args = process.argv.slice(2);
const games = [];
const opt = { frames: 600, every: 50, seed: 1 };
for (let i = 0; i < args.length; ++i) {
  const name = args[i].startsWith("--") ? args[i].slice(2) : null;
  if (name !== null) {
    if (!(name in opt)) usage(`unknown option ${args[i]}`);
    const v = Number(args[++i]);
    if (!Number.isInteger(v) || v < (name === "seed" ? 0 : 1)) usage(`--${name} needs a whole number`);
    opt[name] = v;
  } else games.push(args[i]);
}
if (games.length < 2) usage();

// UNROM 512, which jsnes lacks: a 16 KB bank at $8000 chosen by bits 0-4 of a write to
// $8000-$FFFF ($C000-$FFFF on the self-flashing board), the last bank fixed at $C000.
class Unrom512 extends Mappers[2] {
  write(address, value) {
    if (address < 0x8000) super.write(address, value);
    else if (address >= 0xc000 || !this.nes.rom.batteryRam) this.loadRomBank(value & 0x1f, 0x8000);
  }
}
if (!Mappers[30]) Mappers[30] = Unrom512;

// The image as jsnes should read it, or null when its mapper is one jsnes cannot run. A mapper
// jsnes lacks runs as mapper 0 when the whole PRG fits the 32 KB window (only expansion sound
// goes unheard); stray bytes in 8-15 of an iNES 1.0 header are cleared (jsnes would drop the
// upper mapper nibble for them).
function runnable(image) {
  if (image.length < 16 || image[0] !== 0x4e || image[1] !== 0x45 || image[2] !== 0x53 || image[3] !== 0x1a)
    throw new Error("not an iNES image");
  const nes2 = (image[7] & 0x0c) === 0x08;
  const diskDude = Buffer.from(image.subarray(7, 16)).toString("latin1") === "DiskDude!";
  const mapper = (image[6] >> 4) | (diskDude ? 0 : image[7] & 0xf0);
  const out = new Uint8Array(image);
  if (!nes2) out.fill(0, 8, 16);
  if (diskDude) out[7] = 0;
  if (!Mappers[mapper]) {
    if (image[4] * 16384 > 32768) return null;
    out[6] &= 0x0f;
    out[7] = 0;
  }
  return out;
}

// Seeded scripted input: Start pressed three times while a title screen may wait, then every
// eight frames a new random set of d-pad directions, with now and then Start.
const buttons = [
  Controller.BUTTON_START, Controller.BUTTON_UP, Controller.BUTTON_DOWN, Controller.BUTTON_LEFT,
  Controller.BUTTON_RIGHT,
];
function script(frames, seed) {
  const random = mulberry32(seed);
  const held = [];
  let now = new Set();
  for (let f = 0; f < frames; ++f) {
    if (f < 180) {
      now = new Set();
      if ((f >= 30 && f < 36) || (f >= 90 && f < 96) || (f >= 150 && f < 156)) now.add(Controller.BUTTON_START);
    } else if (f % 8 === 0) {
      now = new Set();
      for (const b of buttons) if (random() < (b === Controller.BUTTON_START ? 0.03 : 0.3)) now.add(b);
    }
    held.push(now);
  }
  return held;
}
const input = script(opt.frames, opt.seed);

// The screens of one game at every checkpoint, as digests; a run the emulator stops early has
// fewer, and its last entry says where it stopped.
function screens(image) {
  let last = null;
  const nes = new NES({ emulateSound: false, onFrame: (buf) => { last = buf; } });
  nes.loadROM(image);
  const shots = [];
  let held = new Set();
  for (let f = 0; f < opt.frames; ++f) {
    for (const b of buttons) {
      if (input[f].has(b) && !held.has(b)) nes.buttonDown(1, b);
      if (!input[f].has(b) && held.has(b)) nes.buttonUp(1, b);
    }
    held = input[f];
    try {
      nes.frame();
    } catch (e) {
      shots.push(`stopped at frame ${f + 1}: ${e.message}`);
      return shots;
    }
    if ((f + 1) % opt.every === 0)
      shots.push(last ? crypto.createHash("sha1").update(Buffer.from(last.buffer, last.byteOffset, last.byteLength)).digest("hex") : "no frame");
  }
  return shots;
}

let reference;
try {
  const image = runnable(new Uint8Array(fs.readFileSync(games[0])));
  if (!image) {
    process.stderr.write(`${path.basename(games[0])}: a mapper jsnes cannot run; nothing compared\n`);
    process.exit(2);
  }
  reference = screens(image);
} catch (e) {
  process.stderr.write(`${games[0]}: ${e.message}\n`);
  process.exit(1);
}
const distinct = new Set(reference.filter((s) => !s.startsWith("stopped"))).size;
process.stdout.write(`${games[0]}: reference, ${reference.length} screens, ${distinct} distinct` +
  (reference.length && reference[reference.length - 1].startsWith("stopped") ? `, ${reference[reference.length - 1]}` : "") + "\n");
let status = 0;
for (const g of games.slice(1)) {
  let shots;
  try {
    const image = runnable(new Uint8Array(fs.readFileSync(g)));
    if (!image) throw new Error("a mapper jsnes cannot run");
    shots = screens(image);
  } catch (e) {
    process.stderr.write(`${g}: ${e.message}\n`);
    process.exit(1);
  }
  const k = reference.findIndex((s, i) => shots[i] !== s);
  const n = Math.max(reference.length, shots.length);
  if (k < 0 && shots.length === reference.length) {
    process.stdout.write(`${g}: identical (${n} screens)\n`);
  } else {
    const at = k < 0 ? reference.length : k;
    const why = [reference[at], shots[at]].find((s) => s && s.startsWith("stopped")) || "the screen differs";
    process.stdout.write(`${g}: differs at frame ${(at + 1) * opt.every}: ${why}\n`);
    status = 3;
  }
}
process.exit(status);

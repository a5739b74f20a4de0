// What the engine can learn about a game beyond its bytes: an emulator's code/data log and the
// label names of debuggers and the assembler.
//
// Data model. Everything is keyed by place in the ROM or in the CPU's memory, never by listing
// line:
// - CodeDataLog: one attribute byte per PRG byte (cdl::kCode, kData, kCodeStart, kIndirectCode,
//   kIndirectData, kPcm; 0 = never seen) and one per CHR byte (kChrDrawn, kChrRead), whichever
//   emulator wrote the log; plus, when the log records it, the 8 KB CPU window each PRG byte
//   was last seen in and, per 8 KB bank, the windows it was seen in.
// - Label: a memory kind (PRG ROM, internal RAM, save or work RAM, register), an offset into
//   that memory, the CPU address when the file gives one, the 16 KB bank of a ROM label, a name
//   (a valid assembler symbol once settled), a comment and a size. Conflicts stay visible: a
//   second name for a place is an alias, a renamed label keeps the name it was written as.
//
// The seam. The engine builds a RomShape from the loaded game (romShape), then
// - readCodeDataLog(path, shape, log, status): on 0, PRG bytes with kCode are instructions
//   (kCodeStart ones are entry points), bytes with only kData are data, bytes never seen are
//   left to its own analysis; cpuAddress() and bankWindows place banks when the log knows;
// - readLabelFile(path, shape, labels, status) for each --labels file, then
//   settleLabelNames(labels, status) once: ROM labels replace generated names at their place,
//   the other kinds become equates;
// - writeNlFiles / writeMlbText and saveLabelFiles for the labels command.
// Every reader returns 1 on refusal with the reason posted and its output left as it was.
#pragma once

#include "annotations/CodeDataLog.h"
#include "annotations/LabelFiles.h"
#include "annotations/Labels.h"
#include "annotations/RomShape.h"

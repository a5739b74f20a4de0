#!/usr/bin/env python3
"""Draws the demo game's CHR page (8192 bytes) and writes it to the file named on the
command line.

The page is drawn as one 256 x 128 picture of NES pixel values 0-3 and then cut into tiles:
the left half is pattern table 0 (the title "NES ORVANE", shown as the background), the
right half is pattern table 1 (a game pad with a trail of bouncing balls; one of the balls
is the sprite tile the game moves around).
"""

import sys

WIDTH, HEIGHT = 256, 128

# Tile index (in pattern table 1) of the ball the game uses as its sprite; demo.s has the
# same number as BALL_TILE.
BALL_TILE = 0x14

# 7 x 10 letter shapes, strokes two pixels wide.
GLYPHS = {
    "N": ["##...##", "###..##", "###..##", "####.##", "##.####",
          "##.####", "##..###", "##..###", "##...##", "##...##"],
    "E": ["#######", "#######", "##.....", "##.....", "######.",
          "######.", "##.....", "##.....", "#######", "#######"],
    "S": [".#####.", "#######", "##...##", "##.....", "######.",
          ".######", ".....##", "##...##", "#######", ".#####."],
    "O": [".#####.", "#######", "##...##", "##...##", "##...##",
          "##...##", "##...##", "##...##", "#######", ".#####."],
    "R": ["######.", "#######", "##...##", "##...##", "#######",
          "######.", "##.##..", "##..##.", "##...##", "##...##"],
    "V": ["##...##", "##...##", "##...##", "##...##", "##...##",
          "###.###", ".##.##.", ".#####.", "..###..", "...#..."],
    "A": ["..###..", ".#####.", "###.###", "##...##", "##...##",
          "#######", "#######", "##...##", "##...##", "##...##"],
}

canvas = [[0] * WIDTH for _ in range(HEIGHT)]


def plot(x, y, v):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
        canvas[y][x] = v


def fill_rect(x0, y0, x1, y1, v):
    """Fills x0..x1-1, y0..y1-1."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            plot(x, y, v)


def fill_circle(cx, cy, r, v):
    """Fills a disc centred between pixels when cx, cy end in .5."""
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                plot(x, y, v)


def letter(ch, x0, y0, scale, shadow):
    """One letter: lighter top half (3), darker bottom half (2), drop shadow (1)."""
    rows = GLYPHS[ch]
    for pass_no in (0, 1):
        for gy, row in enumerate(rows):
            for gx, cell in enumerate(row):
                if cell != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x, y = x0 + gx * scale + dx, y0 + gy * scale + dy
                        if pass_no == 0:
                            plot(x + shadow, y + shadow, 1)
                        else:
                            plot(x, y, 3 if gy < len(rows) // 2 else 2)


def title():
    # "NES" big: 28 x 40 letters in cells four tiles wide, one tile apart, so no letter
    # straddles two tables.
    for i, ch in enumerate("NES"):
        letter(ch, 8 + 40 * i + 2, 8, 4, 2)
    # "ORVANE" half size, centred under it.
    for i, ch in enumerate("ORVANE"):
        letter(ch, 16 + 16 * i + 1, 64, 2, 1)
    # An underline with a gap in the middle.
    fill_rect(16, 94, 60, 96, 2)
    fill_rect(68, 94, 112, 96, 2)
    fill_rect(62, 93, 66, 97, 3)


def ball(tile_col, tile_row):
    """A ball filling one tile of table 1: rim 2, body 3, highlight 1."""
    x0, y0 = 128 + 8 * tile_col, 8 * tile_row
    fill_circle(x0 + 4, y0 + 4, 4, 2)
    fill_circle(x0 + 4, y0 + 4, 3, 3)
    fill_rect(x0 + 2, y0 + 2, x0 + 4, y0 + 3, 1)
    fill_rect(x0 + 2, y0 + 3, x0 + 3, y0 + 4, 1)


def game_pad():
    # Bouncing trail above the pad; the third ball (tile column 4, row 1) is BALL_TILE.
    for col, row in ((0, 3), (1, 2), (2, 1), (3, 1), (4, 2), (5, 3),
                     (6, 2), (7, 1), (8, 1), (9, 2), (10, 3)):
        ball(col + 2, row)
    # Cord from the top of the pad to the edge of the picture.
    for y in range(8, 48):
        plot(128 + 112 + (1 if (y // 4) % 2 else 0), y, 1)
        plot(128 + 113 + (1 if (y // 4) % 2 else 0), y, 1)
    # Body with rounded corners.
    x0, y0, x1, y1 = 128 + 8, 48, 128 + 120, 104
    fill_rect(x0 + 4, y0, x1 - 4, y1, 1)
    fill_rect(x0, y0 + 4, x1, y1 - 4, 1)
    for cx, cy in ((x0 + 4, y0 + 4), (x1 - 4, y0 + 4), (x0 + 4, y1 - 4), (x1 - 4, y1 - 4)):
        fill_circle(cx, cy, 4, 1)
    # Dark face panel.
    fill_rect(x0 + 6, y0 + 8, x1 - 6, y1 - 6, 2)
    # Direction pad on a light square.
    fill_rect(x0 + 10, y0 + 14, x0 + 36, y0 + 40, 1)
    fill_rect(x0 + 19, y0 + 16, x0 + 27, y0 + 38, 2)
    fill_rect(x0 + 12, y0 + 23, x0 + 34, y0 + 31, 2)
    # Select and Start.
    for sx in (x0 + 42, x0 + 58):
        fill_rect(sx, y0 + 26, sx + 12, y0 + 30, 1)
    # B and A buttons.
    for bx in (x0 + 80.5, x0 + 98.5):
        fill_circle(bx, y0 + 28.5, 8, 1)
        fill_circle(bx, y0 + 28.5, 6, 3)


def to_chr():
    page = bytearray(8192)
    for table in (0, 1):
        for tile in range(256):
            x0, y0 = 128 * table + 8 * (tile % 16), 8 * (tile // 16)
            base = 4096 * table + 16 * tile
            for r in range(8):
                low = high = 0
                for c in range(8):
                    v = canvas[y0 + r][x0 + c]
                    low |= (v & 1) << (7 - c)
                    high |= (v >> 1) << (7 - c)
                page[base + r] = low
                page[base + 8 + r] = high
    return bytes(page)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: chr.py OUTPUT")
    title()
    game_pad()
    with open(sys.argv[1], "wb") as f:
        f.write(to_chr())


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws a terminal capture (tmux capture-pane -e) as a PNG on a fixed grid of character cells.

The capture is UTF-8 text whose colours are SGR escapes. East Asian wide characters take two cells, every
cell has its own background, and the glyphs come from a monospaced CJK font whose wide glyphs are exactly
two cells wide.
Usage: render_ansi.py CAPTURE PNG COLUMNS ROWS
"""
import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

# Debian's fonts-wqy-zenhei; face 1 of the collection is its monospaced one.
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
FONT_FACE = 1
FONT_SIZE = 20
MARGIN = 8  # pixels of the terminal's own background around the grid

# xterm's 16-colour palette: 0-7 normal, 8-15 bright.
PALETTE = [
    (0x00, 0x00, 0x00), (0xCD, 0x00, 0x00), (0x00, 0xCD, 0x00), (0xCD, 0xCD, 0x00),
    (0x00, 0x00, 0xEE), (0xCD, 0x00, 0xCD), (0x00, 0xCD, 0xCD), (0xE5, 0xE5, 0xE5),
    (0x7F, 0x7F, 0x7F), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x5C, 0x5C, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
# The terminal's own colours, where no SGR has set any: light grey on black, as a dark terminal shows.
DEFAULT_FG, DEFAULT_BG = 7, 0

SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Colours:
    def __init__(self):
        self.fg, self.bg = DEFAULT_FG, DEFAULT_BG

    def apply(self, parameters):
        for text in parameters.split(";"):
            code = int(text or "0")
            if code == 0:
                self.fg, self.bg = DEFAULT_FG, DEFAULT_BG
            elif code == 39:
                self.fg = DEFAULT_FG
            elif code == 49:
                self.bg = DEFAULT_BG
            elif 30 <= code <= 37:
                self.fg = code - 30
            elif 90 <= code <= 97:
                self.fg = code - 90 + 8
            elif 40 <= code <= 47:
                self.bg = code - 40
            elif 100 <= code <= 107:
                self.bg = code - 100 + 8
            else:
                # Drawing it wrong would pass unseen: better no image.
                sys.exit(f"render_ansi.py: SGR {code} is not drawn")


def cell_width(char):
    return 2 if unicodedata.east_asian_width(char) in ("W", "F") else 1


def parse(capture, columns, rows):
    """The grid of cells: (character or None for the right half of a wide one, fg, bg).

    tmux leaves out the cells that nothing was written to since the last clear. The program clears each
    screen in that screen's colours before it writes, so those cells show the background of the screen's
    first written cell, as the clear left them.
    """
    lines = capture.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) > rows:
        sys.exit(f"render_ansi.py: {len(lines)} lines do not fit {rows} rows")
    colours = Colours()
    grid = []
    for number, line in enumerate(lines, 1):
        cells = []
        for at, piece in enumerate(SGR.split(line)):
            if at % 2:  # the parameters of an SGR escape
                colours.apply(piece)
                continue
            for char in piece:
                if not char.isprintable():
                    sys.exit(f"render_ansi.py: line {number} holds {char!r}")
                cells.append((char, colours.fg, colours.bg))
                if cell_width(char) == 2:
                    cells.append((None, colours.fg, colours.bg))
        if len(cells) > columns:
            sys.exit(f"render_ansi.py: line {number} is {len(cells)} cells wide, more than {columns}")
        grid.append(cells)
    first_written = next((cells[0] for cells in grid if cells), (" ", DEFAULT_FG, DEFAULT_BG))
    blank = (" ", DEFAULT_FG, first_written[2])
    grid += [[]] * (rows - len(grid))
    return [cells + [blank] * (columns - len(cells)) for cells in grid]


def draw(grid, path):
    font = ImageFont.truetype(FONT_FILE, FONT_SIZE, index=FONT_FACE)
    width = round(font.getlength("M"))
    ascent, descent = font.getmetrics()
    height = ascent + descent
    columns, rows = len(grid[0]), len(grid)
    image = Image.new("RGB", (columns * width + 2 * MARGIN, rows * height + 2 * MARGIN), PALETTE[DEFAULT_BG])
    pen = ImageDraw.Draw(image)
    # Backgrounds first: a wide glyph reaches over the next cell's.
    for row, cells in enumerate(grid):
        for column, (_, _, bg) in enumerate(cells):
            x, y = MARGIN + column * width, MARGIN + row * height
            pen.rectangle([x, y, x + width - 1, y + height - 1], fill=PALETTE[bg])
    for row, cells in enumerate(grid):
        for column, (char, fg, _) in enumerate(cells):
            if char and char != " ":
                pen.text((MARGIN + column * width, MARGIN + row * height), char, font=font, fill=PALETTE[fg])
    image.save(path)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    capture_path, png_path, columns, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(capture_path, encoding="utf-8") as capture:
        draw(parse(capture.read(), columns, rows), png_path)


if __name__ == "__main__":
    main()

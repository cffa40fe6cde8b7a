#!/usr/bin/python3
"""read_xlsx.py FILE: what a spreadsheet program sees in the workbook FILE, one line each, read with openpyxl:
its sheets, the first sheet's frozen panes, print titles, fit to page and column widths, then each cell
with its type (s text, n number), whether it is bold, and its value."""
import math
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
print("sheets", ",".join(book.sheetnames))
sheet = book.worksheets[0]
print("frozen", sheet.freeze_panes)
print("print titles", sheet.print_title_rows)
setup = sheet.page_setup
# Pages wide and high, 0 for as many as it takes; a count left out is the file format's default, 1.
fit = [1 if pages is None else pages for pages in (setup.fitToWidth, setup.fitToHeight)]
print("fit to page", sheet.sheet_properties.pageSetUpPr.fitToPage, *fit)
# The library adds the padding of a cell (5 pixels of a 7-pixel digit) to the width asked for.
widths = [math.floor(sheet.column_dimensions[column].width) for column in "ABCDEFGH"]
print("widths", *widths)
for row in sheet.iter_rows():
    for cell in row:
        print(cell.coordinate, cell.data_type, "bold" if cell.font.b else "-", repr(cell.value))

#!/usr/bin/python3
"""make_xlsx.py FILE: writes the workbook that the Python code on standard input makes into FILE. The code
runs with `wb`, a new openpyxl workbook, and `ws`, its sheet; `patch(member, function)` changes a member's
text after openpyxl has saved the workbook, `add(member, data)` adds one, `drop(member)` leaves one out, and
`raw(data)` writes the bytes given in place of the workbook."""
import datetime  # noqa: F401 (for the code)
import io
import re  # noqa: F401 (for the code)
import sys
import zipfile  # noqa: F401 (for the code)

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
patches, added, dropped, written = {}, {}, set(), []


def patch(member, function):
    patches[member] = function


def add(member, data):
    added[member] = data


def drop(member):
    dropped.add(member)


def raw(data):
    written.append(data)


exec(sys.stdin.read())
if written:
    data = written[0]
else:
    saved = io.BytesIO()
    wb.save(saved)
    out = io.BytesIO()
    with zipfile.ZipFile(saved) as book, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as changed:
        for name in book.namelist():
            if name in dropped:
                continue
            content = book.read(name)
            if name in patches:
                content = patches[name](content.decode()).encode()
            changed.writestr(name, content)
        for name, content in added.items():
            changed.writestr(name, content)
    data = out.getvalue()
with open(sys.argv[1], "wb") as file:
    file.write(data)

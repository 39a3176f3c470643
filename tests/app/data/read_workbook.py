# Prints the first sheet of a workbook as JSON, read by an independent reader:
#   read_workbook.py xlrd|openpyxl PATH [ROW...]
# {"sheets": n, "rows": n, "cells": {"row": [[kind, value, number format], ...]}} with 0-based
# rows (only the rows named, or all), kinds text, number, date (ISO text), empty, formula, other,
# and trailing empty cells dropped. xlrd gives no number formats for XLSX files ("").
import datetime
import json
import re
import sys

reader, path = sys.argv[1], sys.argv[2]
wanted = {int(a) for a in sys.argv[3:]}
cells = {}

if reader == "openpyxl":
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = sheet.max_row
    for r, row in enumerate(sheet.iter_rows()):
        if wanted and r not in wanted:
            continue
        out = []
        for c in row:
            fmt = c.number_format
            if c.value is None:
                out.append(["empty", None, fmt])
            elif c.data_type == "f":
                out.append(["formula", str(c.value), fmt])
            elif c.data_type == "s":
                # Characters that XML cannot hold are escaped as _xHHHH_ in the file.
                text = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), c.value)
                out.append(["text", text, fmt])
            elif isinstance(c.value, datetime.datetime):
                out.append(["date", c.value.isoformat(), fmt])
            elif c.data_type == "n":
                out.append(["number", c.value, fmt])
            else:
                out.append(["other", str(c.value), fmt])
        cells[r] = out
    sheets = len(book.worksheets)
else:
    import xlrd
    xls = not path.lower().endswith(".xlsx")
    book = xlrd.open_workbook(path, formatting_info=xls)
    sheet = book.sheet_by_index(0)
    rows = sheet.nrows
    for r in range(rows):
        if wanted and r not in wanted:
            continue
        out = []
        for c in sheet.row(r):
            fmt = book.format_map[book.xf_list[c.xf_index].format_key].format_str if xls else ""
            if c.ctype == xlrd.XL_CELL_TEXT:
                out.append(["text", c.value, fmt])
            elif c.ctype == xlrd.XL_CELL_NUMBER:
                out.append(["number", c.value, fmt])
            elif c.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate_as_datetime(c.value, book.datemode).isoformat()
                out.append(["date", value, fmt])
            elif c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                out.append(["empty", None, fmt])
            else:
                out.append(["other", repr(c.value), fmt])
        cells[r] = out
    sheets = book.nsheets

for out in cells.values():
    while out and out[-1][0] == "empty":
        out.pop()
print(json.dumps({"sheets": sheets, "rows": rows, "cells": cells}))

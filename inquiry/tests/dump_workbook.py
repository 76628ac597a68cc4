#!/usr/bin/env python3
"""Prints what a spreadsheet program sees in the first sheet of a workbook, as JSON: the
sheet name, every cell's value, kind and boldness, column widths and wrapping, and the page
setup. The workbook tests compare it with what they wrote."""
import datetime
import json
import sys

import openpyxl


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    ws = wb.worksheets[0]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            value = c.value
            kind = c.data_type
            if isinstance(value, datetime.datetime):
                value, kind = value.date().isoformat(), "d"
            cells[c.coordinate] = {"v": value, "t": kind, "b": bool(c.font and c.font.b),
                                   "w": bool(c.alignment and c.alignment.wrap_text)}
    columns = {}
    for letter, dim in ws.column_dimensions.items():
        columns[letter] = {"width": dim.width or 0,
                           "wrap": bool(dim.alignment and dim.alignment.wrap_text)}
    setup = ws.page_setup
    print(json.dumps({
        "title": ws.title,
        "cells": cells,
        "columns": columns,
        "orientation": setup.orientation,
        "fitToPage": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
        "fitWidth": setup.fitToWidth,
        "fitHeight": setup.fitToHeight,
        "gridLines": bool(ws.print_options.gridLines),
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()

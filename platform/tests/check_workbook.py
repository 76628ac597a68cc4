#!/usr/bin/env python3
"""Reads two workbooks written by the workbook test with openpyxl and checks what a
spreadsheet program will see: kept template content, recomputed formulas, kinds of values,
bold rows, widths, wrapping and the page setup."""
import datetime
import sys

import openpyxl


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def main():
    from_template, fresh = sys.argv[1], sys.argv[2]

    wb = openpyxl.load_workbook(from_template)
    ws = wb.worksheets[0]
    check(ws.title == "Шаблон", "template sheet name %r" % ws.title)
    check(ws["A1"].value == "Поступило", "template label %r" % ws["A1"].value)
    check(ws["A1"].font.b, "template label lost its bold style")
    check(ws["B2"].value == 10, "written value %r" % ws["B2"].value)
    check(ws["B2"].font.b, "written cell lost its template style")
    check(ws["B4"].value == "=SUM(B2:B3)", "formula %r" % ws["B4"].value)
    check(wb.calculation.fullCalcOnLoad, "full calculation on load not set")
    # The cached values are gone: with data_only a formula cell reads as empty.
    values = openpyxl.load_workbook(from_template, data_only=True).worksheets[0]
    check(values["B4"].value is None, "cached value left: %r" % values["B4"].value)

    wb = openpyxl.load_workbook(fresh)
    ws = wb.worksheets[0]
    check(ws.title == "Журнал", "sheet name %r" % ws.title)
    check(ws["A2"].value == "=1+1" and ws["A2"].data_type == "s", "text became %r/%s" % (ws["A2"].value, ws["A2"].data_type))
    # openpyxl 3.0 leaves the format's escape of a control character in inline text as it is;
    # either way the rest of the sheet was read.
    check(ws["B2"].value in ("тема\x01", "тема_x0001_"), "escaped text reads %r" % ws["B2"].value)
    check(ws["A2"].font.b and ws["B2"].font.b, "row 2 is not bold")
    check(ws["B3"].alignment.wrap_text, "column 2 does not wrap")
    check(abs(ws.column_dimensions["A"].width - 15) < 0.01, "width %r" % ws.column_dimensions["A"].width)
    check(abs(ws["A3"].value - 0.3) < 1e-12 and ws["A3"].number_format == "0.00", "money %r %r" % (ws["A3"].value, ws["A3"].number_format))
    check(ws["B3"].value == datetime.datetime(2024, 2, 29), "date %r" % ws["B3"].value)
    check(ws["C3"].value == 5 and not ws["C3"].font.b, "integer %r" % ws["C3"].value)
    check(ws.page_setup.orientation == "landscape", "orientation %r" % ws.page_setup.orientation)
    check(ws.sheet_properties.pageSetUpPr.fitToPage, "not fitted to the page")
    check(str(ws.page_setup.fitToWidth) == "1" and str(ws.page_setup.fitToHeight) == "0",
          "fit %r x %r" % (ws.page_setup.fitToWidth, ws.page_setup.fitToHeight))
    check(ws.print_options.gridLines, "grid lines not printed")
    print("ok")


if __name__ == "__main__":
    main()

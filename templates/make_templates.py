#!/usr/bin/env python3
"""Makes the three report templates of the journal (report.xlsx, report_s.xlsx,
report_y.xlsx) next to this script. The program fills only the cells its reports name; the
labels, headings, borders, widths and the total formulas here are the templates' own.

    python3 templates/make_templates.py            # writes templates/*.xlsx
    python3 templates/make_templates.py --out DIR  # writes them into DIR
"""
import argparse
import os

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.utils import get_column_letter

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
BOLD = Font(name="Arial", size=10, bold=True)
PLAIN = Font(name="Arial", size=10)
TITLE = Font(name="Arial", size=12, bold=True)
WRAP = Alignment(wrap_text=True, vertical="center")
INDENT = Alignment(indent=1, wrap_text=True, vertical="center")
CENTER = Alignment(horizontal="center", vertical="center", wrap_text=True)

# Sources 1 to 7 as the database schema names them; 8 to 10 carry no name there.
SOURCES = ["Лично", "Почтой", "Электронной почтой", "Через МФЦ", "Через портал госуслуг",
           "По системе межведомственного взаимодействия", "Из другого архива",
           "Иной вид поступления (код 8)", "Иной вид поступления (код 9)",
           "Иной вид поступления (код 10)"]
SENTBY = ["на руки", "письмом", "заказным письмом", "электронной почтой", "по факсу",
          "в электронном виде", "через МФЦ", "другое"]
TYPE_COLUMNS = 6  # type columns B..G prepared with borders and totals; more types still get their figures


def style_label(cell, text, bold=False, indent=False):
    cell.value = text
    cell.font = BOLD if bold else PLAIN
    cell.alignment = INDENT if indent else WRAP
    cell.border = BOX


def style_figures(ws, row, first_col, last_col, number_format=None, bold=False):
    for col in range(first_col, last_col + 1):
        cell = ws.cell(row=row, column=col)
        cell.border = BOX
        cell.font = BOLD if bold else PLAIN
        cell.alignment = Alignment(horizontal="right", vertical="center")
        if number_format:
            cell.number_format = number_format


def column_totals(ws, row, label, first, last, cols):
    """A total row: per type column the sum of rows first..last, blank where no type stands."""
    style_label(ws.cell(row=row, column=1), label, bold=True)
    for col in cols:
        letter = get_column_letter(col)
        ws.cell(row=row, column=col).value = (
            '=IF({l}$2="","",SUM({l}{a}:{l}{b}))'.format(l=letter, a=first, b=last))
    style_figures(ws, row, cols[0], cols[-1], bold=True)


def fit_landscape(ws):
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True


def make_general(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Отчёт об исполнении запросов"
    ws["A1"].font = TITLE
    style_label(ws["A2"], "Показатель", bold=True)
    cols = list(range(2, 2 + TYPE_COLUMNS))
    for col in cols:
        ws.cell(row=2, column=col).alignment = CENTER
        ws.cell(row=2, column=col).border = BOX
    labels = {
        3: ("Поступило запросов", True, False),
        14: ("Исполнено запросов (без консультаций и отказов)", True, False),
        15: ("из них без повторных обращений", False, True),
        16: ("исполнено с использованием документов", False, True),
        17: ("положительных", False, True),
        18: ("отрицательных", False, True),
        19: ("с результатом 9", False, True),
        20: ("переадресовано", False, True),
        21: ("промежуточных", False, True),
        22: ("нет документов", False, True),
        23: ("с результатом 10", False, True),
        24: ("запрошено уточнение", False, True),
        25: ("Отказано", True, False),
        26: ("Просмотрено дел", False, False),
        27: ("Использовано дел", False, False),
        28: ("Выдано копий", False, False),
        29: ("Листов в выданных копиях", False, False),
        30: ("Платных запросов", False, False),
        31: ("Сумма оплаты, руб.", False, False),
        32: ("Принято на личном приёме", False, False),
        33: ("Консультаций", True, False),
        34: ("Сроки исполнения", True, False),
        35: ("от 0 до 4 дней", False, True),
        36: ("от 5 до 19 дней", False, True),
        37: ("от 20 до 30 дней", False, True),
        38: ("31 день и более", False, True),
        39: ("Способ выдачи ответа", True, False),
    }
    for i, name in enumerate(SOURCES, start=1):
        labels[3 + i] = (name, False, True)
    for row, (text, bold, indent) in labels.items():
        style_label(ws.cell(row=row, column=1), text, bold, indent)
        if row not in (34, 39):
            style_figures(ws, row, cols[0], cols[-1], "0.00" if row == 31 else None, bold)
    for row in range(40, 48):  # labels written by the program
        style_label(ws.cell(row=row, column=1), None, indent=True)
        style_figures(ws, row, cols[0], cols[-1])
    column_totals(ws, 48, "Всего по срокам исполнения", 35, 38, cols)
    column_totals(ws, 49, "Всего по способам выдачи", 40, 47, cols)
    ws.column_dimensions["A"].width = 48
    for col in cols:
        ws.column_dimensions[get_column_letter(col)].width = 20
    ws.freeze_panes = "B3"
    fit_landscape(ws)
    wb.save(path)


def make_form_1mu(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Отчёт по форме 1-МУ"
    ws["A1"].font = TITLE
    style_label(ws["A2"], "Показатель", bold=True)
    cols = list(range(2, 2 + TYPE_COLUMNS))
    for col in cols:
        ws.cell(row=2, column=col).alignment = CENTER
        ws.cell(row=2, column=col).border = BOX
    blocks = [
        (3, "Поступило запросов от физических лиц, по видам поступления", range(4, 16)),
        (16, "Исполнено с положительным результатом для физических лиц, по способам выдачи", range(17, 25)),
        (25, "Поступило запросов от юридических лиц, по видам поступления", range(26, 38)),
        (38, "Исполнено с положительным результатом для юридических лиц, по способам выдачи", range(39, 47)),
    ]
    for heading, text, rows in blocks:
        style_label(ws.cell(row=heading, column=1), text, bold=True)
        ws.cell(row=heading, column=1).alignment = WRAP
        ws.row_dimensions[heading].height = 27
        for row in rows:  # labels and counts written by the program
            style_label(ws.cell(row=row, column=1), None, indent=True)
            style_figures(ws, row, cols[0], cols[-1])
    column_totals(ws, 48, "Всего поступило от физических лиц", 4, 15, cols)
    column_totals(ws, 49, "Всего исполнено положительно для физических лиц", 17, 24, cols)
    column_totals(ws, 50, "Всего поступило от юридических лиц", 26, 37, cols)
    column_totals(ws, 51, "Всего исполнено положительно для юридических лиц", 39, 46, cols)
    ws.column_dimensions["A"].width = 52
    for col in cols:
        ws.column_dimensions[get_column_letter(col)].width = 20
    ws.freeze_panes = "B3"
    fit_landscape(ws)
    wb.save(path)


def make_yearly(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Годовой отчёт"
    ws["A1"].font = TITLE
    ws["A2"].font = BOLD
    ws["B2"].font = BOLD
    months = ["Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август",
              "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"]
    style_label(ws["A3"], "Показатель", bold=True)
    for i, name in enumerate(months, start=2):
        cell = ws.cell(row=3, column=i, value=name)
        cell.font = BOLD
        cell.alignment = CENTER
        cell.border = BOX
    total = ws.cell(row=3, column=14, value="Итого за год")
    total.font = BOLD
    total.alignment = CENTER
    total.border = BOX
    labels = {
        4: ("Поступило запросов", True, False),
        5: ("Исполнено запросов (без консультаций и отказов)", True, False),
        6: ("из них без повторных обращений", False, True),
        7: ("исполнено с использованием документов", False, True),
        8: ("Результаты исполнения:", True, False),
        9: ("положительных", False, True),
        10: ("отрицательных", False, True),
        11: ("промежуточных", False, True),
        12: ("нет документов", False, True),
        13: ("запрошено уточнение", False, True),
        14: ("отказано", False, True),
        15: ("переадресовано", False, True),
        16: ("Просмотрено дел", False, False),
        17: ("Использовано дел", False, False),
        18: ("Выдано копий", False, False),
        19: ("Листов в выданных копиях", False, False),
        20: ("Платных запросов", False, False),
        21: ("Сумма оплаты, руб.", False, False),
        22: ("Принято на личном приёме", False, False),
        23: ("Консультаций", True, False),
        24: ("Сроки исполнения:", True, False),
        25: ("от 0 до 4 дней", False, True),
        26: ("от 5 до 19 дней", False, True),
        27: ("от 20 до 31 дня", False, True),
        28: ("32 дня и более", False, True),
        29: ("Способ выдачи ответа:", True, False),
    }
    for i, name in enumerate(SENTBY[:7], start=30):
        labels[i] = (name, False, True)
    for row, (text, bold, indent) in labels.items():
        style_label(ws.cell(row=row, column=1), text, bold, indent)
        fmt = "0.00" if row == 21 else None
        if row in (8, 24, 29):
            for col in range(2, 15):
                ws.cell(row=row, column=col).border = BOX
            continue
        style_figures(ws, row, 2, 13, fmt, bold)
        ws.cell(row=row, column=14).value = "=SUM(B{r}:M{r})".format(r=row)
        style_figures(ws, row, 14, 14, fmt, True)
    ws.column_dimensions["A"].width = 46
    for col in range(2, 14):
        ws.column_dimensions[get_column_letter(col)].width = 10
    ws.column_dimensions["N"].width = 13
    ws.freeze_panes = "B4"
    fit_landscape(ws)
    wb.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    make_general(os.path.join(args.out, "report.xlsx"))
    make_form_1mu(os.path.join(args.out, "report_s.xlsx"))
    make_yearly(os.path.join(args.out, "report_y.xlsx"))


if __name__ == "__main__":
    main()

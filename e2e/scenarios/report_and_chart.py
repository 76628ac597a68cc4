"""A clerk opens a text report and a chart from the «Отчёты» menu: the report is written
into a workbook and handed to the spreadsheet program; the chart is drawn and saved as a
picture through the save dialog."""
import os
import struct
import sys
import zipfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

MENU_REPORTS = (139, 8)     # «Отчёты» in the journal's menu bar
CHART_SHOW = (125, 473)     # «Показать» of «Диаграммы»
CHART_SAVE = (125, 523)     # its «Сохранить в файл»


def choose_report_item(s, downs):
    s.click(*MENU_REPORTS)
    s.key(*(["Down"] * downs), "Return")


def steps(s):
    s.wait_journal()
    choose_report_item(s, 1)  # «Текстовые ...»
    s.wait_title("Параметры отчёта")
    s.key("Return")  # «Показать», the general report of the default period
    s._wait(lambda: any(line.startswith("soffice --calc -n ") for line in s.started_programs()), 30,
            "the report was not handed to the spreadsheet program: %s" % s.started_programs())
    line = [x for x in s.started_programs() if x.startswith("soffice")][0]
    book = line.split(" -n ", 1)[1]
    check(book.startswith(s.dir) and os.path.isfile(book) and book.endswith(".xlsx"), "no workbook at " + book)
    with zipfile.ZipFile(book) as z:
        sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    check("<c " in sheet, "the report's sheet is empty")
    s.key("Escape")
    s.wait_journal()

    choose_report_item(s, 2)  # «Графические ...»
    s.wait_title("Диаграммы")
    s.click(*CHART_SHOW)  # by type of inquiry, as bars
    s.click(*CHART_SAVE)
    s.wait_title("Сохранить диаграмму")
    s.shot("save-dialog")
    s.key("ctrl+a")
    s.type(os.path.join(s.dir, "chart"))
    s.key("Return")
    s.wait_title("Диаграммы")
    picture = os.path.join(s.dir, "chart.bmp")
    s._wait(lambda: os.path.exists(picture), 10, "the chart was not saved")
    check(coloured_pixels(picture) > 500, "the saved chart shows no bars")
    check(("xdg-open " + s.dir) in s.started_programs(), "the chart's folder was not opened: %s" % s.started_programs())


def coloured_pixels(path):
    """Pixels of a 24- or 32-bit BMP that are neither grey nor white (the bars)."""
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height, bits = (struct.unpack_from("<I", data, 10)[0], struct.unpack_from("<i", data, 18)[0],
                                   abs(struct.unpack_from("<i", data, 22)[0]), struct.unpack_from("<H", data, 28)[0])
    step = bits // 8
    row = (width * step + 3) & ~3
    count = 0
    for y in range(height):
        for x in range(0, width, 2):
            b, g, r = data[offset + y * row + x * step: offset + y * row + x * step + 3]
            if max(r, g, b) - min(r, g, b) > 40:
                count += 1
    return count


run(steps, fake_programs=("soffice", "xdg-open"))

"""Keyboard moves through the journal, then Del deletes exactly the highlighted inquiry."""
import os
import re
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

GRID_X = 60  # inside the «Рег. №» column of the journal grid


def card_of_current_row(s):
    """Opens the card of the row Enter acts on and gives its title."""
    s.key("Return")
    title = s.active_title()
    s.wait_title(r"Запрос №.*")
    title = s.active_title()
    s.key("Escape")
    s.wait_journal()
    return title


def highlighted(s):
    rows = s.highlighted_rows(GRID_X, 90, 420)
    check(len(rows) == 1, "not one highlighted row in the journal: %r" % rows)
    return (rows[0][0] + rows[0][1]) // 2


def steps(s):
    s.wait_journal()
    s.click(GRID_X, 160)  # a row of the journal
    s.key(*["ctrl+Tab"] * 8)
    y = highlighted(s)
    entered = card_of_current_row(s)
    s.click(GRID_X, y)  # the highlighted row once more: the one the user sees
    seen = card_of_current_row(s)
    check(entered == seen, "Enter opened %r, the highlighted row is %r" % (entered, seen))

    m = re.fullmatch(r"Запрос №\s*(\d+)(?:/(\d+))?", seen)
    check(m, "unexpected card title %r" % seen)
    rows = "SELECT id, reg_id, COALESCE(count, 1) FROM %s" % s.inquiries
    before = set(s.sql(rows))
    s.key("ctrl+Tab", "ctrl+shift+Tab")
    y = highlighted(s)
    s.click(GRID_X, y)
    seen = card_of_current_row(s)
    s.key("Delete")
    s.wait_title("Удаление запроса")
    s.key("Return")  # «Да»
    s.wait_journal()
    after = set(s.wait_sql(rows, expect=lambda r: len(r) == len(before) - 1))
    reg, count = re.fullmatch(r"Запрос №\s*(\d+)(?:/(\d+))?", seen).groups()
    gone = before - after
    check([(r[1], r[2]) for r in gone] == [(int(reg), int(count or 1))],
          "deleted %r, the highlighted inquiry is %s" % (gone, seen))


run(steps)

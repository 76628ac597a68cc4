"""A year of 100 000 inquiries driven the moment the journal shows, while the rest of its rows
are still coming: Ctrl+End reaches the year's last inquiry, and a card registered at once
after a start is stored once, with a number no other inquiry of its type has."""
import os
import re
import sqlite3
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE, JOURNAL_TITLE  # noqa: E402

GRID_X = 60  # inside the «Рег. №» column of the journal grid
TITLE = r"Запрос №\s*(\d+)(?:/(\d+))?"


def rows_coming(s):
    """Whether the journal still reads its year: the read keeps the file's read lock."""
    db = sqlite3.connect(s.database, timeout=0, isolation_level=None)
    try:
        db.execute("BEGIN EXCLUSIVE")
        db.execute("ROLLBACK")
        return False
    except sqlite3.OperationalError:
        return True
    finally:
        db.close()


def start_and_act(s, *keys, grid=False):
    """Starts the journal again and acts the moment its window is active (a click on a row of
    the grid first when grid is set, then the keys). Says whether its rows were still coming
    then (the rest of a large year takes a few tenths of a second)."""
    s.restart_journal()
    deadline = time.time() + 30
    while JOURNAL_TITLE not in (s.active_title() or ""):
        check(time.time() < deadline, "the journal did not show")
        s.check_alive()
        time.sleep(0.005)
    coming = rows_coming(s)
    if grid:
        s.xdo("mousemove", "--window", s.active_window(), str(GRID_X), "160", "click", "1")
    s.xdo("key", "--clearmodifiers", "--delay", "20", *keys)
    print("rows still coming when %s was pressed: %s" % (keys[0], coming))
    time.sleep(0.25)


def steps(s):
    s.wait_journal()
    start_and_act(s, "ctrl+End", grid=True)
    s.key("Return")
    s.wait_title(r"Запрос №.*")
    m = re.fullmatch(TITLE, s.active_title())
    check(m, "unexpected card title %r" % s.active_title())
    seen = (int(m.group(1)), int(m.group(2) or 1))
    last = s.sql("SELECT reg_id, COALESCE(count, 1) FROM %s ORDER BY id DESC LIMIT 1" % s.inquiries)[0]
    check(seen == tuple(last), "Ctrl+End reached %r, the year's last inquiry is %r" % (seen, last))
    s.key("Escape")
    s.wait_journal()

    before = s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries)
    start_and_act(s, "Insert")
    s.wait_title("Регистрация нового запроса")
    s.type("Ящуржинский Арсений Вольдемарович")  # into «ФИО», which has the focus
    s.key("shift+Tab", "Down")  # a topic
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT id, reg_id, inquiry_type FROM %s WHERE subject = ?" % s.inquiries,
                      ("Ящуржинский Арсений Вольдемарович",))
    check(len(rows) == 1, "the card stored %d rows" % len(rows))
    _, number, kind = rows[0]
    check(s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries) == before + 1, "not one inquiry added")
    taken = s.sql_value("SELECT COUNT(*) FROM %s WHERE reg_id = ? AND inquiry_type = ?" % s.inquiries,
                        (number, kind))
    check(taken == 1, "number %d of type %d given %d times" % (number, kind, taken))


run(steps, size=100000)

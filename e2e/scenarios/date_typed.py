"""An empty date typed as digits: the dots come as it is typed, an impossible date is
refused with a message and kept to be mended, one Tab leaves the field, and the date
typed is what «Сохранить» stores."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402

STATUS_BOX = (165, 314)
ORGANISATION_BOX = (150, 354)
OUT_NUMBER = (370, 314)  # «Исх. №»
OUT_DATE = (440, 314)    # «От», empty in a new card
COURT = "Заречный городской суд"


def steps(s):
    s.wait_journal()
    s.new_card("Зайцев Лев Ильич")
    s.click(*STATUS_BOX)
    s.type("Суд")
    s.key("Return")
    s.click(*ORGANISATION_BOX)
    s.key("ctrl+a")
    s.type(COURT)
    s.key("Tab")  # closes the box's list of names
    s.click(*OUT_NUMBER)
    s.type("12/7")

    s.click(*OUT_DATE)
    s.type("31022026")  # no 31 February: refused as its last digit is typed
    s.wait_title("Неверная дата")
    s.key("Return")
    s.wait_title("Регистрация нового запроса")
    s.key("ctrl+a")  # the refused text is still there, the field has the focus
    s.type("5.3.2026")
    s.key("Tab", "shift+Tab")  # one Tab leaves the field, one Backtab comes back to it
    s.type("06032026")  # Backtab selected the date: typing replaces it
    s.key("Tab")
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT out_num, out_date FROM %s WHERE subject = ?" % s.inquiries, ("Зайцев Лев Ильич",))
    check(rows == [("12/7", "2026-03-06")], "stored %r" % rows)


run(steps)

"""The duplicates detour: a new inquiry dated back whose person asked before, the list of
earlier inquiries, then «Вернуться к регистрации»: the card comes back with its own
registration date, and the due date counts from that date, not from today."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402

TAB_SOCIAL = (115, 85)  # the journal's «Социально-правовой» tab: 30 days to execute
FIRST_ROW = (400, 122)  # the journal grid's first row
REG_DATE = (455, 70)    # the card's registration date
SUBJECT = (165, 154)    # the card's «ФИО»
PERSON = "Ткаченко Лариса Викторовна"  # asked in January


def steps(s):
    s.wait_journal()
    s.click(*TAB_SOCIAL)
    before = s.sql_value("SELECT COUNT(*) FROM %s WHERE subject = ?" % s.inquiries, (PERSON,))
    s.key("Insert")
    s.wait_title("Регистрация нового запроса")
    s.click(*REG_DATE)
    s.key("ctrl+a")
    s.type("1001%d" % s.year)  # 10 January
    s.key("Tab")
    s.click(*SUBJECT)
    s.type(PERSON)
    s.key("Tab")  # leaving «ФИО»: the person asked before
    s.wait_title("Обнаружен повторный запрос")
    s.key("Return")  # «Да»: the list of earlier inquiries instead of the card
    s.wait_journal()
    s.click(*FIRST_ROW, button=3)  # the grid's menu
    s.key("Up", "Up", "Up", "Up", "Return")  # «Вернуться к регистрации», fourth from the end
    s.wait_title("Регистрация нового запроса")
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT reg_date, due_date FROM %s WHERE subject = ? ORDER BY id" % s.inquiries, (PERSON,),
                      expect=lambda r: len(r) == before + 1)
    check(rows[-1] == ("%d-01-10" % s.year, "%d-02-09" % s.year),
          "registered on %s, due %s (expected 10 January, due 9 February)" % rows[-1])


run(steps)

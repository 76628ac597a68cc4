"""The database server restarts under an open journal (every session ends, the server is
away for a moment): the clerk's next actions (the next tab, a new inquiry) work, and the
inquiry is stored once. Runs alone: the restart is the whole test server's."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402

SUBJECT = "Рябова Ольга Сергеевна"


def steps(s):
    s.wait_journal()
    s.server.restart()
    s.key("ctrl+Tab")  # the next tab reads from the server
    s.new_card(SUBJECT)
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT reg_id FROM %s WHERE subject = ?" % s.inquiries, (SUBJECT,))
    check(len(rows) == 1, "the inquiry is stored %d times" % len(rows))


run(steps, server=True)

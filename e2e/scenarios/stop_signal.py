"""The desktop ends the journal (SIGTERM) while a new card is open, a terminal's Ctrl+C
(SIGINT) ends it another time: the card closes as by its close button, then the journal as
by its user, so the settings are written and the database is backed up."""
import os
import signal
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402


def steps(s):
    ini = os.path.join(s.program_dir, "Inquiry.ini")
    backup = os.path.join(s.program_dir, "Backup", "inquiry.sdb")
    count = s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries)

    s.wait_journal()
    s.resize(790, 570)
    s.key("Insert")
    s.wait_title("Регистрация нового запроса")
    s.inquiry.send_signal(signal.SIGTERM)
    code = s.journal_exit_code()
    check(code == 0, "the journal ended with code %d on SIGTERM" % code)
    with open(ini, encoding="cp1251") as f:
        text = f.read()
    check("Width=" in text and "Details=" in text, "the window's keys are not written:\n" + text)
    check(os.path.exists(backup), "no backup at exit")
    check(s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries) == count, "the open card stored something")

    os.remove(backup)
    s.start_journal()
    s.wait_journal()
    s.inquiry.send_signal(signal.SIGINT)
    code = s.journal_exit_code()
    check(code == 0, "the journal ended with code %d on SIGINT" % code)
    check(os.path.exists(backup), "no backup at exit after SIGINT")


run(steps)

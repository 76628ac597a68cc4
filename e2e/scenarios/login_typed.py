"""A clerk of the lowest level logs in by typing her name; Del does nothing for her."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

NAME = "Тихонова Наталья Ивановна"


def steps(s):
    s.wait_title("Вход в программу")
    s.key("shift+Tab", "ctrl+a")  # the user box, its text selected
    s.type(NAME)
    s.key("Tab")
    s.key("Return")  # the empty demo password
    s.wait_journal()
    with open(os.path.join(s.program_dir, "Inquiry.ini"), encoding="cp1251") as f:
        check("LastUser=" + NAME in f.read(), "the login is not remembered as " + NAME)
    before = s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries)
    s.click(200, 160)  # a row of the journal
    s.key("Delete")
    check(s.active_title() == "Велтика", "Del asked something at level 1: " + s.active_title())
    check(s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries) == before, "an inquiry was deleted at level 1")


run(steps, auto_login=False)

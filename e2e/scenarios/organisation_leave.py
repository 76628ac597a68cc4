"""Leaving «Название организации» by Tab: a known organisation fills the card's address
and is not erased by «Сохранить»; a new one is stored at once."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE, CARD_CANCEL  # noqa: E402

STATUS_BOX = (165, 314)
ORGANISATION_BOX = (150, 354)
COURT = "Заречный городской суд"
COURT_ADDRESS = "ул. Садовая, д. 3, г. Заречный"
NEW = "Арбитражный суд Заречного округа"


def new_card_for_court(s, subject):
    s.new_card(subject)
    s.click(*STATUS_BOX)  # its list opens
    s.type("Суд")
    s.key("Return")
    s.click(*ORGANISATION_BOX)
    s.key("ctrl+a")


def steps(s):
    s.wait_journal()
    organisation = "SELECT address, count FROM organisations WHERE name = ?"
    (address, count), = s.sql(organisation, (COURT,))
    check(address == COURT_ADDRESS, "the demo court's address is %r" % address)

    new_card_for_court(s, "Зайцев Лев Ильич")
    s.type(COURT)
    s.key("Tab")  # leaves the box: the court's address comes into the card
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT declarant, address FROM %s WHERE subject = ?" % s.inquiries, ("Зайцев Лев Ильич",))
    check(rows[0] == (COURT, COURT_ADDRESS), "the inquiry was stored as %r" % (rows[0],))
    check(s.sql(organisation, (COURT,)) == [(COURT_ADDRESS, count + 1)],
          "the court became %r" % s.sql(organisation, (COURT,)))

    new_card_for_court(s, "Кротов Ян Ильич")
    s.type(NEW)
    s.key("Tab")  # a new organisation is stored on leaving the box, before any saving
    s.wait_sql("SELECT status FROM organisations WHERE name = ?", (NEW,), expect=lambda r: r == [(6,)])
    s.click(*CARD_CANCEL)
    s.wait_journal()
    check(s.sql_value("SELECT COUNT(*) FROM organisations WHERE name = ?", (NEW,)) == 1,
          "the new organisation is not kept once")


run(steps)

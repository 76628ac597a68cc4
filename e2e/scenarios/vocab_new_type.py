"""A new inquiry type in «Справочники»: the term and warning it shows before anything is
typed are the ones stored; a typed 0 is refused for the term (with a message naming the
field, the row kept) and kept for the warning."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

# Inside «Справочники» (650 × 430), tab «Виды запросов».
ADD = (33, 369)
SAVE = (512, 407)
TERM = (470, 140)
WARN = (470, 168)
TYPE = "SELECT based_on, due_default, due_warn, own_numeration, topic_default, prefix, suffix " \
       "FROM v_inqtype WHERE name = ?"


def steps(s):
    s.wait_journal()
    s.menu(3, 1)  # «Настройка» → «Справочники»
    s.wait_title("Справочники")

    s.click(*ADD)
    s.type("Запросы музеев")
    s.click(*TERM)
    shown_term = s.copy_field()
    s.click(*WARN)
    shown_warn = s.copy_field()
    check((shown_term, shown_warn) == ("30", "5"), "a new type shows %r and %r" % (shown_term, shown_warn))
    s.click(*SAVE)
    s.wait_sql(TYPE, ("Запросы музеев",), expect=lambda r: r == [(1, 30, 5, 1, 0, "", "")])

    s.click(*ADD)
    s.type("Запросы судов")
    s.click(*TERM)
    s.key("ctrl+a")
    s.type("0")
    s.click(*WARN)
    s.key("ctrl+a")
    s.type("0")
    s.click(*SAVE)
    s.wait_title("Велтика")  # the message (the journal cannot be active under «Справочники»)
    text = s.copy_message()
    check("«Срок исполнения»" in text and "от 1 до 255" in text, "the refusal says %r" % text)
    s.key("Return")
    s.wait_title("Справочники")
    check(s.sql(TYPE, ("Запросы судов",)) == [], "a term of 0 was stored")
    s.click(*TERM)  # the row is kept with what was typed: only the term is corrected
    s.key("ctrl+a")
    s.type("10")
    s.click(*WARN)
    shown_warn_kept = s.copy_field()
    check(shown_warn_kept == "0", "the typed warning became %r" % shown_warn_kept)
    s.click(*SAVE)
    s.wait_sql(TYPE, ("Запросы судов",), expect=lambda r: r == [(1, 10, 0, 1, 0, "", "")])


run(steps)

"""A citizen's inquiry registered with the keyboard alone: typed name capitalised, topic
chosen by arrow key, the applicant copied from the subject; «Сохранить» clicked."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402


def steps(s):
    s.wait_journal()
    before = s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries)
    s.key("Insert")
    s.wait_title("Регистрация нового запроса")
    s.type("  петров   иван сергеевич ")  # into «ФИО», which has the focus
    s.key("shift+Tab")  # «Тема»
    s.key("Down")
    s.key("Tab", "Tab")  # through «ФИО» (leaving it cleans it) to «Год/дата рождения»
    s.type("1950")
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT subject, declarant, year_birth, topic_id FROM %s ORDER BY id DESC LIMIT 1" % s.inquiries,
                      expect=lambda r: r and r[0][0] and "Петров" in r[0][0])
    subject, declarant, birth, topic = rows[0]
    check(subject == "Петров Иван Сергеевич", "subject stored as %r" % subject)
    check(declarant == subject, "applicant stored as %r" % declarant)
    check(birth == "1950", "birth year stored as %r" % birth)
    check(topic, "no topic stored")
    check(s.sql_value("SELECT COUNT(*) FROM %s" % s.inquiries) == before + 1, "not one inquiry added")


run(steps)

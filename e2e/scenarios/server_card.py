"""On a server database: the journal opens on it, an inquiry opened from the journal is
renamed and stored, and two new ones are registered with the next numbers of their type
(all read back from the server)."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402

FIRST_ROW = (60, 122)  # the journal's first row: «С 1»


def register(s, subject):
    s.new_card(subject)
    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT inquiry_type, reg_id, declarant FROM %s WHERE subject = ?" % s.inquiries, (subject,))
    check(len(rows) == 1 and rows[0][2] == subject, "stored as %r" % rows)
    return rows[0][0], rows[0][1]


def steps(s):
    s.wait_journal()
    s.shot("journal")
    check(s.sql_value("SELECT count(*) FROM %s" % s.inquiries) == 20, "the journal's rows are not on the server")

    s.click(*FIRST_ROW)
    s.key("Return")
    s.wait_title(r"Запрос №\s1")
    s.key("ctrl+a")  # «ФИО» has the focus
    s.type("Зуева Вера Павловна")
    s.shot("card")
    s.click(*CARD_SAVE)
    s.wait_journal()
    s.wait_sql("SELECT reg_id FROM %s WHERE subject = ?" % s.inquiries, ("Зуева Вера Павловна",),
               expect=lambda r: r == [(1,)])

    kind, number = register(s, "Орлова Анна Петровна")
    before = s.sql_value("SELECT max(reg_id) FROM %s WHERE inquiry_type = ? AND subject <> ?" % s.inquiries,
                         (kind, "Орлова Анна Петровна"))
    check(number == before + 1, "the new inquiry got number %r after %r" % (number, before))
    kind2, number2 = register(s, "Белов Олег Иванович")
    check((kind2, number2) == (kind, number + 1), "the next one got %r, %r" % (kind2, number2))
    check(s.sql("SELECT inquiry_type, reg_id FROM %s GROUP BY inquiry_type, reg_id HAVING count(*) > 1"
                % s.inquiries) == [], "a number was given twice")


run(steps, server=True)

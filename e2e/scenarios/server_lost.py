"""The server ends the journal's session while a new inquiry is being filled in: storing it
says so in Russian and the card keeps the row; the next press stores it over a new session
(one, not one per try), and the inquiry is on the server exactly once."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402

SUBJECT = "Лосева Нина Петровна"
CARD = "Регистрация нового запроса"
FIO = (169, 158)  # «ФИО» inside the card


def steps(s):
    s.wait_journal()
    sessions = len(s.server.sessions())
    s.new_card(SUBJECT)
    check(s.server.end_sessions() >= 1, "the journal had no session to end")

    s.click(*CARD_SAVE)
    s.wait_title("Запрос не сохранён")
    text = s.copy_message(whole=True)
    check(text.startswith("Не удалось сохранить запрос:\nНет связи с сервером базы данных."),
          "the lost store says %r" % text)
    said = text.partition("\n\nСообщение сервера: ")[2]
    check(said and not any(c in said for c in "\n\t"), "the server's words are broken over lines: %r" % said)
    s.key("Return")
    s.wait_title(CARD)
    s.click(*FIO)  # «ФИО» kept what was typed
    check(s.copy_field() == SUBJECT, "the card lost the row")
    check(s.sql("SELECT id FROM %s WHERE subject = ?" % s.inquiries, (SUBJECT,)) == [], "stored although refused")

    s.click(*CARD_SAVE)
    s.wait_journal()
    rows = s.wait_sql("SELECT reg_id FROM %s WHERE subject = ?" % s.inquiries, (SUBJECT,))
    check(len(rows) == 1, "the inquiry is stored %d times" % len(rows))
    check(len(s.server.sessions()) == sessions, "the journal has %d sessions, had %d"
          % (len(s.server.sessions()), sessions))


run(steps, server=True)

"""A workstation whose server database cannot be used: a refused password is said and
followed by «Параметры подключения к БД» (cancelled: Inquiry.ini stays as it was); a server
nobody answers for is said, and the program ends without the setup window."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

CANCEL = (260, 190)  # «Отмена» of «Параметры подключения к БД»


def restart(s):
    s.inquiry.kill()
    s.inquiry.wait()
    s.start_journal()


def ini(s):
    with open(os.path.join(s.program_dir, "Inquiry.ini"), "rb") as f:
        return f.read()


def steps(s):
    s.wait_journal()
    server = s.server
    server.password, right = "not-" + server.password, server.password
    server.point_ini(s.program_dir, server.name)
    server.password = right
    before = ini(s)
    restart(s)
    s.wait_title("Велтика")  # the message, before any window of the journal
    text = s.copy_message(200, 17)
    check("не принял имя пользователя «%s» или пароль" % server.user in text, "the refusal says %r" % text)
    s.key("Return")
    s.wait_title("Параметры подключения к БД")
    s.click(*CANCEL)
    check(s.journal_exit_code() == 0, "the journal did not end after «Отмена»")
    check(ini(s) == before, "Inquiry.ini changed")

    server.point_ini(s.program_dir, server.name, port=1)
    s.start_journal()
    s.wait_title("Велтика")
    text = s.copy_message(200, 17)
    check("Сервер базы данных %s:1 недоступен." % server.host in text, "the start says %r" % text)
    s.key("Return")  # and nothing else: no setup window follows
    check(s.journal_exit_code() == 0, "the journal did not end after the message")


run(steps, server=True)

"""A workstation set up for a server database in «Параметры подключения к БД»: «Тип базы
данных» switched to the server, a wrong «Порт» gives the message and the focus goes back to
«Сервер», the right one lists the server's databases, a typed new name becomes a database
with the program's tables, Inquiry.ini names it with the password sealed, and the journal
opens on it at the next start."""
import os
import re
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

# Inside «Параметры подключения к БД».
KIND = (207, 23)
HOST = (207, 51)
PORT = (207, 79)
USER = (207, 108)
PASSWORD = (207, 136)
DATABASE = (180, 164)
OK = (182, 190)
NEW_NAME = "архив филиала №%d" % os.getpid()  # a name to quote, of this run alone


def fill(s, field, text):
    s.click(*field)
    s.key("ctrl+a")
    s.type(text)


def ini_sql(s):
    with open(os.path.join(s.program_dir, "Inquiry.ini"), "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        text = raw.decode("cp1251")
    section = re.search(r"^\[SQL\]\s*$(.*?)(?=^\[|\Z)", text, re.M | re.S).group(1)
    return dict(line.split("=", 1) for line in section.splitlines() if "=" in line)


def steps(s):
    server = s.server
    s.wait_journal()
    s.inquiry.kill()  # this workstation's journal is to work on the server from now on
    s.inquiry.wait()
    os.remove(s.database)
    s.start_journal()
    s.wait_title("Параметры подключения к БД")

    s.click(*KIND)  # its list opens on «Файл в папке программы»
    s.key("Down", "Return")  # «Сервер PostgreSQL»
    fill(s, HOST, server.host)
    fill(s, PORT, "1")  # nothing listens there
    fill(s, USER, server.user)
    fill(s, PASSWORD, server.password)
    s.click(*DATABASE)  # the list is asked for as the box gets the focus
    s.wait_title("Соединение с сервером")
    text = s.copy_message(200, 17)  # its first line, beside the icon
    check("Не удается установить подлючение к серверу." in text, "the failure says %r" % text)
    detail = s.copy_message(200, 65)  # the server's text below, one paragraph
    check(detail.startswith("Сообщение сервера:") and "TCP/IP" in detail, "the server's text is %r" % detail)
    s.key("Return")
    s.wait_title("Параметры подключения к БД")
    check(s.copy_field() == server.host, "the focus is not in «Сервер» after the failure")

    fill(s, PORT, server.port)
    # Other tests make and drop databases on the same server meanwhile: the entry must be one
    # the server had just before or just after the list was asked for.
    before = set(server.databases())
    s.click(*DATABASE)
    s.key("F4")  # the list opens
    s.shot("databases")
    s.key("Return")  # its first database
    first = s.copy_field()
    check(first in before | set(server.databases()), "the list offers %r, no database of the server" % first)
    s.shot("setup")
    s.key("ctrl+a")
    s.type(NEW_NAME)
    server.made.append(NEW_NAME)
    s.click(*OK)
    s.wait_title("Соединение с сервером", timeout=60)
    text = s.copy_message()
    check("успешно установлено" in text, "the setup ends with %r" % text)
    s.key("Return")
    check(s.journal_exit_code() == 0, "the journal did not end after the setup")

    check(NEW_NAME in server.databases(), "no database %r on the server" % NEW_NAME)
    tables = server.psql("SELECT count(*) FROM pg_tables WHERE tablename IN ('settings', 'v_user', 'templates');\n",
                         database=NEW_NAME).strip()
    check(tables == "3", "the new database lacks the program's tables (%s of 3)" % tables)
    sql = ini_sql(s)
    check((sql.get("protocol"), sql.get("hostname"), sql.get("port"), sql.get("database"))
          == ("postgresql", server.host, server.port, NEW_NAME), "Inquiry.ini says %r" % sql)
    check(sql.get("password") and server.password not in sql["password"], "the password is not sealed")

    s.start_journal()
    if s.wait_title("Вход в программу|Велтика") and s.active_title() != "Велтика":
        s.key("Return")  # the administrator, no password yet
    s.wait_journal()
    s.shot("journal")
    check(server.psql("SELECT count(*) FROM pg_tables WHERE tablename = 'inquiries%d';\n" % s.year,
                      database=NEW_NAME).strip() == "1", "the journal did not make this year's tables")


run(steps, server="empty")

"""«Пользователи» on a server database, as the administrator uses it: a user added with a
password, a position and a phone; the phone changed and another user hidden; the added
user deleted after the question. Each step is read back from the server."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

# Inside «Список пользователей» (620 × 300).
ADD, DELETE, CLOSE = (312, 279), (399, 279), (569, 279)
PASSWORD, POSITION, PHONE, HIDDEN = (470, 49), (460, 77), (470, 133), (343, 187)
NEW = "Гусева Мария Андреевна"
USER = "SELECT position, phone, access, hidden, password FROM v_user WHERE user_name = ?"


def open_users(s):
    s.wait_journal()
    s.menu(3, 0)  # «Настройка» → «Пользователи»
    s.wait_title("Список пользователей")


def row(s, name):
    """Clicks the user's row in the list (the users in the order of the server's ids)."""
    names = [r[0] for r in s.sql("SELECT user_name FROM v_user ORDER BY id")]
    s.click(100, 18 + 15 * names.index(name))


def close_users(s):
    s.click(*CLOSE)
    s.wait_journal()


def steps(s):
    open_users(s)
    s.click(*ADD)  # the new row's name is selected for typing
    s.type(NEW)
    s.click(*PASSWORD)
    s.type("Тайна7")
    s.click(*POSITION)
    s.key("ctrl+a")
    s.type("архивист")
    s.click(*PHONE)
    s.type("22-33-44")
    close_users(s)
    rows = s.wait_sql(USER, (NEW,))
    check(rows[0][:4] == ("архивист", "22-33-44", 3, 0), "the new user is stored as %r" % (rows,))
    check(rows[0][4] not in ("", "Тайна7"), "the password is stored as %r" % rows[0][4])

    open_users(s)
    row(s, NEW)
    s.click(*PHONE)
    s.key("ctrl+a")
    s.type("22-33-55")
    row(s, "Белов Андрей Николаевич")  # the change is stored on leaving the row
    s.click(*HIDDEN)
    close_users(s)
    s.wait_sql("SELECT phone FROM v_user WHERE user_name = ?", (NEW,), expect=lambda r: r == [("22-33-55",)])
    s.wait_sql("SELECT hidden FROM v_user WHERE user_name = ?", ("Белов Андрей Николаевич",),
               expect=lambda r: r == [(1,)])

    open_users(s)
    count = s.sql_value("SELECT count(*) FROM v_user")
    row(s, NEW)
    s.click(*DELETE)
    s.wait_title("Удаление пользователя")
    s.key("Return")  # «Да»
    s.wait_title("Список пользователей")
    close_users(s)
    s.wait_sql("SELECT count(*) FROM v_user", expect=lambda r: r == [(count - 1,)])
    check(s.sql(USER, (NEW,)) == [], "the deleted user is still there")


run(steps, server=True)

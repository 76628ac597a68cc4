"""A clerk of the lowest level logs in, finds «Пользователи» closed to her and leaves; the
administrator logs in at the same workstation and opens it."""
import os
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

MENU_SETUP = (199, 8)    # «Настройка» in the journal's menu bar
ITEM_USERS = (225, 30)   # its first item, «Пользователи»
USERS_TITLE = "Список пользователей"


def log_in(s, name):
    s.wait_title("Вход в программу")
    s.key("shift+Tab", "ctrl+a")  # the user box, its text selected
    s.type(name)
    s.key("Tab")
    s.key("Return")  # the demo's passwords are empty
    s.wait_journal()


def open_users(s):
    s.click(*MENU_SETUP)
    s.click(*ITEM_USERS)
    time.sleep(0.5)


def steps(s):
    log_in(s, "Тихонова Наталья Ивановна")
    open_users(s)
    check(USERS_TITLE not in s.titles(), "«Пользователи» opened at level 1")
    s.key("Escape")  # the menu
    s.wait_journal()
    s.key("alt+F4")  # leaves the journal
    code = s.journal_exit_code()
    check(code == 0, "the journal ended with code %d" % code)

    s.start_journal()
    log_in(s, "Администратор")
    open_users(s)
    s.wait_title(USERS_TITLE)


run(steps, auto_login=False)

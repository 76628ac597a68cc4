"""The first start on a computer with no program folder known: the user creates a new
folder in the launcher's window, the folder is laid out, the journal's connection setup makes
the empty database, and after the login the journal is open on it; the folder is
remembered for the next start."""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import BUILD_DIR, run, check  # noqa: E402


def steps(s):
    s.wait_journal()
    s.inquiry.kill()  # the demo folder's journal is not needed: this computer starts afresh
    s.inquiry.wait()
    folder = os.path.join(s.dir, "Архив")
    os.makedirs(folder)  # made in the folder dialog by its user; an empty folder is a new one
    s.inquiry = subprocess.Popen([os.path.join(BUILD_DIR, "launcher/veltika")], cwd=s.dir, env=s.env,
                                 stdout=s.log, stderr=subprocess.STDOUT)
    s.wait_title("Велтика: папка программы")
    s.key("Tab", "space")  # «Создать новую папку...»
    s.wait_title("Новая папка программы «Велтика»")
    s.type(folder)
    s.key("Return")
    s.wait_title("Параметры подключения к БД")
    for name in ("schema/sqlite.sql", "report.xlsx", "report_s.xlsx", "report_y.xlsx", "cities.dat"):
        check(os.path.isfile(os.path.join(folder, name)), name + " was not laid out")
    s.key("Return")  # OK: the database inquiry, new
    s.wait_title("Соединение с сервером")
    s.key("Return")  # «... пожалуйста перезапустите программу»: the launcher starts it again
    s.wait_title("Вход в программу")
    s.key("Return")  # the administrator, no password yet
    s.wait_journal()
    check(os.path.isfile(os.path.join(folder, "inquiry.sdb")), "no database in the new folder")
    with open(os.path.join(s.env["XDG_CONFIG_HOME"], "veltika", "folder"), encoding="utf-8") as f:
        check(f.read().strip() == folder, "the folder is not remembered")


run(steps)

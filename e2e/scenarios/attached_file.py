"""A file attached on «Исполнение»: chosen in the open dialog by typing its path, it is
listed under the inquiry and kept by «Сохранить»."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_PAGE_EXECUTE, CARD_SAVE  # noqa: E402

FIRST_ROW = (60, 122)  # the journal's first row: «С 1»
ATTACH = (344, 369)    # «Прикрепить файл», under the attached files


def steps(s):
    source = os.path.join(s.dir, "spravka-1.txt")
    with open(source, "w") as f:
        f.write("Архивная справка\n")
    inquiry = s.sql_value("SELECT id FROM %s WHERE inquiry_type = 1 AND reg_id = 1" % s.inquiries)
    files = "SELECT filename, description FROM attachments%d WHERE inquiry_id = ? ORDER BY id" % s.year
    before = s.sql(files, (inquiry,))
    s.wait_journal()
    s.click(*FIRST_ROW)
    s.key("Return")
    s.wait_title(r"Запрос №\s1")
    s.click(*CARD_PAGE_EXECUTE)
    s.click(*ATTACH)
    s.wait_title(r"(?!Запрос).+")  # the open dialog, its file name field has the focus
    s.type(source)
    s.key("Return")
    s.wait_title(r"Запрос №\s1")
    rows = s.wait_sql(files, (inquiry,), expect=lambda r: len(r) == len(before) + 1)
    check(rows[-1] == ("spravka-1.txt", "spravka-1"), "attached as %r" % (rows[-1],))
    s.click(*CARD_SAVE)
    s.wait_journal()
    check(s.sql(files, (inquiry,)) == rows, "the attachment did not stay")


run(steps)

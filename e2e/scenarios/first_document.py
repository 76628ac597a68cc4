"""The first document of an inquiry typed into the empty new row; a row without its fund
number is refused by name and keeps its text; nothing crashes."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE, CARD_PAGE_EXECUTE  # noqa: E402

ADD_DOCUMENT = (27, 368)
NOTE_FIELD = (170, 110)  # «Отметка об исполнении», outside the grid
FUND, OPIS = 45, 95      # columns of the documents grid
ROW_Y = [225, 244]       # its first two rows


def steps(s):
    s.wait_journal()
    s.new_card("Зайцев Лев Ильич")
    s.click(*CARD_PAGE_EXECUTE)  # stores the new inquiry
    inquiry = s.wait_sql("SELECT id FROM %s WHERE subject = ?" % s.inquiries, ("Зайцев Лев Ильич",))[0][0]
    documents = "SELECT fund_num, opis, unit FROM documents%d WHERE inquiry_id = ? ORDER BY id" % s.year

    s.click(*ADD_DOCUMENT)
    s.type("12")  # typing opens the cell's editor: nothing is stored yet
    s.key("Tab")
    s.type("3")
    s.key("Tab")
    s.type("45")
    check(s.sql(documents, (inquiry,)) == [], "a document was stored while it was typed")
    s.click(*NOTE_FIELD)  # leaving the grid stores the row
    s.wait_sql(documents, (inquiry,), expect=lambda r: r == [("12", "3", "45")])

    s.click(*ADD_DOCUMENT)  # the next row repeats the last one; its fund number is cleared
    s.click(FUND, ROW_Y[1], double=True)
    s.key("ctrl+a", "BackSpace", "Tab")
    s.type("7")
    s.click(*NOTE_FIELD)
    s.wait_title("Велтика")  # the message (the journal cannot be active under the card)
    s.key("Return")
    s.wait_title("Регистрация нового запроса")
    check(len(s.sql(documents, (inquiry,))) == 1, "the row without a fund number was stored")
    s.click(FUND, ROW_Y[1], double=True)  # the refused row is still there, with its text
    s.type("8")
    s.click(*NOTE_FIELD)
    s.wait_sql(documents, (inquiry,), expect=lambda r: r == [("12", "3", "45"), ("8", "7", "45")])
    s.click(*CARD_SAVE)
    s.wait_journal()


run(steps)

"""An answer template chosen with the mouse stays chosen: «Создать ответ» then makes the
letter from it (the letter's file appears and is handed to the word processor)."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_PAGE_EXECUTE, CARD_SAVE  # noqa: E402

FIRST_ROW = (60, 122)       # the journal's first row: «С 1», a positive answer
TEMPLATE_BOX = (190, 430)   # «Используя шаблон»
CREATE_ANSWER = (450, 430)  # «Создать ответ»


def steps(s):
    letter = os.path.join(s.program_dir, "Ответы", str(s.year), "Социально-правовой", "1.rtf")
    os.remove(letter)  # the demo's letter goes: «Создать ответ» makes it without asking
    s.wait_journal()
    s.click(*FIRST_ROW)
    s.key("Return")
    s.wait_title(r"Запрос №\s1")
    s.click(*CARD_PAGE_EXECUTE)
    s.click(*TEMPLATE_BOX)  # its list opens
    s.click(TEMPLATE_BOX[0], TEMPLATE_BOX[1] + 19)  # «Ответ на запрос», the list's second line
    s.click(*CREATE_ANSWER)
    s._wait(lambda: os.path.exists(letter), 10, "no letter made: active %r" % s.active_title())
    s._wait(lambda: any(letter in call for call in s.started_programs()), 10, "the letter was not opened")
    s.click(*CARD_SAVE)
    s.wait_journal()


run(steps, fake_programs=("soffice",))

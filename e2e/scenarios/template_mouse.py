"""An answer template chosen with the mouse stays chosen: «Создать ответ» then makes the
letter from it (the letter's file appears and is handed to the word processor)."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, CARD_SAVE  # noqa: E402


def steps(s):
    s.make_first_answer()
    s.click(*CARD_SAVE)
    s.wait_journal()


run(steps, fake_programs=("soffice",))

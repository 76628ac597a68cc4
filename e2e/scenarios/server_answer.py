"""On a server database: the answer letter of an inquiry is made from an RTF template the
server keeps (chosen with the mouse, «Создать ответ»), filled with the inquiry's data and
handed to the word processor."""
import os
import re
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_PAGE_EXECUTE, CARD_SAVE  # noqa: E402

FIRST_ROW = (60, 122)       # the journal's first row: «С 1», a positive answer
TEMPLATE_BOX = (190, 430)   # «Используя шаблон»
CREATE_ANSWER = (450, 430)  # «Создать ответ»


def rtf_text(path):
    """The letter's text as a reader sees it: RTF's escapes of Cyrillic letters decoded."""
    with open(path, "rb") as f:
        raw = f.read().decode("latin-1")
    # \uN is the letter, the \'xx or ? after it the fallback of older readers.
    raw = re.sub(r"\\u(-?\d+)(?:\\'[0-9a-f]{2}|\?)?", lambda m: chr(int(m.group(1)) % 65536), raw)
    return re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1251"), raw)


def steps(s):
    letter = os.path.join(s.program_dir, "Ответы", str(s.year), "Социально-правовой", "1.rtf")
    os.remove(letter)  # the demo's letter goes: «Создать ответ» makes it without asking
    declarant, content = s.sql("SELECT declarant, content FROM %s WHERE reg_id = 1 AND inquiry_type = 1"
                               % s.inquiries)[0]
    s.wait_journal()
    s.click(*FIRST_ROW)
    s.key("Return")
    s.wait_title(r"Запрос №\s1")
    s.click(*CARD_PAGE_EXECUTE)
    s.click(*TEMPLATE_BOX)  # its list opens
    s.click(TEMPLATE_BOX[0], TEMPLATE_BOX[1] + 19)  # «Ответ на запрос», the list's second line
    s.shot("card-execute")
    s.click(*CREATE_ANSWER)
    s._wait(lambda: os.path.exists(letter), 10, "no letter made: active %r" % s.active_title())
    s._wait(lambda: any(letter in call for call in s.started_programs()), 10, "the letter was not opened")
    text = rtf_text(letter)
    surname = declarant.split()[0]
    check(surname[:-1] in text, "the letter does not name the applicant %r" % declarant)
    check(content[:30] in text, "the letter does not say the inquiry's content %r" % content)
    s.click(*CARD_SAVE)
    s.wait_journal()


run(steps, server=True, fake_programs=("soffice",))

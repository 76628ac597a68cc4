"""On a server database: the answer letter of an inquiry is made from an RTF template the
server keeps (chosen with the mouse, «Создать ответ»), filled with the inquiry's data and
handed to the word processor."""
import os
import re
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, CARD_SAVE  # noqa: E402


def rtf_text(path):
    """The letter's text as a reader sees it: RTF's escapes of Cyrillic letters decoded."""
    with open(path, "rb") as f:
        raw = f.read().decode("latin-1")
    # \uN is the letter, the \'xx or ? after it the fallback of older readers.
    raw = re.sub(r"\\u(-?\d+)(?:\\'[0-9a-f]{2}|\?)?", lambda m: chr(int(m.group(1)) % 65536), raw)
    return re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1251"), raw)


def steps(s):
    declarant, content = s.sql("SELECT declarant, content FROM %s WHERE reg_id = 1 AND inquiry_type = 1"
                               % s.inquiries)[0]
    letter = s.make_first_answer()
    text = rtf_text(letter)
    surname = declarant.split()[0]
    check(surname[:-1] in text, "the letter does not name the applicant %r" % declarant)
    check(content[:30] in text, "the letter does not say the inquiry's content %r" % content)
    s.click(*CARD_SAVE)
    s.wait_journal()


run(steps, server=True, fake_programs=("soffice",))

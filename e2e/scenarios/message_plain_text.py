"""A message carrying a text the user typed shows it as it is: a type name with markup and
an ampersand («<b>Музей</b> & архив») comes back verbatim in the refusal of a second name
that would share its answer folder, not as bold text with the tags eaten."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

# Inside «Справочники» (650 × 430), tab «Виды запросов».
ADD = (33, 369)
SAVE = (512, 407)
FIRST = "<b>Музей</b> & архив"
SECOND = "<B>МУЗЕЙ</B> & архив"  # the same folder name: letter case does not count


def steps(s):
    s.wait_journal()
    s.menu(3, 1)  # «Настройка» → «Справочники»
    s.wait_title("Справочники")
    s.click(*ADD)
    s.type(FIRST)
    s.click(*SAVE)
    s.wait_sql("SELECT id FROM v_inqtype WHERE name = ?", (FIRST,))

    s.click(*ADD)
    s.type(SECOND)
    s.click(*SAVE)
    s.wait_title("Велтика")  # the message (the journal cannot be active under «Справочники»)
    text = s.copy_message()
    check("«%s»" % FIRST in text and "«%s»" % SECOND in text,
          "the message does not show both names verbatim: %r" % text)
    s.key("Return")
    s.wait_title("Справочники")
    check(s.sql("SELECT id FROM v_inqtype WHERE name = ?", (SECOND,)) == [], "the second name was stored")


run(steps)

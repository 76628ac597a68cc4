"""«Шаблоны» on a server database, as the administrator uses it: a letter template copied
from another opens in the word processor, where a line is added; back in the editor the
copy is renamed and given a topic, and «Сохранить» stores it with the changed letter; then
it is deleted after the question. Each step is read back from the server."""
import os
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402

# Inside «Редактор шаблонов» (511 × 416), page «Шаблоны ответов».
COPY, NAME, TOPIC = (452, 115), (320, 297), (320, 322)
DELETE, SAVE, CLOSE = (455, 370), (380, 400), (463, 400)
EDITOR = "Редактор шаблонов"
SOURCE = "Уведомление об отказе"
COPY_NAME = "Отказ музею"
MARK = "E2E-MARK"
# The word processor: adds a paragraph before the letter's closing brace, then shows a
# window the user closes (the editor then reads the letter back).
WRITER = ("soffice", "python3 - \"$@\" <<'PY'\n"
          "import sys\n"
          "path = sys.argv[-1]\n"
          "data = open(path, 'rb').read().rstrip()\n"
          "open(path, 'wb').write(data[:-1] + b'\\\\par %s}')\n"
          "PY\n"
          "exec xmessage -title Writer -default okay 'edited'" % MARK)
TEMPLATE = "SELECT id, topic_id, md5(rtf_data), position('%s'::bytea in rtf_data) > 0 FROM templates " \
           "WHERE template_name = ?" % MARK


def row(s, name):
    """Clicks the template's row in the list (in the order of the server's ids)."""
    names = [r[0] for r in s.sql("SELECT template_name FROM templates ORDER BY id")]
    s.click(100, 130 + 17 * names.index(name))


def steps(s):
    s.wait_journal()
    source = s.sql(TEMPLATE, (SOURCE,))
    s.menu(3, 2)  # «Настройка» → «Шаблоны»
    s.wait_title(EDITOR)
    row(s, SOURCE)
    s.click(*COPY)  # the copy is stored and opened in the word processor
    s.wait_title("Writer")
    # The user works in the word processor for a moment: the program counts its windows as
    # left only when the focus has stayed away a little while (a quick flick is no leave),
    # and reads the letter back when they are active again.
    time.sleep(1.5)
    s.key("Return")  # the word processor closed: back in the editor
    s.wait_title(EDITOR)
    copied = s.wait_sql("SELECT id FROM templates WHERE template_name LIKE ?", ("%" + SOURCE,),
                        expect=lambda r: len(r) == 2)

    s.click(*NAME)
    s.key("ctrl+a")
    s.type(COPY_NAME)
    s.click(*TOPIC)  # its list opens; the next topic down
    s.key("Down", "Return")
    s.click(*SAVE)
    rows = s.wait_sql(TEMPLATE, (COPY_NAME,))
    check(rows[0][0] == max(copied)[0] and rows[0][1] != source[0][1] and rows[0][3],
          "the copy is stored as %r (the source: %r)" % (rows, source))
    check(s.sql(TEMPLATE, (SOURCE,)) == source, "the source template changed")

    row(s, COPY_NAME)
    s.click(*DELETE)
    s.wait_title("Удаление шаблона")
    s.key("Return")  # «Да»
    s.wait_title(EDITOR)
    s.wait_sql("SELECT id FROM templates WHERE template_name = ?", (COPY_NAME,), expect=lambda r: r == [])
    s.click(*CLOSE)
    s.wait_journal()
    check(s.sql(TEMPLATE, (SOURCE,)) == source, "the source template changed")


run(steps, server=True, fake_programs=(WRITER,))

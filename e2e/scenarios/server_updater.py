"""Updater's window on a server database, with the journal closed: a script that fails on
the server is said with «Сообщение сервера:» and the line it failed on, a script with a
statement that cannot run in the update's transaction is refused naming its line; after
either the database is as before and no copy is left. A good script goes in after a copy of
the database as it was, checked by pg_restore, which is kept beside the program."""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, UPDATER_TITLE  # noqa: E402

FAILS_ON_LINE_4 = """-- adds a table of e2e marks
CREATE TABLE e2e_added (id bigint);

INSERT INTO e2e_added VALUES ('не число');
"""
REFUSED_ON_LINE_3 = """CREATE TABLE e2e_added (id bigint);
INSERT INTO e2e_added VALUES (1);
VACUUM;
"""
GOOD = """CREATE TABLE e2e_added (id bigint);
INSERT INTO e2e_added VALUES (7);
UPDATE v_topic SET topic_name = topic_name || ' (обновлено)' WHERE id = 1;
"""


def unchanged(s, topic):
    check(not s.server.has_table("e2e_added"), "the database kept a part of the script")
    check(s.sql_value("SELECT topic_name FROM v_topic WHERE id = 1") == topic, "a topic changed")
    check(s.copies() == [], "a copy was left: %s" % s.copies())
    check(os.path.exists(os.path.join(s.program_dir, "update.sql")), "the script was removed")


def steps(s):
    s.close_journal()
    topic = s.sql_value("SELECT topic_name FROM v_topic WHERE id = 1")
    s.start_updater()
    updater = s.wait_title(UPDATER_TITLE)
    s.shot("updater")

    s.write_update_script(FAILS_ON_LINE_4)
    text = s.press_update(updater)
    check("оператор 2 (строка 4)" in text and "Сообщение сервера:" in text and "База данных не изменена." in text,
          "a failing script is said as %r" % text)
    s.key("Return")
    unchanged(s, topic)

    s.write_update_script(REFUSED_ON_LINE_3)
    text = s.press_update(updater)
    check("оператор 3 (строка 3): VACUUM нельзя выполнить" in text and "База данных не изменена." in text,
          "a script with VACUUM is said as %r" % text)
    s.key("Return")
    unchanged(s, topic)

    s.write_update_script(GOOD)
    text = s.press_update(updater)
    check("База данных успешно обновлена." in text, "a good script is said as %r" % text)
    s.key("Return")
    check(s.sql("SELECT id FROM e2e_added") == [(7,)], "the script's rows are not there")
    check(s.sql_value("SELECT topic_name FROM v_topic WHERE id = 1") == topic + " (обновлено)", "the topic was not updated")
    check(not os.path.exists(os.path.join(s.program_dir, "update.sql")), "the applied script is still there")
    copies = s.copies()
    check(copies == ["%s_bak.dump" % s.server.name], "the copies are %s" % copies)
    listing = subprocess.run(["pg_restore", "--list", os.path.join(s.program_dir, copies[0])],
                             capture_output=True, text=True)
    check(listing.returncode == 0 and "TABLE public %s" % s.inquiries in listing.stdout,
          "pg_restore cannot read the copy: %s" % listing.stderr)
    check("e2e_added" not in listing.stdout, "the copy was made after the script")


run(steps, server=True)

"""Updater and the journal on one server database never work at once: with a journal open,
Updater says the database is busy (close «Велтика» everywhere) and changes nothing; once the
journal is closed the script goes in, and while Updater is still open the journal's start
says that Updater is at work; with Updater closed the journal opens again."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, JOURNAL_TITLE, UPDATER_TITLE  # noqa: E402


def steps(s):
    s.wait_journal()
    s.write_update_script("CREATE TABLE e2e_marker (id bigint);\n")
    s.start_updater()
    updater = s.wait_title(UPDATER_TITLE)
    text = s.press_update(updater)
    check("занята другой программой" in text and "Закройте программу «Велтика» на всех" in text,
          "Updater beside an open journal says %r" % text)
    s.key("Return")
    check(not s.server.has_table("e2e_marker"), "Updater changed the database beside an open journal")
    check(os.path.exists(os.path.join(s.program_dir, "update.sql")), "the refused script was removed")
    check(s.copies() == [], "a copy was made for nothing: %s" % s.copies())

    s.activate(JOURNAL_TITLE)
    s.close_journal()
    text = s.press_update(updater)
    check("База данных успешно обновлена." in text, "with the journal closed Updater says %r" % text)
    s.key("Return")
    check(s.server.has_table("e2e_marker"), "the script did not go in")

    s.start_journal()  # Updater is still open and holds the database
    s.wait_title(JOURNAL_TITLE)  # the start's message (no journal window yet)
    text = s.copy_message(200, 17)
    check("обновляет программа Updater" in text, "the journal's start beside Updater says %r" % text)
    s.key("Return")
    check(s.journal_exit_code() == 0, "the journal did not end after the message")

    s.activate(UPDATER_TITLE)
    s.key("Escape")  # Updater closed: the journal opens again
    s.start_journal()
    s.wait_journal()


run(steps, server=True)

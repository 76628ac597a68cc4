"""A workstation still pointed at a file that movedb has moved to the server: its journal's
start says «База данных перенесена на сервер», naming where, and ends without opening the
file (not a byte of it changes)."""
import hashlib
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check, JOURNAL_TITLE  # noqa: E402


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def steps(s):
    s.close_journal()  # the workstation worked on its file until the move
    s.server.move(s.database)
    before = digest(s.database)
    s.start_journal()
    s.wait_title(JOURNAL_TITLE)  # the start's message (no journal window yet)
    text = s.copy_message(200, 17)
    check(text.startswith("База данных перенесена на сервер") and s.server.name in text,
          "the start on the moved file says %r" % text)
    s.key("Return")
    check(s.journal_exit_code() == 0, "the journal did not end after the message")
    check(digest(s.database) == before, "the moved file was changed")


run(steps, server="empty")

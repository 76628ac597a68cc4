"""On a server database: «Параметры» shows the backup at close switched off (the server's
administrator makes the copies) and storing the window keeps the file's setting as it was;
«Резервная копия ...» packs a dump of the server database, readable by pg_restore, with the
answers."""
import os
import re
import subprocess
import sys
import zipfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2elib import run, check  # noqa: E402


# Inside «Параметры», which opens on «Дополнительно».
AUTO_BACKUP = (23, 136)
SAVE = (259, 266)


def auto_backup_setting(s):
    """Whether Inquiry.ini keeps the backup at close on (for when the journal is a file again)."""
    with open(os.path.join(s.program_dir, "Inquiry.ini"), encoding="latin-1") as f:
        found = re.search(r"^AutoBackup=(.*)$", f.read(), re.M)
    return not found or found.group(1).strip().lower() not in ("0", "false")  # on unless said otherwise


def steps(s):
    s.wait_journal()
    check(auto_backup_setting(s), "the demo's folder has the backup at close off")
    s.menu(3, 3)  # «Настройка» → «Параметры»
    s.wait_title("Параметры")
    s.shot("settings")
    box = s.pixel_column(AUTO_BACKUP[0] - 2, AUTO_BACKUP[1] - 6, AUTO_BACKUP[1] + 6)
    s.click(*AUTO_BACKUP)  # switched off: the click changes nothing, not even the box's look
    check(s.pixel_column(AUTO_BACKUP[0] - 2, AUTO_BACKUP[1] - 6, AUTO_BACKUP[1] + 6) == box,
          "the backup at close could be ticked")
    s.click(*SAVE)
    s.wait_journal()
    check(auto_backup_setting(s), "storing «Параметры» turned the backup at close off")

    archive = os.path.join(s.dir, "копия.zip")
    s.menu(0, 7)  # «Журнал» → «Резервная копия ...»
    s.wait_title("Резервная копия")
    s.key("ctrl+a")
    s.type(archive)
    s.key("Return")
    s._wait(lambda: os.path.exists(archive), 30, "no archive made: active %r" % s.active_title())
    s.wait_title("Резервная копия")  # «Резервная копия данных и ответов сохранена в файле …»
    text = s.copy_message()
    check("сохранена в файле" in text, "the archive's message says %r" % text)
    s.key("Return")
    s.wait_journal()
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        dumps = [n for n in names if n.endswith(".dump")]
        check(len(dumps) == 1, "the archive holds %r" % names)
        check(any(n.endswith("/1.rtf") for n in names), "no answers in the archive: %r" % names)
        dump = z.extract(dumps[0], os.path.join(s.dir, "unpacked"))
    listing = subprocess.run(["pg_restore", "--list", dump], capture_output=True, text=True)
    check(listing.returncode == 0 and "inquiries%d" % s.year in listing.stdout,
          "pg_restore cannot read the dump: %s" % listing.stderr)


run(steps, server=True)

"""The end-to-end harness: the real journal on a virtual display, driven through X input.

Each scenario is a script in scenarios/ that calls run(steps). run() makes a small program
folder with the demo maker, starts Xvfb on a free display (Xvfb picks it: -displayfd),
a window manager (openbox) and the real Inquiry in that folder, calls steps(s) with a
Session, and stops everything again. Input goes only through the X server (xdotool sends
XTest key presses and mouse clicks to whatever window has the focus); results are read from
the database (sqlite3), from files and from window titles. On a failure the screen is saved
as failure.png in the scenario's folder, which is kept and printed.
"""

import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

BUILD_DIR = os.path.abspath(os.environ["VELTIKA_BUILD_DIR"]) if os.environ.get("VELTIKA_BUILD_DIR") else ""
SOURCE_DIR = os.environ.get("VELTIKA_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
JOURNAL_TITLE = "Велтика"
UPDATER_TITLE = "Обновление базы данных"
# Where the inquiry card's buttons are (inside the card, which has a fixed size).
CARD_SAVE = (410, 497)
CARD_CANCEL = (494, 497)
CARD_PAGE_REGISTER = (42, 19)
CARD_PAGE_EXECUTE = (133, 19)
# The first answer's steps (make_first_answer): the journal's first row, «Используя шаблон»
# and «Создать ответ» on the card's «Исполнение».
FIRST_ROW = (60, 122)
TEMPLATE_BOX = (190, 430)
CREATE_ANSWER = (450, 430)
# Fusion's highlight (the selected rows of a grid), active and inactive.
HIGHLIGHT = (48, 140, 198)


class ScenarioFailure(AssertionError):
    pass


def _run(args, env=None, check=True, timeout=60):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise ScenarioFailure("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.strip()))
    return result.stdout


class Session:
    """One run of the journal on its own display, with the helpers a scenario uses."""

    def __init__(self, name, size=20, auto_login=True, today=None, fake_programs=(), server=False):
        self.name = name
        # server=True: the demo is moved to a database of its own on the test server;
        # server="empty": the scenario only uses the server (the journal stays on its file).
        self.server = ServerDatabase(name) if server else None
        self.move_to_server = server is True
        self.fake_programs = fake_programs
        self.dir = tempfile.mkdtemp(prefix="veltika-e2e-%s-" % name)
        self.program_dir = os.path.join(self.dir, "prog")
        self.size = size
        self.auto_login = auto_login
        self.today = today
        self.procs = []
        self.inquiry = None
        self.env = None
        self.year = time.localtime().tm_year

    # ---- start and stop ------------------------------------------------------------
    def start(self):
        args = [os.path.join(BUILD_DIR, "tools/makedemo/makedemo"), "--dir", self.program_dir,
                "--size", str(self.size), "--years", "1", "--seed", "1",
                "--schema", os.path.join(SOURCE_DIR, "schema/sqlite.sql")]
        if self.auto_login:
            args.append("--auto-login")
        if self.today:
            args += ["--today", self.today]
        _run(args)
        if self.move_to_server:
            self.server.move_from(self.database, self.program_dir)
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        temp = os.path.join(self.dir, "tmp")  # reports and letters stay in the scenario's folder
        os.makedirs(temp)
        self.env = dict(os.environ)
        for var in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LC_ALL"):
            self.env.pop(var, None)
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        LANG="C.UTF-8", TMPDIR=temp, TEMP=temp)
        self._make_fake_programs()
        self._start_display()
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self._wait(lambda: "_NET_SUPPORTING_WM_CHECK" in _run(["xprop", "-root"], env=self.env, check=False),
                   10, "the window manager did not start")
        self._cyrillic_keys()
        self.start_journal()

    def _make_fake_programs(self):
        """Outside programs the journal would start (LibreOffice, a file manager) replaced by
        scripts that note their command line in programs.log, one line each; a (name, commands)
        pair then runs the shell commands too (with the program's arguments), as a stand-in
        for what the user does in that program."""
        if not self.fake_programs:
            return
        folder = os.path.join(self.dir, "bin")
        os.makedirs(folder)
        for program in self.fake_programs:
            name, commands = program if isinstance(program, tuple) else (program, "")
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write('#!/bin/sh\necho "$(basename "$0") $*" >> "%s"\n%s\n' % (self.programs_log, commands))
            os.chmod(path, 0o755)
        self.env["PATH"] = folder + os.pathsep + self.env.get("PATH", "")

    @property
    def programs_log(self):
        return os.path.join(self.dir, "programs.log")

    def started_programs(self):
        """The command lines of the fake programs started so far."""
        if not os.path.exists(self.programs_log):
            return []
        with open(self.programs_log) as f:
            return f.read().splitlines()

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            raise ScenarioFailure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _cyrillic_keys(self):
        """Gives every Cyrillic letter a key of its own (keycodes of media keys nobody
        presses here), so that xdotool types them without remapping a key per letter:
        remapping races the program's reading of the keyboard map and drops letters."""
        letters = ("a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che sha "
                   "shcha hardsign yeru softsign e yu ya").split()
        expressions = []
        for i, name in enumerate(letters):
            expressions += ["-e", "keycode %d = Cyrillic_%s Cyrillic_%s" % (180 + i, name, name.upper())]
        expressions += ["-e", "keycode %d = numerosign" % (180 + len(letters))]
        _run(["xmodmap"] + expressions, env=self.env)

    def start_journal(self):
        self.log = open(os.path.join(self.dir, "inquiry.log"), "a")
        self.inquiry = subprocess.Popen([os.path.join(BUILD_DIR, "inquiry/Inquiry")], cwd=self.program_dir,
                                        env=self.env, stdout=self.log, stderr=subprocess.STDOUT)

    def restart_journal(self):
        """Ends the journal as a power cut would and starts it again in the same folder."""
        self.inquiry.kill()
        self.inquiry.wait()
        self.start_journal()

    def close_journal(self):
        """Leaves the journal as a user does (alt+F4 on it); it must end with code 0."""
        self.wait_journal()
        self.key("alt+F4")
        check(self.journal_exit_code() == 0, "the journal did not end cleanly")

    def start_updater(self):
        """Starts Updater in the program folder, as the administrator starts it there; it
        is ended with the scenario (its output goes to the journal's log)."""
        updater = subprocess.Popen([os.path.join(BUILD_DIR, "updater/Updater")], cwd=self.program_dir,
                                   env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(updater)
        return updater

    def stop(self):
        if self.inquiry and self.inquiry.poll() is None:
            self.inquiry.kill()
            self.inquiry.wait()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self.server:
            self.server.drop()

    def journal_exit_code(self, timeout=20):
        """Waits for the journal to end by itself and gives its exit code."""
        try:
            return self.inquiry.wait(timeout)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("the journal did not end within %d s" % timeout)

    def _wait(self, condition, timeout, what):
        deadline = time.time() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.time() > deadline:
                raise ScenarioFailure(what)
            self.check_alive()
            time.sleep(0.1)

    def check_alive(self):
        if self.inquiry and self.inquiry.poll() is not None and self.inquiry.returncode != 0:
            raise ScenarioFailure("the journal ended with code %d (crash?)" % self.inquiry.returncode)

    # ---- windows -------------------------------------------------------------------
    def xdo(self, *args, check=True):
        return _run(["xdotool"] + list(args), env=self.env, check=check).strip()

    def active_window(self):
        return self.xdo("getactivewindow", check=False)

    def active_title(self):
        w = self.active_window()
        return self.xdo("getwindowname", w, check=False) if w else ""

    def wait_title(self, pattern, timeout=20):
        """Waits until the active window's title matches pattern (a regular expression,
        matched whole); gives the window's id."""
        rx = re.compile(pattern)
        last = [""]

        def matches():
            last[0] = self.active_title()
            return self.active_window() if rx.fullmatch(last[0]) else None
        try:
            return self._wait(matches, timeout, "")
        except ScenarioFailure as e:
            if str(e):
                raise
            raise ScenarioFailure("no active window titled %r within %d s; active: %r; shown: %s"
                                  % (pattern, timeout, last[0], self.titles()))

    def titles(self):
        ids = self.xdo("search", "--onlyvisible", "--name", ".", check=False).split()
        return [self.xdo("getwindowname", i, check=False) for i in ids]

    def wait_journal(self, timeout=30):
        return self.wait_title(JOURNAL_TITLE, timeout)

    def new_card(self, subject):
        """Opens a new card with Insert, types the subject into «ФИО» (which has the focus)
        and picks the first topic from «Тема» with the arrow key."""
        self.key("Insert")
        self.wait_title("Регистрация нового запроса")
        self.type(subject)
        self.key("shift+Tab", "Down")  # a topic

    # ---- input ---------------------------------------------------------------------
    def key(self, *keys, delay=80):
        """Presses keys in turn, in xdotool's names: "Tab", "ctrl+Tab", "Return", "Delete"."""
        self.check_alive()
        self.xdo("key", "--clearmodifiers", "--delay", str(delay), *keys)
        time.sleep(0.25)

    def type(self, text, delay=40):
        """Types text; Cyrillic letters go through as their keysyms."""
        self.check_alive()
        self.xdo("type", "--clearmodifiers", "--delay", str(delay), text)
        time.sleep(0.25)

    def click(self, x, y, window=None, button=1, double=False):
        """Clicks at x, y inside window (the active window when none is given)."""
        self.check_alive()
        w = window or self.active_window()
        self.xdo("mousemove", "--window", w, str(x), str(y))
        time.sleep(0.1)
        self.xdo("click", "--repeat", "2" if double else "1", "--delay", "80", str(button))
        time.sleep(0.3)

    def geometry(self, window=None):
        """The window's inside on the screen: x, y, width, height."""
        out = _run(["xwininfo", "-id", window or self.active_window()], env=self.env)
        value = lambda name: int(re.search(name + r":\s*(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def resize(self, width, height, window=None):
        self.xdo("windowsize", window or self.active_window(), str(width), str(height))
        time.sleep(0.5)

    # ---- what the screen shows -------------------------------------------------------
    def shot(self, name):
        path = os.path.join(self.dir, name + ".png")
        _run(["import", "-window", "root", path], env=self.env, check=False)
        return path

    def pixel_column(self, x, y0, y1, window=None):
        """The colours of the pixels at x from y0 to y1 inside window, as (r, g, b) tuples."""
        wx, wy, _, _ = self.geometry(window)
        path = os.path.join(self.dir, "column.txt")
        _run(["import", "-window", "root", "-depth", "8", "-crop", "1x%d+%d+%d" % (y1 - y0, wx + x, wy + y0), "+repage",
              "txt:" + path], env=self.env)
        colours = []
        with open(path) as f:
            for line in f:
                m = re.search(r"\((\d+),(\d+),(\d+)", line)
                if m and not line.startswith("#"):
                    colours.append(tuple(int(v) for v in m.groups()))
        return colours

    def highlighted_rows(self, x, y0, y1, window=None):
        """The spans (first y, last y, inside window) of highlighted rows that cross x."""
        spans = []
        start = None
        colours = self.pixel_column(x, y0, y1, window)
        for i, c in enumerate(colours + [(0, 0, 0)]):
            hit = all(abs(a - b) <= 25 for a, b in zip(c, HIGHLIGHT))
            if hit and start is None:
                start = i
            elif not hit and start is not None:
                spans.append((y0 + start, y0 + i - 1))
                start = None
        return spans

    # ---- copying what a window shows -------------------------------------------------
    def copied(self, selection="clipboard"):
        """The text the user copied (ctrl+c) last, as another program pastes it; "" when none."""
        return _run(["xclip", "-o", "-selection", selection], env=self.env, check=False)

    def clear_clipboard(self):
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input="", text=True, env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def copy_field(self):
        """Selects the whole text of the focused field and copies it (ctrl+a, ctrl+c)."""
        self.key("ctrl+a", "ctrl+c")
        return self.copied()

    def copy_message(self, x=90, y=22, whole=False):
        """The text of the active message box as a user copies it: a triple click on its
        text selects the paragraph (whole=True: then ctrl+a all of it), ctrl+c copies it."""
        w = self.active_window()
        self.clear_clipboard()  # a copy that missed must not give the last message's text
        self.xdo("mousemove", "--window", w, str(x), str(y))
        time.sleep(0.1)
        self.xdo("click", "--repeat", "3", "--delay", "60", "1")
        time.sleep(0.2)
        self.key(*(["ctrl+a"] if whole else []), "ctrl+c")
        return self.copied()

    def menu(self, index, item):
        """Runs item number `item` (from 0, separators not counted) of the journal's menu
        number `index` (0 «Журнал», 1 «Запросы», 2 «Отчёты», 3 «Настройка», 4 «Справка»):
        a click opens the first menu, the arrow keys go on to the menu and down to the item
        (a menu reached by the keyboard opens with its first item chosen), Return runs it."""
        self.click(25, 10)
        keys = ["Right"] * index + ["Down"] * (item + (0 if index else 1)) + ["Return"]
        self.key(*keys)

    def make_first_answer(self):
        """Opens the card of the journal's first row («С 1», a positive answer), chooses the
        template «Ответ на запрос» with the mouse on «Исполнение» and presses «Создать ответ»;
        gives the letter's path once it is made and handed to the word processor (the demo's
        letter is removed first: «Создать ответ» then makes it without asking)."""
        letter = os.path.join(self.program_dir, "Ответы", str(self.year), "Социально-правовой", "1.rtf")
        os.remove(letter)
        self.wait_journal()
        self.click(*FIRST_ROW)
        self.key("Return")
        self.wait_title(r"Запрос №\s1")
        self.click(*CARD_PAGE_EXECUTE)
        self.click(*TEMPLATE_BOX)  # its list opens
        self.click(TEMPLATE_BOX[0], TEMPLATE_BOX[1] + 19)  # «Ответ на запрос», the list's second line
        self.shot("card-execute")
        self.click(*CREATE_ANSWER)
        self._wait(lambda: os.path.exists(letter), 10, "no letter made: active %r" % self.active_title())
        self._wait(lambda: any(letter in call for call in self.started_programs()), 10, "the letter was not opened")
        return letter

    # ---- Updater -------------------------------------------------------------------
    def write_update_script(self, text):
        """Puts update.sql into the program folder: the script Updater applies without asking."""
        with open(os.path.join(self.program_dir, "update.sql"), "w", encoding="utf-8") as f:
            f.write(text)

    def copies(self):
        """The database copies Updater left in the program folder (finished ones only)."""
        return sorted(n for n in os.listdir(self.program_dir) if n.endswith(".dump"))

    def press_update(self, updater, timeout=60):
        """Presses «Обновить базы данных» (the Updater window's default button) with Return
        and gives the text of the message that ends the run. The run's progress window has
        the same title, so the message is told by its words: every outcome names the
        database («База данных …»)."""
        self.xdo("windowactivate", "--sync", updater)
        self.key("Return")
        last = [""]

        def ended():
            w = self.active_window()
            if not w or w == updater or self.active_title() != UPDATER_TITLE:
                return None
            try:
                last[0] = self.copy_message(120, 22, whole=True)
            except ScenarioFailure:
                return None  # the progress window closed under the copy: look again
            return last[0] if re.search(r"База данных (не изменена|успешно обновлена|занята)", last[0]) else None
        try:
            return self._wait(ended, timeout, "")
        except ScenarioFailure as e:
            if str(e):
                raise
            raise ScenarioFailure("Updater did not end its run within %d s; last message: %r" % (timeout, last[0]))

    def activate(self, title):
        """Brings the shown window of that title (matched whole) to the front, as a click
        on it in the task bar does; gives its id."""
        for w in self.xdo("search", "--onlyvisible", "--name", ".", check=False).split():
            if re.fullmatch(title, self.xdo("getwindowname", w, check=False)):
                self.xdo("windowactivate", "--sync", w)
                return w
        raise ScenarioFailure("no window titled %r; shown: %s" % (title, self.titles()))

    # ---- the database --------------------------------------------------------------
    @property
    def database(self):
        return os.path.join(self.program_dir, "inquiry.sdb")

    def sql(self, query, params=()):
        if self.server:
            return self.server.sql(query, params)
        db = sqlite3.connect("file:%s?mode=ro" % self.database, uri=True, timeout=10)
        try:
            return db.execute(query, params).fetchall()
        finally:
            db.close()

    def sql_value(self, query, params=()):
        rows = self.sql(query, params)
        return rows[0][0] if rows else None

    def wait_sql(self, query, params=(), expect=lambda rows: bool(rows), timeout=10):
        """Waits until the query's rows satisfy expect; gives the rows."""
        last = [None]

        def ok():
            last[0] = self.sql(query, params)
            return expect(last[0])
        try:
            self._wait(ok, timeout, "")
        except ScenarioFailure as e:
            if str(e):
                raise
            raise ScenarioFailure("the database did not come to the expected state: %s -> %r" % (query, last[0]))
        return last[0]

    @property
    def inquiries(self):
        """The name of this year's inquiries table."""
        return "inquiries%d" % self.year


class ServerDatabase:
    """A database of its own on the test database server (the one scripts/test starts, found
    through VELTIKA_PG_HOST, _PORT, _USER and _PASSWORD), filled from the demo's file by
    movedb as an administrator moves a journal; dropped when the scenario ends."""

    def __init__(self, scenario):
        self.host = os.environ["VELTIKA_PG_HOST"]
        self.port = os.environ["VELTIKA_PG_PORT"]
        self.user = os.environ["VELTIKA_PG_USER"]
        self.password = os.environ["VELTIKA_PG_PASSWORD"]
        self.name = "e2e_%s_%d" % (re.sub(r"[^a-z0-9]", "_", scenario.lower()), os.getpid())
        self.made = []  # databases to drop at the end

    @staticmethod
    def available():
        return all(os.environ.get("VELTIKA_PG_" + k) for k in ("HOST", "PORT", "USER", "PASSWORD"))

    def env(self):
        env = dict(os.environ)
        env.update(PGHOST=self.host, PGPORT=self.port, PGUSER=self.user, PGPASSWORD=self.password,
                   PGCONNECT_TIMEOUT="10")
        return env

    def move_from(self, file, program_dir):
        """Moves the demo's file database to the server and points the folder's Inquiry.ini
        at it (the password as an administrator types it in: the program reads it unsealed);
        the file goes, so that nothing can be read from it by mistake."""
        self.move(file)
        os.remove(file)
        self.point_ini(program_dir, self.name)

    def move(self, file):
        """Moves a file database into this database with movedb, as an administrator does
        (the file stays, marked as moved)."""
        self.made.append(self.name)
        result = subprocess.run([os.path.join(BUILD_DIR, "tools/movedb/movedb"), file, "--host", self.host,
                                 "--port", self.port, "--user", self.user, "--database", self.name,
                                 "--schema", os.path.join(SOURCE_DIR, "schema/postgresql.sql")],
                                input=self.password + "\n", capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise ScenarioFailure("movedb failed: %s" % result.stderr.strip())

    def point_ini(self, program_dir, database, port=None):
        set_ini(os.path.join(program_dir, "Inquiry.ini"), "SQL",
                {"protocol": "postgresql", "hostname": self.host, "port": str(port or self.port),
                 "username": self.user, "password": self.password, "database": database})

    def psql(self, script, database=None, params=()):
        args = ["psql", "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-d", database or self.name]
        for i, value in enumerate(params):
            args += ["-v", "p%d=%s" % (i, value)]
        result = subprocess.run(args, input=script, env=self.env(), capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise ScenarioFailure("psql: %s" % result.stderr.strip())
        return result.stdout

    def sql(self, query, params=()):
        """The query's rows as tuples of the server's types (numbers as numbers, texts and
        dates as strings, NULL as None); "?" marks the params, in order."""
        n = [0]

        def mark(_):
            n[0] += 1
            return ":'p%d'" % (n[0] - 1)
        query = re.sub(r"\?", mark, query)
        out = self.psql("SELECT row_to_json(q)::text FROM (%s) AS q;\n" % query, params=params)
        rows = []
        for line in out.splitlines():
            if line.strip():
                pairs = json.loads(line, object_pairs_hook=list)
                rows.append(tuple(v for _, v in pairs))
        return rows

    def sessions(self):
        """The journal's sessions on this database (application name «Veltika»), as pids."""
        return [int(p) for p in self.psql("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND application_name = 'Veltika';\n").split()]

    def end_sessions(self):
        """Ends the journal's sessions on this database as an administrator does
        (pg_terminate_backend); gives how many were ended."""
        ended = self.psql("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND application_name = 'Veltika';\n")
        return int(ended.strip())

    def restart(self):
        """Restarts the whole test server (pg_ctl restart -m fast: every session ends, the
        server is away until it is up again). Other tests on the same server would see it:
        a scenario that restarts runs alone (RUN_SERIAL)."""
        data = os.environ.get("VELTIKA_PG_DATA")
        if not data:
            raise ScenarioFailure("VELTIKA_PG_DATA (the test server's data folder) is not set")
        pg_ctl = os.path.join(_run(["pg_config", "--bindir"]).strip(), "pg_ctl")
        command = [pg_ctl, "-D", data, "-l", os.path.join(data, "restart.log"), "-m", "fast", "-w", "-t", "60",
                   "restart"]
        if os.geteuid() == 0:  # the server does not run as root: it is the postgres user's
            command = ["runuser", "-u", "postgres", "--"] + command
        _run(command, timeout=120)

    def has_table(self, name):
        return self.psql("SELECT to_regclass(:'p0') IS NOT NULL;\n", params=(name,)).strip() == "t"

    def databases(self):
        return self.psql("SELECT datname FROM pg_database;\n", database="postgres").splitlines()

    def drop(self):
        for name in self.made:
            subprocess.run(["psql", "-X", "-q", "-d", "postgres", "-c",
                            'DROP DATABASE IF EXISTS "%s" WITH (FORCE)' % name],
                           env=self.env(), capture_output=True, timeout=60)


def set_ini(path, section, values):
    """Sets keys of one section of an ini file the program reads (its other lines and their
    encoding kept: the keys and values set here are ASCII)."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    header = "[%s]" % section
    if header not in [line.strip() for line in lines]:
        lines += ["", header]
    out, inside, left = [], False, dict(values)
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("["):
            if inside:
                out += ["%s=%s" % kv for kv in left.items()]
                left = {}
            inside = stripped == header
        elif inside and "=" in stripped and stripped.split("=", 1)[0].strip() in left:
            key = stripped.split("=", 1)[0].strip()
            out.append("%s=%s" % (key, left.pop(key)))
            continue
        out.append(line)
    if inside:
        out += ["%s=%s" % kv for kv in left.items()]
    with open(path, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("latin-1"))


def check(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def run(steps, **options):
    """Runs one scenario: steps(session). Exit code 0 when it passed."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    if not BUILD_DIR:
        print("VELTIKA_BUILD_DIR is not set", file=sys.stderr)
        sys.exit(2)
    if os.environ.get("VELTIKA_E2E_ENGINE") == "server":
        options.setdefault("server", True)  # a file scenario's run on a server database
    if options.get("server") and not ServerDatabase.available():
        # The server scenarios need the test database server that scripts/test starts.
        if os.environ.get("CI", "").lower() == "true":
            print("no test database server (VELTIKA_PG_*): run the tests with scripts/test", file=sys.stderr)
            sys.exit(1)
        print("SKIP: no test database server (VELTIKA_PG_*): scripts/test starts one")
        sys.exit(77)
    s = Session(name, **options)
    passed = False
    try:
        s.start()
        steps(s)
        s.check_alive()
        passed = True
    except Exception:
        traceback.print_exc()
        try:
            print("active window: %r; shown: %s" % (s.active_title(), s.titles()), file=sys.stderr)
            print("screen: %s" % s.shot("failure"), file=sys.stderr)
        except Exception:
            pass
    finally:
        s.stop()
    if passed:
        if not os.environ.get("E2E_KEEP"):
            shutil.rmtree(s.dir, ignore_errors=True)
        sys.exit(0)
    with open(os.path.join(s.dir, "inquiry.log")) as f:
        output = f.read().strip()
    if output:
        print("journal output:\n" + output, file=sys.stderr)
    print("kept: %s" % s.dir, file=sys.stderr)
    sys.exit(1)

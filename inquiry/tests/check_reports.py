#!/usr/bin/env python3
"""Checks every figure of a text report workbook against the database, each with its own
statement written from what the report is defined to count (not from the program's code).

    check_reports.py --db inquiry.sdb --xlsx report.xlsx --kind K --start yyyy-mm-dd
                     --end yyyy-mm-dd [--type N] [--user N] [--topics "0, 2"]
                     [--statuses "0, 3"] [--state-part] [--users 3,5]

Exit code 0 when every cell matches; otherwise the differing cells are listed.
"""
import argparse
import calendar
import collections
import datetime
import sqlite3
import sys

import openpyxl

SENTBY = ["на руки", "письмом", "заказным письмом", "электронной почтой", "по факсу",
          "в электронном виде", "через МФЦ", "другое"]
BAD = []


def ids(text):
    text = (text or "").strip()
    if not text:
        return None
    return [int(p) for p in text.split(",") if p.strip()]


def expect(ws, row, col, value, what):
    got = ws.cell(row=row, column=col).value
    if isinstance(value, float) or isinstance(got, float):
        same = got is not None and value is not None and abs(float(got) - float(value)) < 1e-9
    else:
        same = got == value
    if not same:
        BAD.append("%s%d (%s): expected %r, found %r" % (
            openpyxl.utils.get_column_letter(col), row, what, value, got))


class Db:
    def __init__(self, path):
        self.con = sqlite3.connect("file:%s?mode=ro" % path, uri=True)

    def rows(self, sql, params=()):
        return self.con.execute(sql, params).fetchall()

    def one(self, sql, params=()):
        return self.rows(sql, params)[0][0]

    def user_name(self, uid):
        r = self.rows("SELECT user_name FROM v_user WHERE id = ? AND hidden < 1", (uid,))
        return r[0][0] if r else ""

    def type_name(self, tid):
        r = self.rows("SELECT name FROM v_inqtype WHERE id = ?", (tid,))
        return r[0][0] if r else ""

    def types(self, type_id):
        if type_id:
            return self.rows("SELECT id, name FROM v_inqtype WHERE id = ?", (type_id,))
        return self.rows("SELECT id, name FROM v_inqtype")


def where(date_col, a, extra):
    """A WHERE clause with parameters: the period on date_col and (column, op, value) items."""
    sql = ["%s BETWEEN ? AND ?" % date_col]
    params = [a.start, a.end]
    for col, op, value in extra:
        if op == "in":
            sql.append("%s IN (%s)" % (col, ",".join("?" * len(value)) or "NULL"))
            params += value
        elif op == ">0":
            sql.append("%s > 0" % col)
        else:
            sql.append("%s = ?" % col)
            params.append(value)
    return " AND ".join(sql), params


def days_between(reg, res):
    try:
        d1 = datetime.date.fromisoformat(str(reg)[:10])
        d2 = datetime.date.fromisoformat(str(res)[:10])
    except ValueError:
        return None
    d = (d2 - d1).days
    return d if d >= 0 else None


def executed_figures(db, clause, params, limits):
    """Figures of the executed inquiries selected by clause, from plain aggregates."""
    base = "FROM inquiries_all WHERE " + clause
    f = {}
    f["n"] = db.one("SELECT COUNT(*) " + base, params)
    for k in range(0, 11):
        f["r%d" % k] = db.one("SELECT COUNT(*) %s AND IFNULL(result_id, 0) = %d" % (base, k), params)
    f["multi"] = db.one("SELECT COUNT(*) %s AND count > 1" % base, params)
    f["withDocs"] = db.one("SELECT COUNT(*) %s AND docs_count > 0" % base, params)
    f["docsSum"] = db.one("SELECT IFNULL(SUM(docs_count), 0) %s AND docs_count > 0" % base, params)
    f["docsAll"] = db.one("SELECT IFNULL(SUM(docs_count), 0) " + base, params)
    f["used"] = db.one("SELECT IFNULL(SUM(used_count), 0) " + base, params)
    f["copies"] = db.one("SELECT IFNULL(SUM(copies_count), 0) " + base, params)
    f["lists"] = db.one("SELECT IFNULL(SUM(lists_count), 0) " + base, params)
    f["paid"] = db.one("SELECT COUNT(*) %s AND price > 0" % base, params)
    f["paidSum"] = round(db.one("SELECT IFNULL(SUM(price), 0) %s AND price > 0" % base, params), 4)
    buckets = [0, 0, 0, 0]
    sent = collections.Counter()
    for reg, res, sb in db.rows("SELECT reg_date, result_date, sentby_id %s AND result_id IN (1,2,3,4,5,7,8,9)" % base, params):
        d = days_between(reg, res)
        if d is not None:
            buckets[0 if d < limits[0] else 1 if d < limits[1] else 2 if d < limits[2] else 3] += 1
        sent[sb] += 1
    f["days"] = buckets
    f["sent"] = sent
    return f


def check_general(db, ws, a):
    user_note = ". Исполнитель: " + db.user_name(a.user) if a.user else ""
    expect(ws, 1, 1, "Отчёт за период с %s по %s%s" % (a.start_t, a.end_t, user_note), "title")
    common = []
    if ids(a.topics) is not None:
        common.append(("topic_id", "in", ids(a.topics)))
    if a.state_part:
        common.append(("state_part", ">0", None))
    if ids(a.statuses) is not None:
        common.append(("status_id", "in", ids(a.statuses)))
    for k, (tid, tname) in enumerate(db.types(a.type)):
        c = k + 2
        expect(ws, 2, c, tname, "type")
        reg_extra = common + ([("registar_id", "=", a.user)] if a.user else []) + [("inquiry_type", "=", tid)]
        clause, params = where("reg_date", a, reg_extra)
        expect(ws, 3, c, db.one("SELECT COUNT(*) FROM inquiries_all WHERE " + clause, params), "received")
        for s in range(1, 11):
            n = db.one("SELECT COUNT(*) FROM inquiries_all WHERE %s AND source_id = %d" % (clause, s), params)
            expect(ws, 3 + s, c, n, "source %d" % s)
            if s == 1:
                expect(ws, 32, c, n, "copy of source 1")
        res_extra = common + ([("user_id", "=", a.user)] if a.user else []) + [("inquiry_type", "=", tid)]
        clause, params = where("result_date", a, res_extra)
        f = executed_figures(db, clause, params, (5, 20, 31))
        ex = f["n"] - f["r6"] - f["r7"]
        for row, value, what in [
                (14, ex, "executed"), (15, ex - f["multi"], "first"), (16, f["withDocs"], "with docs"),
                (17, f["r1"], "r1"), (18, f["r2"], "r2"), (19, f["r9"], "r9"), (20, f["r8"], "r8"),
                (21, f["r3"], "r3"), (22, f["r4"], "r4"), (23, f["r10"], "r10"), (24, f["r5"], "r5"),
                (25, f["r7"], "r7"), (26, f["docsSum"], "docs"), (27, f["used"], "used"),
                (28, f["copies"], "copies"), (29, f["lists"], "lists"), (30, f["paid"], "paid"),
                (33, f["r6"], "r6")]:
            expect(ws, row, c, value, what)
        expect(ws, 31, c, float(f["paidSum"]), "paid sum")
        for i in range(4):
            expect(ws, 35 + i, c, f["days"][i], "days bucket %d" % i)
        for s in range(1, 9):
            expect(ws, 39 + s, c, f["sent"][s], "sent-by %d" % s)
        if c == 2:
            for i, name in enumerate(SENTBY):
                expect(ws, 40 + i, 1, name, "sent-by label")


def check_form1mu(db, ws, a):
    user_note = ". Исполнитель: " + db.user_name(a.user) if a.user else ""
    expect(ws, 1, 1, "Отчёт за период с %s по %s%s" % (a.start_t, a.end_t, user_note), "title")
    common = []
    if a.user:
        common.append(("user_id", "=", a.user))
    if ids(a.topics) is not None:
        common.append(("topic_id", "in", ids(a.topics)))
    if a.state_part:
        common.append(("state_part", ">0", None))
    sources = db.rows("SELECT id, source_name FROM v_source ORDER BY id")
    sentby = db.rows("SELECT id, sentby_name FROM v_sentby ORDER BY id")
    for k, (tid, tname) in enumerate(db.types(a.type)):
        c = k + 2
        expect(ws, 2, c, tname, "type")
        for legal, S, D in ((0, 3, 16), (1, 25, 38)):
            legal_ids = [r[0] for r in db.rows("SELECT id FROM v_status WHERE legal = ?", (legal,))]
            extra = common + [("inquiry_type", "=", tid), ("status_id", "in", legal_ids)]
            clause, params = where("reg_date", a, extra)
            for i, (sid, sname) in enumerate(sources[:12], start=1):
                expect(ws, S + i, 1, sname, "source label")
                expect(ws, S + i, c, db.one("SELECT COUNT(*) FROM inquiries_all WHERE %s AND source_id = ?" % clause,
                                            params + [sid]), "legal %d source %d" % (legal, sid))
            clause, params = where("result_date", a, extra)
            for i, (sid, sname) in enumerate(sentby[:8], start=1):
                expect(ws, D + i, 1, sname, "sent-by label")
                expect(ws, D + i, c, db.one("SELECT COUNT(*) FROM inquiries_all WHERE %s AND result_id = 1 AND sentby_id = ?"
                                            % clause, params + [sid]), "legal %d sent-by %d" % (legal, sid))


def check_by_users(db, ws, a):
    expect(ws, 1, 1, "Отчёт с %s по %s" % (a.start_t, a.end_t), "title")
    for i, uid in enumerate(ids(a.users) or [], start=2):
        expect(ws, 2, i, db.user_name(uid) or None, "user name")
        extra = ([("inquiry_type", "=", a.type)] if a.type else []) + [("user_id", "=", uid)]
        clause, params = where("result_date", a, extra)
        f = executed_figures(db, clause, params, (5, 20, 31))
        values = [f["n"] - f["r7"] - f["r6"], f["r1"], f["r2"], f["r8"], f["r3"], f["r4"], f["r5"], f["r7"],
                  f["paid"], f["docsAll"], f["used"], f["r6"]]
        for k, v in enumerate(values):
            expect(ws, 4 + k, i, v, "user %d row %d" % (uid, 4 + k))


def check_terms(db, ws, a):
    extra = []
    if ids(a.statuses) is not None:
        extra.append(("status_id", "in", ids(a.statuses)))
    if ids(a.topics) is not None:
        extra.append(("topic_id", "in", ids(a.topics)))
    if a.type:
        extra.append(("inquiry_type", "=", a.type))
    if a.user:
        extra.append(("user_id", "=", a.user))
    clause, params = where("result_date", a, extra)
    counter = collections.Counter()
    for due, in db.rows("SELECT julianday(result_date) - julianday(reg_date) FROM inquiries_all WHERE "
                        "result_id IN (1, 2, 3, 4, 5, 8) AND " + clause, params):
        counter[due] += 1
    expected = sorted(counter.items(), key=lambda kv: (kv[0] is not None, kv[0] if kv[0] is not None else 0))
    row = 4
    for due, n in expected:
        expect(ws, row, 1, due, "days")
        expect(ws, row, 2, n, "count")
        row += 1
    expect(ws, row, 1, None, "end of the list")


def blank(text, word):
    return word if text in (None, "", " ", "  ") else str(text)


def check_document_use(db, ws, a):
    expect(ws, 1, 1, "Фонд", "heading")
    y = a.end[:4]
    names = {r[0] for r in db.rows("SELECT name FROM sqlite_master WHERE type = 'table'")}
    if "documents" + y not in names or "inquiries" + y not in names:
        expect(ws, 2, 1, None, "no tables, no rows")
        return
    extra = []
    if a.type:
        extra.append(("i.inquiry_type", "=", a.type))
    if a.user:
        extra.append(("i.user_id", "=", a.user))
    if ids(a.statuses) is not None:
        extra.append(("i.status_id", "in", ids(a.statuses)))
    if ids(a.topics) is not None:
        extra.append(("i.topic_id", "in", ids(a.topics)))
    clause, params = where("i.result_date", a, extra)
    lines = db.rows("SELECT d.fund_num, d.opis FROM documents%s d JOIN inquiries%s i ON i.id = d.inquiry_id WHERE %s"
                    % (y, y, clause), params)
    funds = collections.Counter(f for f, _ in lines)
    inv = collections.Counter(lines)

    def key(v):
        return (v is not None, "" if v is None else str(v))

    row = 2
    for fund, n in sorted(funds.items(), key=lambda kv: (-kv[1], key(kv[0]))):
        expect(ws, row, 1, blank(fund, "не указан"), "fund")
        expect(ws, row, 3, n, "fund uses")
        for (f, opis), m in sorted(((k, v) for k, v in inv.items() if k[0] == fund), key=lambda kv: key(kv[0][1])):
            row += 1
            expect(ws, row, 2, blank(opis, "не указана"), "inventory")
            expect(ws, row, 3, m, "inventory uses")
        row += 1
    expect(ws, row, 1, None, "end of the list")


def check_topics(db, ws, a):
    extra = []
    if a.type:
        extra.append(("inquiry_type", "=", a.type))
    if a.user:
        extra.append(("user_id", "=", a.user))
    clause, params = where("reg_date", a, extra)
    counts = collections.Counter(r[0] for r in db.rows("SELECT topic_id FROM inquiries_all WHERE " + clause, params))
    topics = dict(db.rows("SELECT id, topic_name FROM v_topic"))
    expected = sorted(((t, n) for t, n in counts.items() if t in topics), key=lambda kv: (-kv[1], kv[0]))
    row = 3
    for t, n in expected:
        expect(ws, row, 1, topics[t], "topic")
        expect(ws, row, 2, n, "topic count")
        row += 1
    expect(ws, row, 1, None, "end of the list")


def check_yearly(db, ws, a):
    year = int(a.end[:4])
    expect(ws, 1, 1, "Сведения об исполнении обращений за %d год" % year, "title")
    if a.type:
        expect(ws, 2, 2, ("%s запросы. %d год" % (db.type_name(a.type), year)).upper(), "heading")
    else:
        expect(ws, 2, 2, ("%d год" % year).upper(), "heading")
    if a.user:
        expect(ws, 2, 1, "Исполнитель: " + db.user_name(a.user), "executor")
    for m in range(1, 13):
        c = m + 1
        last = calendar.monthrange(year, m)[1]
        period = argparse.Namespace(start="%04d-%02d-01" % (year, m), end="%04d-%02d-%02d" % (year, m, last))
        extra = ([("inquiry_type", "=", a.type)] if a.type else []) + ([("user_id", "=", a.user)] if a.user else [])
        clause, params = where("reg_date", period, extra)
        expect(ws, 4, c, db.one("SELECT COUNT(*) FROM inquiries_all WHERE " + clause, params), "received")
        expect(ws, 22, c, db.one("SELECT COUNT(*) FROM inquiries_all WHERE %s AND source_id = 1" % clause, params),
               "received in person")
        clause, params = where("result_date", period, extra)
        f = executed_figures(db, clause, params, (5, 20, 32))
        ex = f["n"] - f["r6"] - f["r7"]
        for row, value in [(5, ex), (6, ex - f["multi"]), (7, f["withDocs"]), (9, f["r1"]), (10, f["r2"]),
                           (11, f["r3"]), (12, f["r4"]), (13, f["r5"]), (14, f["r7"]), (15, f["r8"]),
                           (16, f["docsSum"]), (17, f["used"]), (18, f["copies"]), (19, f["lists"]),
                           (20, f["paid"]), (23, f["r6"])]:
            expect(ws, row, c, value, "month %d row %d" % (m, row))
        expect(ws, 21, c, float(f["paidSum"]), "month %d paid sum" % m)
        for i in range(4):
            expect(ws, 25 + i, c, f["days"][i], "month %d bucket %d" % (m, i))
        for s in range(1, 8):
            expect(ws, 29 + s, c, f["sent"][s], "month %d sent-by %d" % (m, s))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--db", required=True)
    p.add_argument("--xlsx", required=True)
    p.add_argument("--kind", type=int, required=True)
    p.add_argument("--start", required=True)
    p.add_argument("--end", required=True)
    p.add_argument("--type", type=int, default=0)
    p.add_argument("--user", type=int, default=0)
    p.add_argument("--topics", default="")
    p.add_argument("--statuses", default="")
    p.add_argument("--state-part", action="store_true")
    p.add_argument("--users", default="")
    a = p.parse_args()
    a.start_t = datetime.date.fromisoformat(a.start).strftime("%d.%m.%Y")
    a.end_t = datetime.date.fromisoformat(a.end).strftime("%d.%m.%Y")
    db = Db(a.db)
    ws = openpyxl.load_workbook(a.xlsx).worksheets[0]
    checks = [check_general, check_topics, check_by_users, check_terms, check_document_use, check_yearly,
              check_form1mu]
    checks[a.kind](db, ws, a)
    if BAD:
        print("%d cells differ:" % len(BAD))
        print("\n".join(BAD[:40]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()

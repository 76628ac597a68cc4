#include "tdb.h"

#include "journalfilters.h"
#include "reportdialect.h"

#include <QFile>
#include <QLocale>
#include "statement.h"
#include "yeartables.h"

namespace {
const QString kId = QStringLiteral("id");
const QString kRegId = QStringLiteral("reg_id");
const QString kRegDate = QStringLiteral("reg_date");
const QString kCount = QStringLiteral("count");
const QString kType = QStringLiteral("inquiry_type");

QString isoDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QDate dateOf(const QVariant &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

// On the server a store takes, as its transaction's first statement, the lock of its year
// and numbering group (a type of its own, or 0 for the types that share one numbering), so
// that the maximum read in the next statement sees every number stored before it. The
// lock ends with the transaction. A wait past the busy timeout is tried once more, then
// the store fails as busy.
void LockNumbering(const TConnection &connection, int year, int group)
{
    const QString lock = NumberingLockSql(year, group);
    TStatement(connection, QStringLiteral("SAVEPOINT numbering")).exec();
    for (int attempt = 1;; ++attempt) {
        try {
            TStatement(connection, lock).exec();
            break;
        } catch (const TDbError &e) {
            TStatement(connection, QStringLiteral("ROLLBACK TO SAVEPOINT numbering")).exec();
            if (!e.isBusy() || attempt >= 2)
                throw;
        }
    }
    TStatement(connection, QStringLiteral("RELEASE SAVEPOINT numbering")).exec();
}

// The same month and day in another year; 29 February becomes 28 February in a year that
// has no 29 February.
QDate sameDayInYear(const QDate &d, int year)
{
    QDate r(year, d.month(), d.day());
    if (!r.isValid() && d.month() == 2 && d.day() == 29)
        r = QDate(year, 2, 28);
    return r;
}

// SQLite's extended result codes that tell a taken number from other constraint failures.
constexpr int kConstraintUnique = 2067;
constexpr int kConstraintPrimaryKey = 1555;
} // namespace

// ---- the journal's conditions ---------------------------------------------------------------

void TDB::SetInquiryType(int typeId)
{
    if (typeId == TypeFilter)
        return;
    zInquiryBeforeClose(zInquiry); // a row being edited is stored before anything changes
    TSession &s = Session();
    const int previousType = TypeFilter;
    const uint16_t previousTopic = DefaultTopicId;
    const uint8_t previousDue = s.DefaultDueDays;
    const uint8_t previousWarn = s.DueWarnDays;
    const int previousTypeRow = zITypes.currentRow();
    TypeFilter = typeId;
    if (typeId > 0 && zITypes.locate(kId, typeId)) {
        DefaultTopicId = uint16_t(zITypes.asInteger(QStringLiteral("topic_default")));
        s.DefaultDueDays = uint8_t(zITypes.asInteger(QStringLiteral("due_default")));
        s.DueWarnDays = uint8_t(zITypes.asInteger(QStringLiteral("due_warn")));
    } else {
        DefaultTopicId = 0;
        s.DueWarnDays = 5;
    }
    try {
        ApplyFilters();
    } catch (const TDbError &) {
        // The journal still shows the previous tab's rows: the state says so too.
        TypeFilter = previousType;
        DefaultTopicId = previousTopic;
        s.DefaultDueDays = previousDue;
        s.DueWarnDays = previousWarn;
        if (previousTypeRow >= 0)
            zITypes.moveTo(previousTypeRow);
        throw;
    }
}

void TDB::ApplyFilters()
{
    const QString c = GetFilterText();
    const QString type = QString::number(TypeFilter);
    QString where;
    if (c.isEmpty())
        where = TypeFilter > 0 ? QStringLiteral("WHERE inquiry_type = ") + type : QStringLiteral(" ");
    else
        where = TypeFilter > 0 ? QStringLiteral("WHERE %1 AND inquiry_type = %2").arg(c, type)
                               : QStringLiteral("WHERE ") + c;
    QStringList lines = zInquiry.sql();
    while (lines.size() < 2)
        lines << QStringLiteral(" ");
    lines[1] = where;
    QStringList conditions = Filters.conditions();
    if (TypeFilter > 0)
        conditions << QStringLiteral("inquiry_type = ") + type;
    // Conditions that only add to those of the rows shown, or to those the widest read held
    // was made under (a tab to another tab), select among those rows: while nothing was
    // written since, they are taken from memory, the same rows in the same order a read
    // gives (both in id order). The ids are asked for without the order, so that the engine
    // may answer from an index instead of walking the table in id order. Back to the held
    // read's own conditions, reopen shows its rows again. Otherwise the new line is read;
    // when it cannot be, the journal keeps its rows.
    const QString idSql = QStringLiteral("SELECT id FROM %1 %2").arg(InqTable, where);
    const bool narrowed =
        (zInquiry.sqlLine(1) == m_journalWhere && OnlyNarrows(m_journalConditions, conditions)
         && zInquiry.narrow(lines, idSql))
        || (lines != m_heldSql && zInquiry.heldSql() == m_heldSql && OnlyNarrows(m_heldConditions, conditions)
            && zInquiry.narrowAmongHeld(lines, idSql));
    if (!narrowed) {
        zInquiry.reopen(lines);
        m_heldSql = zInquiry.heldSql();
        m_heldConditions = conditions;
    }
    m_journalConditions = conditions;
    m_journalWhere = where;
}

void TDB::SetFilter(const QString &entry)
{
    zInquiryBeforeClose(zInquiry); // a row being edited is stored before the list changes
    QStringList &list = Filters.entries;
    const QStringList previous = list;
    const auto nameOf = [](const QString &e) {
        const int bar = int(e.indexOf(TFilterList::Separator));
        return bar >= 0 ? e.left(bar) : e;
    };
    if (entry.isEmpty()) {
        list.clear();
    } else {
        const QString name = nameOf(entry);
        int found = -1;
        for (int i = 0; i < list.size() && found < 0; ++i)
            if (nameOf(list.at(i)) == name)
                found = i;
        if (entry.contains(TFilterList::Separator)) {
            if (found >= 0)
                list[found] = entry;
            else
                list << entry;
        } else if (found >= 0) {
            list.removeAt(found);
        }
    }
    try {
        ApplyFilters();
    } catch (const TDbError &) {
        list = previous; // the journal still shows what the old conditions select
        throw;
    }
}

// ---- numbering ------------------------------------------------------------------------------

bool TDB::typeFlag(int typeId, const QString &column) const
{
    for (int r = 0; r < zITypes.recordCount(); ++r)
        if (zITypes.valueAt(r, kId).toLongLong() == typeId)
            return zITypes.valueAt(r, column).toLongLong() != 0;
    return false;
}

qint64 TDB::NextRegNumber()
{
    return NextRegNumberOf(int(zITypes.asInteger(kId)));
}

qint64 TDB::NextRegNumberOf(int typeId)
{
    // Only integers count: a number stored as text is ignored, never followed, and the
    // maximum is read as a 64-bit integer.
    QStringList conditions;
    const QString whole = WholeNumberCondition(zServer, QStringLiteral("reg_id"));
    if (!whole.isEmpty())
        conditions << whole;
    if (typeFlag(typeId, QStringLiteral("own_numeration")))
        conditions << QStringLiteral("inquiry_type = ") + QString::number(typeId);
    else if (!SharedNumberingTypes.isEmpty())
        conditions << QStringLiteral("inquiry_type IN (") + SharedNumberingTypes + QLatin1Char(')');
    QString sql = QStringLiteral("SELECT MAX(reg_id) FROM ") + InqTable;
    if (!conditions.isEmpty())
        sql += QStringLiteral("\nWHERE ") + conditions.join(QStringLiteral(" AND "));
    return scalar(sql) + 1;
}

qint64 TDB::NextCopyNumber()
{
    const TQuery &src = *srcInquiry;
    QString sql = QStringLiteral("SELECT MAX(count) FROM %1 WHERE reg_id = %2 AND inquiry_type = %3")
                      .arg(InqTable)
                      .arg(src.asInteger(kRegId))
                      .arg(src.asInteger(kType));
    const QString whole = WholeNumberCondition(zServer, QStringLiteral("count"));
    if (!whole.isEmpty())
        sql += QStringLiteral(" AND ") + whole;
    return scalar(sql) + 1;
}

// ---- new, copied and deleted inquiries ----------------------------------------------------------

void TDB::NewInquiry()
{
    const TSession &s = Session();
    const qint64 type = TypeFilter >= 1 ? qint64(TypeFilter) : zITypes.asInteger(kId);
    const qint64 number = NextRegNumberOf(int(type)); // read before the row exists
    zInquiry.append();
    zInquiry.setValue(kType, type);
    zInquiry.setValue(kRegId, number);
    const QDate regDate = WorkYear == s.CurrentYear ? s.TodayDate() : QDate(WorkYear, 1, 1);
    zInquiry.setValue(kRegDate, isoDate(regDate));
    zInquiry.setValue(QStringLiteral("source_id"), LastSourceId);
    if (DefaultTopicId != 0)
        zInquiry.setValue(QStringLiteral("topic_id"), DefaultTopicId);
    zInquiry.setValue(QStringLiteral("status_id"), 1);
    zInquiry.setValue(QStringLiteral("control"), 0);
    zInquiry.setValue(QStringLiteral("due_days"), 0);
    if (s.CurrentUser.access == 2)
        zInquiry.setValue(QStringLiteral("user_id"), s.CurrentUser.id);
    zInquiry.setValue(QStringLiteral("registar_id"), s.CurrentUser.id);
    zInquiry.setValue(QStringLiteral("due_date"), isoDate(regDate.addDays(s.DefaultDueDays)));
}

void TDB::CopyInquiry(bool asDouble)
{
    const TSession &s = Session();
    const TQuery &src = *srcInquiry;
    static const QStringList copied = {
        QStringLiteral("inquiry_type"), QStringLiteral("subject"),  QStringLiteral("year_birth"),
        QStringLiteral("topic_id"),     QStringLiteral("content"),  QStringLiteral("declarant"),
        QStringLiteral("declarant_contact"), QStringLiteral("status_id"), QStringLiteral("out_num"),
        QStringLiteral("address"),      QStringLiteral("phone"),    QStringLiteral("state_part")};
    QHash<QString, QVariant> values;
    for (const QString &f : copied)
        values.insert(f, src.value(f));
    const QVariant srcRegId = src.value(kRegId);
    const QDate srcRegDate = dateOf(src.value(kRegDate));
    const QDate srcOutDate = dateOf(src.value(QStringLiteral("out_date")));

    const qint64 n = asDouble ? NextCopyNumber() : 1;
    // The number is drawn from the copied inquiry's own numbering group; the current
    // inquiry type (the open tab's) stays where it is.
    const bool keepNumber = asDouble && srcRegDate.year() == WorkYear;
    const QVariant regId = keepNumber ? srcRegId : QVariant(NextRegNumberOf(int(values.value(kType).toLongLong())));

    if (srcInquiry != &zInquiry)
        SetJournalSource(&zInquiry);
    zInquiry.append();
    zInquiry.setValue(kRegId, regId);
    const QDate regDate = srcRegDate.isValid() ? sameDayInYear(srcRegDate, WorkYear) : QDate(WorkYear, 1, 1);
    zInquiry.setValue(kRegDate, isoDate(regDate));
    for (const QString &f : copied)
        zInquiry.setValue(f, values.value(f));
    if (srcOutDate.isValid() && srcOutDate > QDate(1899, 12, 31))
        zInquiry.setValue(QStringLiteral("out_date"), isoDate(srcOutDate));
    zInquiry.setValue(QStringLiteral("source_id"), LastSourceId);
    zInquiry.setValue(QStringLiteral("control"), 0);
    zInquiry.setValue(QStringLiteral("registar_id"), s.CurrentUser.id);
    zInquiry.setValue(kCount, n);
    zInquiry.setValue(QStringLiteral("due_date"), isoDate(regDate.addDays(s.DefaultDueDays)));
}

void TDB::DeleteInquiry(qint64 id)
{
    if (id > 0 && !zInquiry.locate(kId, id))
        return;
    if (zInquiry.isEmpty())
        return;
    TQuery *shown = srcInquiry;
    srcInquiry = &zInquiry; // the answer path is that of the row being deleted
    const bool hasResult = zInquiry.asInteger(QStringLiteral("result_id")) > 0;
    QString answer;
    if (hasResult)
        answer = AnswerFilePath(false);
    srcInquiry = shown;
    zInquiry.deleteRecord();
    if (hasResult && QFile::exists(answer))
        QFile::remove(answer);
}

bool TDB::LocateInquiry(const QString &column, const QString &text)
{
    if (zInquiry.sortField().compare(column, Qt::CaseInsensitive) != 0)
        zInquiry.setSort(column, true);
    TQuery::LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    return zInquiry.locate(column, text, o);
}

// ---- duplicates -------------------------------------------------------------------------------

int TDB::FindDoubles(const QString &subject)
{
    // The current year and the two before it; a year whose table does not exist yet (a new
    // database's first years) is left out instead of failing the search.
    zDoubles.close();
    const QStringList present = zServer.tableNames(QStringLiteral("inquiries%"));
    const auto exists = [&present](const QString &table) {
        for (const QString &n : present)
            if (n.compare(table, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList lines;
    const int y = Session().CurrentYear;
    for (int year : {y, y - 1, y - 2}) {
        const QString table = QStringLiteral("inquiries%1").arg(year);
        if (!exists(table))
            continue;
        lines << (lines.isEmpty() ? QStringLiteral("SELECT * FROM ") : QStringLiteral("UNION SELECT * FROM ")) + table
              << QStringLiteral("WHERE subject = :subject");
    }
    if (lines.isEmpty())
        return 0;
    lines << QStringLiteral("ORDER BY id");
    zDoubles.setSql(lines);
    zDoubles.setParam(QStringLiteral("subject"), subject);
    zDoubles.open();
    return zDoubles.recordCount();
}

QString TDB::FindByOutNumber(const QString &number, const QDate &date)
{
    TStatement q(zServer, QStringLiteral("SELECT id, reg_id, reg_date, declarant FROM %1 WHERE out_num = ? "
                                         "AND out_date = %2").arg(InqTable, SqlDate(date)));
    q.bind(number);
    if (!q.next())
        return QStringLiteral("0");
    const QDate reg = dateOf(q.value(2));
    const QString regText = reg.isValid() ? QLocale(QLocale::Russian).toString(reg, QStringLiteral("dd.MM.yyyy"))
                                          : q.value(2).toString();
    return QStringLiteral("%1 от %2 (%3)").arg(q.value(1).toString(), regText, q.value(3).toString());
}

void TDB::SavePendingReg(const QString &subject)
{
    PendingReg.reg_date = QDateTime(dateOf(zInquiry.value(kRegDate)), QTime(0, 0));
    PendingReg.inquiry_type = int(zInquiry.asInteger(kType));
    PendingReg.source_id = int(zInquiry.asInteger(QStringLiteral("source_id")));
    PendingReg.topic_id = int(zInquiry.asInteger(QStringLiteral("topic_id")));
    PendingReg.subject = subject;
}

void TDB::ReturnToRegistration()
{
    SetJournalSource(&zInquiry);
    NewInquiry();
    const TRegInq &kept = PendingReg;
    const QDate regDate = kept.reg_date.date();
    if (regDate.isValid()) {
        zInquiry.setValue(kRegDate, isoDate(regDate));
        zInquiry.setValue(QStringLiteral("due_date"), isoDate(regDate.addDays(Session().DefaultDueDays)));
    }
    zInquiry.setValue(kType, kept.inquiry_type);
    zInquiry.setValue(QStringLiteral("source_id"), kept.source_id);
    zInquiry.setValue(QStringLiteral("subject"), kept.subject);
    zInquiry.setValue(QStringLiteral("topic_id"), kept.topic_id);
    zInquiry.setValue(kCount, 1);
}

void TDB::SetJournalSource(TQuery *source)
{
    if (srcInquiry == source)
        return;
    srcInquiry = source;
    emit journalSourceChanged();
}

// ---- storing ------------------------------------------------------------------------------------

void TDB::zInquiryPostStart(TQuery &)
{
    // One store, however many times its steps are retried, counts its retries from zero.
    PostRetries = 0;
    m_renumberRetries = 0;
}

void TDB::zInquiryBeforePost(TQuery &q)
{
    if (q.state() != TQuery::State::Insert)
        return;
    // The number is taken now, inside the store's write transaction, so that no other
    // workstation can store the same number between this read and the insert. That holds
    // for fresh registrations and for copies and resumed registrations alike; a repeated
    // inquiry (copy number above 1) keeps the number it repeats.
    // The row's own type decides, whatever type zITypes is on.
    const int type = int(q.asInteger(kType));
    if (IsServerSql(zServer) && zServer.inTransaction())
        LockNumbering(zServer, WorkYear, typeFlag(type, QStringLiteral("own_numeration")) ? type : 0);
    if (!typeFlag(type, QStringLiteral("num_editable")) && (q.isNull(kCount) || q.asInteger(kCount) <= 1))
        q.setValue(kRegId, NextRegNumberOf(type));
    if (!q.isNull(QStringLiteral("user_id")) && q.asInteger(QStringLiteral("user_id")) == Session().CurrentUser.id)
        q.setValue(QStringLiteral("notified"), 1);
    LastSourceId = uint8_t(q.asInteger(QStringLiteral("source_id")));
}

TQuery::ErrorAction TDB::zInquiryPostError(TQuery &q, const TDbError &error)
{
    if (error.isBusy()) {
        // The engine's busy handler has already waited the whole busy timeout for the
        // other workstation: waiting again would only freeze the window longer.
        ++PostRetries;
        return TQuery::ErrorAction::Fail;
    }
    if (error.isConstraint()) {
        // Only a taken number of a new row is cured by renumbering; an empty required
        // column or an edited row fails with the engine's message.
        const bool taken = error.extendedCode() == kConstraintUnique ||
                           error.extendedCode() == kConstraintPrimaryKey || error.extendedCode() == 19;
        if (q.state() != TQuery::State::Insert || !taken || m_renumberRetries >= MaxRenumberRetries)
            return TQuery::ErrorAction::Fail;
        ++m_renumberRetries;
        if (q.asInteger(kCount) > 1)
            q.setValue(kCount, q.asInteger(kCount) + 1);
        else
            q.setValue(kRegId, q.asInteger(kRegId) + 1);
        return TQuery::ErrorAction::Retry;
    }
    return TQuery::ErrorAction::Fail;
}

void TDB::zInquiryBeforeClose(TQuery &q)
{
    if (q.isEditing())
        q.post();
}

void TDB::zDocsAfterPost(TQuery &q)
{
    LastDocument = {q.asString(QStringLiteral("fund_num")), q.asString(QStringLiteral("fund_name")),
                    q.asString(QStringLiteral("opis")), q.asString(QStringLiteral("unit"))};
}

void TDB::zDocsBeforePost(TQuery &q)
{
    if (q.asString(QStringLiteral("fund_num")).trimmed().isEmpty())
        throw TDbError(QStringLiteral("Не заполнено поле «№ фонда»"));
}

void TDB::zDocsNewRecord(TQuery &q)
{
    // The first document row of an inquiry starts empty; later ones repeat the last stored.
    if (q.recordCount() <= 1)
        return;
    q.setValue(QStringLiteral("fund_num"), LastDocument[0]);
    q.setValue(QStringLiteral("fund_name"), LastDocument[1]);
    q.setValue(QStringLiteral("opis"), LastDocument[2]);
    q.setValue(QStringLiteral("unit"), LastDocument[3]);
}

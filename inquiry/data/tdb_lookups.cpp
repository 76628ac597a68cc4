/*
 * Turns a lookup kind index into its column stem, table stem and caption, and reads the lookup
 * lists from the server's v_ views. It also reads inquiry types from zITypes, checks a login and
 * rewrites a plain-text password as a hash, saves the last user name to the ini file, and counts
 * the current user's inquiries. Every kind index passes through kind(), which throws for any index
 * outside the table.
 */
#include "tdb.h"

#include "password.h"

#include "inifile.h"
#include "statement.h"

namespace {
// The kind's column stem, table stem and shown caption; two kinds can share one table stem, as
// "registar" shares "user".
struct LookupKind {
    const char *columnStem;
    const char *tableStem;
    const char *caption;
};
// The reference behind each kind; the registering user's names come from the users table.
constexpr LookupKind kKinds[] = {
    {"user", "user", "Исполнитель"},
    {"topic", "topic", "Тема запроса"},
    {"source", "source", "Вид поступления"},
    {"status", "status", "Статус заявителя"},
    {"result", "result", "Результат ответа"},
    {"sentby", "sentby", "Выдано"},
    {"registar", "user", "Зарегистрировал"},
};
// Counted from the array, so a new entry in kKinds widens the valid index range with no other
// edit.
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// Throws TDbError for an index outside 0..kKindCount-1, so the three stem and caption getters
// never read past the array.
const LookupKind &kind(int index)
{
    if (index < 0 || index >= kKindCount)
        throw TDbError(QStringLiteral("Неизвестный вид справочника: %1").arg(index));
    return kKinds[index];
}
} // namespace

QString TDB::LookupColumnStem(int k) { return QString::fromUtf8(kind(k).columnStem); }
QString TDB::LookupTableStem(int k) { return QString::fromUtf8(kind(k).tableStem); }
QString TDB::LookupCaption(int k) { return QString::fromUtf8(kind(k).caption); }

QStringList TDB::SentByNames()
{
    return {QStringLiteral("на руки"),           QStringLiteral("письмом"),
            QStringLiteral("заказным письмом"),  QStringLiteral("электронной почтой"),
            QStringLiteral("по факсу"),          QStringLiteral("в электронном виде"),
            QStringLiteral("через МФЦ"),         QStringLiteral("другое")};
}

// Appends to names and ids without clearing them, and pastes the condition into the SQL as given.
// For example, k = 6 runs "SELECT id, user_name FROM v_user ORDER BY id".
void TDB::LookupList(int k, QStringList &names, QStringList &ids, const QString &condition)
{
    const QString stem = LookupTableStem(k);
    QString sql = QStringLiteral("SELECT id, %1_name FROM v_%1").arg(stem);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    TStatement q(zServer, sql + QStringLiteral(" ORDER BY id"));
    while (q.next()) {
        names << q.value(1).toString();
        ids << q.value(0).toString();
    }
}

// Walks zITypes from its first row and leaves it on the first row again, so the caller's current
// type row moves.
void TDB::InquiryTypeList(QStringList &names, QStringList &ids, QStringList &prefixes)
{
    for (zITypes.first(); !zITypes.eof(); zITypes.next()) {
        names << zITypes.asString(QStringLiteral("name"));
        ids << zITypes.asString(QStringLiteral("id"));
        prefixes << zITypes.asString(QStringLiteral("prefix"));
    }
    zITypes.first();
}

// Maps each id's text to its name; if two rows share an id, the later name wins.
QHash<QString, QString> TDB::LookupTexts(int kind)
{
    QStringList names, ids;
    LookupList(kind, names, ids);
    QHash<QString, QString> texts;
    for (int i = 0; i < ids.size(); ++i)
        texts.insert(ids.at(i), names.at(i));
    return texts;
}

QHash<QString, QString> TDB::InquiryTypeTexts(const QString &column) const
{
    QHash<QString, QString> texts;
    for (int r = 0; r < zITypes.recordCount(); ++r)
        texts.insert(zITypes.valueAt(r, QStringLiteral("id")).toString(), zITypes.valueAt(r, column).toString());
    return texts;
}

// Type 0, an unknown type, or an empty or non-numeric based_on all give 0.
int TDB::InquiryBaseType(int typeId) const
{
    if (typeId == 0)
        return 0;
    return InquiryTypeTexts(QStringLiteral("based_on")).value(QString::number(typeId)).toInt();
}

bool TDB::CheckLogin(const QString &name, const QString &password)
{
    TStatement q(zServer, QStringLiteral("SELECT id, user_name, password, access FROM v_user WHERE user_name = ?"));
    q.bind(name);
    // An unknown name fails before any password check.
    if (!q.next())
        return false;
    const qint64 id = q.value(0).toLongLong();
    const QString userName = q.value(1).toString();
    const QString stored = q.value(2).toString();
    const int access = q.value(3).toInt();
    if (q.next()) // a name that several users share logs nobody in
        return false;
    if (!PasswordMatches(stored, password))
        return false;
    TSession &s = Session();
    // The id and access are cut to 16 bits when they are stored in the session.
    s.CurrentUser.id = uint16_t(id);
    s.CurrentUser.name = userName;
    s.CurrentUser.access = uint16_t(access);
    // A password of an old database kept in plain text is replaced by its hash now that
    // it is known to be right; a read-only or busy database keeps it as it was.
    if (!stored.isEmpty() && !IsPasswordHash(stored)) {
        const QString hash = PasswordHash(password);
        if (!hash.isNull()) {
            try {
                // Matching on the stored value as well means a password changed meanwhile by
                // another workstation is left alone. A failure is swallowed, so the login still
                // succeeds.
                TStatement u(zServer, QStringLiteral("UPDATE v_user SET password = ? WHERE id = ? AND password = ?"));
                u.bind(hash).bind(id).bind(stored);
                u.exec();
            } catch (const TDbError &) {
            }
        }
    }
    return true;
}

bool TDB::RememberLogin(const QString &name)
{
    // Inquiry.ini keeps one value a line: a name with a line break or a character the
    // file's code page lacks is written cleaned (such a user then logs in through the
    // dialog rather than automatically), never split into lines of its own.
    QString line = name;
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    // A character outside code page 1251 becomes "?", so "Иван李" is written as "Иван?".
    if (!CanEncodeCp1251(line)) {
        QString kept;
        for (const QChar c : std::as_const(line))
            kept += CanEncodeCp1251(QString(c)) ? c : QChar(u'?');
        line = kept;
    }
    TIniFile cfg = ini();
    // Both keys are written even when the first write fails; the result is true only when both
    // writes succeed.
    const bool a = cfg.writeString(QStringLiteral("COMMON"), QStringLiteral("username"), line);
    const bool b = cfg.writeString(QStringLiteral("COMMON"), QStringLiteral("LastUser"), line);
    return a && b;
}

// Both counts use the session user's id. "New" means notified = 0; "on execution" means result_id
// below 1, and a NULL result_id does not match.
TDB::Counters TDB::UserCounters()
{
    const QString user = QString::number(Session().CurrentUser.id);
    Counters c;
    c.newInquiries = int(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE notified = 0 AND user_id = %2")
                                    .arg(InqTable, user)));
    c.onExecution = int(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result_id < 1 AND user_id = %2")
                                   .arg(InqTable, user)));
    return c;
}

// The data module's part for the administration windows: the editable datasets of the
// users editor and the reference books, the settings rows, re-reading the lookup datasets,
// and listing and creating databases for the connection setup.

#include "tdb.h"

#include "inifile.h"
#include "password.h"
#include "script.h"
#include "secret.h"
#include "silentabort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "statement.h"
#include "transaction.h"

namespace {
const QString kSql = QStringLiteral("SQL");

std::unique_ptr<TQuery> editable(TConnection &connection, const QStringList &sql)
{
    auto q = std::make_unique<TQuery>(connection);
    q->setSql(sql);
    return q;
}

} // namespace

// ---- datasets ----------------------------------------------------------------------------------

std::unique_ptr<TQuery> TDB::NewUsersQuery(std::function<QString()> typedPassword)
{
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM v_user")});
    q->beforePost = [typedPassword](TQuery &users) {
        // A user without a name is never stored: the row stays in editing for the name.
        if (users.asString(QStringLiteral("user_name")).isEmpty())
            throw TSilentAbort();
        const QString typed = typedPassword ? typedPassword() : QString();
        if (typed.isEmpty())
            return; // the stored password stays
        const QString hash = PasswordHash(typed);
        if (hash.isNull())
            throw TDbError(QStringLiteral("Не удалось зашифровать пароль: пользователь не сохранён."));
        users.setValue(QStringLiteral("password"), hash);
    };
    return q;
}

std::unique_ptr<TQuery> TDB::NewTypesQuery()
{
    return editable(zServer, {QStringLiteral("SELECT * FROM v_inqtype")});
}

std::unique_ptr<TQuery> TDB::NewTopicsQuery()
{
    return editable(zServer, {QStringLiteral("SELECT * FROM v_topic")});
}

std::unique_ptr<TQuery> TDB::NewStatusesQuery()
{
    return editable(zServer, {QStringLiteral("SELECT * FROM v_status")});
}

std::unique_ptr<TQuery> TDB::NewOrganisationsQuery()
{
    return editable(zServer, {QStringLiteral("SELECT * FROM organisations"), QStringLiteral(" "),
                              QStringLiteral("ORDER BY count DESC")});
}

void TDB::SetOrganisationsStatus(TQuery &organisations, int statusId)
{
    // The id is a number from the statuses table, never typed text.
    const QString condition =
        statusId > 0 ? QStringLiteral("WHERE status = %1").arg(statusId) : QStringLiteral(" ");
    organisations.close();
    organisations.setSqlLine(1, condition);
    organisations.open();
}

// ---- settings ----------------------------------------------------------------------------------

void TDB::StoreSettings(const QString &establishment, const QString &directorPos,
                        const QString &directorName, bool autoLogin)
{
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("establishment"), establishment},
        {QStringLiteral("director_pos"), directorPos},
        {QStringLiteral("director_name"), directorName},
        {QStringLiteral("auto_login"), autoLogin ? QStringLiteral("1") : QStringLiteral("0")},
    };
    // All four values or none: the transaction rolls back on any failure.
    TTransaction transaction(zServer);
    for (const auto &[name, value] : rows) {
        TStatement update(zServer, QStringLiteral("UPDATE settings SET value = ? WHERE name = ?"));
        update.bind(value).bind(name);
        update.exec();
        if (update.changes() != 1)
            throw TDbError(QStringLiteral("В таблице settings нет строки «%1».").arg(name));
    }
    transaction.commit();
    TSession &s = Session();
    s.Establishment = establishment;
    s.DirectorPos = directorPos;
    s.DirectorName = directorName;
}

// ---- lookup datasets ---------------------------------------------------------------------------

void TDB::ReloadReferenceBooks()
{
    for (TQuery *q : {&zITypes, &zStatus, &zTopics})
        if (q->isActive())
            q->refresh();
}

void TDB::ReloadUsers()
{
    if (zUsers.isActive())
        zUsers.refresh();
}

// ---- databases ---------------------------------------------------------------------------------

QString TDB::DatabaseNameOf(const QString &text)
{
    if (text.endsWith(DatabaseFileSuffix(), Qt::CaseInsensitive))
        return text.chopped(DatabaseFileSuffix().size());
    return text;
}

bool TDB::IsValidDatabaseName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool TDB::ListDatabases(QStringList &names) const
{
    names.clear();
    const QDir dir(Session().AppDir);
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QFileInfoList files = dir.entryInfoList(
        {QLatin1Char('*') + DatabaseFileSuffix()}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &f : files)
        names << DatabaseNameOf(f.fileName());
    names.sort(Qt::CaseInsensitive);
    return true;
}

QString TDB::SchemaScriptPath() const
{
    return QDir(Session().AppDir).filePath(QStringLiteral("schema/sqlite.sql"));
}

TDB::SetupResult TDB::SetUpDatabase(const DatabaseSetup &setup)
{
    SetupResult result;
    const auto fail = [&result](SetupOutcome outcome, const QString &error) {
        result.outcome = outcome;
        result.error = error;
        return result;
    };

    // Nothing is built from the typed name but a file name in the program folder.
    const QString name = DatabaseNameOf(setup.name);
    if (!IsValidDatabaseName(name))
        return fail(SetupOutcome::BadName,
                    QStringLiteral("Недопустимое имя базы данных: укажите имя файла без папки."));
    // Every value must stay as typed in Inquiry.ini, or nothing is done.
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("Сервер"), setup.hostName},
                                                   {QStringLiteral("Пользователь"), setup.userName},
                                                   {QStringLiteral("Пароль"), setup.password},
                                                   {QStringLiteral("База данных"), name}};
    for (const auto &[caption, value] : fields)
        if (!CanStoreLine(value))
            return fail(SetupOutcome::BadName,
                        QStringLiteral("Значение поля «%1» нельзя сохранить в файле Inquiry.ini: "
                                       "уберите переносы строк и символы вне кодировки Windows-1251.")
                            .arg(caption));

    zServer.close();
    zServer.hostName = setup.hostName;
    zServer.userName = setup.userName;
    zServer.password = setup.password;
    QStringList names;
    if (!ListDatabases(names))
        return fail(SetupOutcome::NoServer, QString());

    const QString path = QDir(Session().AppDir).filePath(name + DatabaseFileSuffix());
    const bool isNew = !names.contains(name) && !QFileInfo::exists(path);

    // The sealed password first: without a key nothing is created or written.
    const QString sealed = ProtectSecret(setup.password);
    if (sealed.isNull())
        return fail(SetupOutcome::CannotProtect,
                    QStringLiteral("Не удалось защитить пароль: нет доступа к файлу ключа %1.")
                        .arg(QDir::toNativeSeparators(SecretKeyPath())));

    zServer.database = path;
    if (isNew) {
        // The script is read before the file is made, so a missing script makes nothing.
        QFile scriptFile(SchemaScriptPath());
        if (!scriptFile.open(QIODevice::ReadOnly))
            return fail(SetupOutcome::NoScript,
                        QStringLiteral("Не удается прочитать файл схемы базы данных %1.")
                            .arg(QDir::toNativeSeparators(SchemaScriptPath())));
        const QString script = QString::fromUtf8(scriptFile.readAll());
        if (!zServer.create())
            return fail(SetupOutcome::CannotOpen, zServer.lastErrorText());
        const TScriptResult run = RunSqlScript(zServer, script);
        if (!run.ok) {
            // A half-made database would be taken for a ready one next time: it goes.
            zServer.close();
            QFile::remove(path);
            return fail(SetupOutcome::ScriptFailed, run.error + QStringLiteral("\n") + run.statement);
        }
        result.created = true;
    } else if (!zServer.open()) {
        return fail(SetupOutcome::CannotOpen, zServer.lastErrorText());
    }
    zServer.close();

    TIniFile cfg = ini();
    const bool written = cfg.writeString(kSql, QStringLiteral("hostname"), setup.hostName)
                         && cfg.writeString(kSql, QStringLiteral("username"), setup.userName)
                         && cfg.writeString(kSql, QStringLiteral("password"), sealed)
                         && cfg.writeString(kSql, QStringLiteral("database"), name);
    if (!written)
        return fail(SetupOutcome::IniNotWritten, QStringLiteral("Не удалось записать файл Inquiry.ini"));
    return result;
}

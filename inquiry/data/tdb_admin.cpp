// The data module's part for the administration windows: the editable datasets of the
// users editor and the reference books, the settings rows, re-reading the lookup datasets,
// and listing and creating databases for the connection setup.

#include "tdb.h"

#include "inifile.h"
#include "password.h"
#include "script.h"
#include "secret.h"
#include "silentabort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "statement.h"
#include "transaction.h"

namespace {
// Name of the Inquiry.ini section that WriteSqlSection fills with the connection values.
const QString kSql = QStringLiteral("SQL");

// Gives the caller sole ownership of a dataset on the given connection. The dataset is not opened
// here; callers add their own beforePost or onNewRecord hooks before returning it.
std::unique_ptr<TQuery> editable(TConnection &connection, const QStringList &sql)
{
    auto q = std::make_unique<TQuery>(connection);
    q->setSql(sql);
    return q;
}

// The checks a row passes before it is stored; each refuses with a Russian text naming
// the field, and the row stays in editing.
void requireText(const TQuery &q, const QString &field, const QString &caption)
{
    // The value is trimmed before the test, so a field holding only blanks is refused just like an
    // empty one.
    if (q.asString(field).trimmed().isEmpty())
        throw TDbError(QStringLiteral("Заполните поле «%1».").arg(caption));
}

// Checks the fields in list order and throws for the first one holding a control character. Its
// caption goes into the shared OneLineFieldMessage text.
void requireOneLine(const TQuery &q, const QList<QPair<QString, QString>> &fields)
{
    for (const auto &[field, caption] : fields)
        if (HasControlCharacter(q.asString(field)))
            throw TDbError(OneLineFieldMessage(caption));
}

// A null field, a value that does not convert to int (such as "2a"), and a number outside the list
// all get the same refusal.
void requireChoice(const TQuery &q, const QString &field, const QString &caption, const QList<int> &allowed)
{
    bool ok = false;
    const int value = q.value(field).toInt(&ok);
    if (q.isNull(field) || !ok || !allowed.contains(value))
        throw TDbError(QStringLiteral("Выберите значение поля «%1».").arg(caption));
}

// The value is read as qlonglong, so a very large typed number is compared with the range rather
// than wrapping around. For example, with low 1 and high 255, the values 0 and 256 are refused and
// 1 and 255 pass.
void requireNumber(const TQuery &q, const QString &field, const QString &caption, int low, int high)
{
    bool ok = false;
    const qlonglong value = q.value(field).toLongLong(&ok);
    if (q.isNull(field) || !ok || value < low || value > high)
        throw TDbError(QStringLiteral("В поле «%1» укажите число от %2 до %3.").arg(caption).arg(low).arg(high));
}

} // namespace

// Exposed outside the anonymous namespace so other code can report a multi-line field with the
// same wording.
QString OneLineFieldMessage(const QString &caption)
{
    return QStringLiteral("Поле «%1» должно быть одной строкой: уберите переносы строк и другие "
                          "управляющие символы.")
        .arg(caption);
}

// ---- datasets ----------------------------------------------------------------------------------

std::unique_ptr<TQuery> TDB::NewUsersQuery(std::function<QString()> typedPassword)
{
    // The users dataset reads the v_user view in id order. The typed password is fetched only when
    // a row is about to be stored.
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM v_user ORDER BY id")});
    // The lambda copies typedPassword, so the function object must remain valid for as long as the
    // dataset lives.
    q->beforePost = [typedPassword](TQuery &users) {
        // A user without a name is never stored: the row stays in editing for the name.
        if (users.asString(QStringLiteral("user_name")).isEmpty())
            throw TSilentAbort();
        requireOneLine(users, {{QStringLiteral("user_name"), QStringLiteral("ФИО")},
                               {QStringLiteral("position"), QStringLiteral("Должность")},
                               {QStringLiteral("department"), QStringLiteral("Отдел")},
                               {QStringLiteral("phone"), QStringLiteral("Телефон")}});
        // Only the access codes 0 to 4 are accepted. A null or non-numeric access value is
        // refused.
        requireChoice(users, QStringLiteral("access"), QStringLiteral("Доступ"), {0, 1, 2, 3, 4});
        // An empty std::function counts the same as an empty typed password.
        const QString typed = typedPassword ? typedPassword() : QString();
        if (typed.isEmpty())
            return; // the stored password stays
        // The field receives only the hash and never the typed text. A null hash refuses the row
        // rather than storing an empty password.
        const QString hash = PasswordHash(typed);
        if (hash.isNull())
            throw TDbError(QStringLiteral("Не удалось зашифровать пароль: пользователь не сохранён."));
        users.setValue(QStringLiteral("password"), hash);
    };
    return q;
}

// Each default sits inside the range that the types dataset's beforePost checks: based_on 1 is in
// {1,2}, own_numeration 1 is in {0,1}, due_default 30 is in 1..255, and due_warn 5 is in 0..255. A
// new row therefore needs only a name before it can be stored.
QList<QPair<QString, QVariant>> TDB::NewTypeDefaults()
{
    return {{QStringLiteral("based_on"), 1},      {QStringLiteral("due_default"), 30},
            {QStringLiteral("due_warn"), 5},      {QStringLiteral("topic_default"), 0},
            {QStringLiteral("own_numeration"), 1}, {QStringLiteral("prefix"), QString()},
            {QStringLiteral("suffix"), QString()}, {QStringLiteral("num_editable"), 0}};
}

std::unique_ptr<TQuery> TDB::NewTypesQuery()
{
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM v_inqtype ORDER BY id")});
    // Fills every new record with the defaults as soon as it is created, before the user edits it.
    q->onNewRecord = [](TQuery &types) {
        for (const auto &[field, value] : NewTypeDefaults())
            types.setValue(field, value);
    };
    q->beforePost = [](TQuery &types) {
        const QString name = QStringLiteral("name");
        requireText(types, name, QStringLiteral("Наименование"));
        requireOneLine(types, {{name, QStringLiteral("Наименование")},
                               {QStringLiteral("prefix"), QStringLiteral("Формат номера")},
                               {QStringLiteral("suffix"), QStringLiteral("Формат номера")}});
        requireChoice(types, QStringLiteral("based_on"), QStringLiteral("Базовый тип"), {1, 2});
        requireChoice(types, QStringLiteral("own_numeration"), QStringLiteral("Нумерация"), {0, 1});
        // A term of 0 days would make every new inquiry overdue on the day it comes in; a
        // warning 0 days before means no early warning and is kept.
        requireNumber(types, QStringLiteral("due_default"), QStringLiteral("Срок исполнения"), 1, 255);
        requireNumber(types, QStringLiteral("due_warn"), QStringLiteral("Уведомлять за"), 0, 255);
        // Two types never share one answer folder: a name whose folder is another type's
        // is refused, naming that type.
        const QString key = TypeFolderKey(types.asString(name));
        const QVariant id = types.value(QStringLiteral("id"));
        const int nameColumn = types.fieldIndex(name);
        const int idColumn = types.fieldIndex(QStringLiteral("id"));
        for (int row = 0; row < types.recordCount(); ++row) {
            // Skips the edited row itself, and also any row carrying the same id, so a record is
            // never compared with its own copy. A new row with a null id is only skipped at the
            // current position.
            if (row == types.currentRow() || (!id.isNull() && types.valueAt(row, idColumn) == id))
                continue;
            const QString other = types.valueAt(row, nameColumn).toString();
            if (TypeFolderKey(other) == key)
                throw TDbError(QStringLiteral("Вид запроса «%1» нельзя сохранить: его ответы попали бы в "
                                              "папку вида «%2». Измените наименование так, чтобы оно "
                                              "отличалось не только регистром букв, пробелами или точками "
                                              "в конце и знаками / \\ : * ? \" < > |.")
                                   .arg(types.asString(name), other));
        }
    };
    return q;
}

std::unique_ptr<TQuery> TDB::NewTopicsQuery()
{
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM v_topic ORDER BY id")});
    q->beforePost = [](TQuery &topics) {
        requireText(topics, QStringLiteral("topic_name"), QStringLiteral("Наименование"));
        requireOneLine(topics, {{QStringLiteral("topic_name"), QStringLiteral("Наименование")}});
    };
    return q;
}

std::unique_ptr<TQuery> TDB::NewStatusesQuery()
{
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM v_status ORDER BY id")});
    q->beforePost = [](TQuery &statuses) {
        requireText(statuses, QStringLiteral("status_name"), QStringLiteral("Наименование"));
        requireOneLine(statuses, {{QStringLiteral("status_name"), QStringLiteral("Наименование")}});
    };
    return q;
}

std::unique_ptr<TQuery> TDB::NewOrganisationsQuery()
{
    auto q = editable(zServer, {QStringLiteral("SELECT * FROM organisations"), QStringLiteral(" "),
                                QStringLiteral("ORDER BY count DESC, id")});
    q->beforePost = [](TQuery &orgs) {
        requireText(orgs, QStringLiteral("name"), QStringLiteral("Наименование"));
        requireOneLine(orgs, {{QStringLiteral("name"), QStringLiteral("Наименование")},
                              {QStringLiteral("address"), QStringLiteral("Адрес")},
                              {QStringLiteral("contact"), QStringLiteral("Контактное лицо")},
                              {QStringLiteral("division_code"), QStringLiteral("Код")}});
        // The count field must be a whole number from 0 to 1000000000.
        requireNumber(orgs, QStringLiteral("count"), QStringLiteral("Обращений"), 0, 1000000000);
    };
    return q;
}

void TDB::LegalStatusList(QStringList &names, QStringList &ids)
{
    // Lists only the entries whose legal flag is 1.
    LookupList(3, names, ids, QStringLiteral("legal = 1"));
}

// Passing a status id of 0 or below removes the filter and lists all organisations. For example,
// statusId 7 produces "WHERE status = 7".
void TDB::SetOrganisationsStatus(TQuery &organisations, int statusId)
{
    // The id is a number from the statuses table, never typed text.
    const QString condition =
        statusId > 0 ? QStringLiteral("WHERE status = %1").arg(statusId) : QStringLiteral(" ");
    // The SQL line can only be changed while the dataset is closed, so the order here is close,
    // set, reopen.
    organisations.close();
    organisations.setSqlLine(1, condition);
    organisations.open();
}

// ---- settings ----------------------------------------------------------------------------------

void TDB::StoreSettings(const QString &establishment, const QString &directorPos,
                        const QString &directorName, bool autoLogin)
{
    // auto_login is stored as the text "1" or "0".
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("establishment"), establishment},
        {QStringLiteral("director_pos"), directorPos},
        {QStringLiteral("director_name"), directorName},
        {QStringLiteral("auto_login"), autoLogin ? QStringLiteral("1") : QStringLiteral("0")},
    };
    // All four values or none: the transaction rolls back on any failure.
    TTransaction transaction(zServer);
    // Each setting must already have its row. An UPDATE that changes 0 rows throws, and the
    // uncommitted transaction is left to roll back.
    for (const auto &[name, value] : rows) {
        TStatement update(zServer, QStringLiteral("UPDATE settings SET value = ? WHERE name = ?"));
        update.bind(value).bind(name);
        update.exec();
        if (update.changes() != 1)
            throw TDbError(QStringLiteral("В таблице settings нет строки «%1».").arg(name));
    }
    transaction.commit();
    // The session is updated only after the commit succeeds, so a failed store leaves the
    // displayed values as they were. The auto-login value is not kept in the session.
    TSession &s = Session();
    s.Establishment = establishment;
    s.DirectorPos = directorPos;
    s.DirectorName = directorName;
}

// ---- lookup datasets ---------------------------------------------------------------------------

void TDB::ReloadReferenceBooks()
{
    // Only datasets that are already open are re-read. A closed one stays closed and gets its data
    // when it is next opened.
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
    // The suffix is matched in any letter case and removed once. A name without it comes back
    // unchanged.
    if (text.endsWith(DatabaseFileSuffix(), Qt::CaseInsensitive))
        return text.chopped(DatabaseFileSuffix().size());
    return text;
}

bool TDB::IsValidDatabaseName(const QString &name)
{
    // A name with blanks at either end fails the test against its trimmed form, so " base" is
    // refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name != name.trimmed())
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Returns false only when the program folder is missing or unreadable. A readable folder with no
// database files returns true with an empty list.
bool TDB::ListDatabases(QStringList &names) const
{
    names.clear();
    const QDir dir(Session().AppDir);
    if (!dir.exists() || !dir.isReadable())
        return false;
    // Only readable files that end in the suffix are listed. Each name is given without the
    // suffix, and the list is then sorted without regard to letter case.
    const QFileInfoList files = dir.entryInfoList(
        {QLatin1Char('*') + DatabaseFileSuffix()}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &f : files)
        names << DatabaseNameOf(f.fileName());
    names.sort(Qt::CaseInsensitive);
    return true;
}

QString TDB::SchemaScriptPath(bool server) const
{
    const QString own = QDir(Session().AppDir)
                            .filePath(server ? QStringLiteral("schema/postgresql.sql") : QStringLiteral("schema/sqlite.sql"));
    // The file database always uses the script in the program folder. The server script falls back
    // to other places only when the program folder lacks it.
    if (!server || QFileInfo::exists(own))
        return own;
    // A program folder laid out before the server was offered holds only the file's script:
    // the server's then comes from the installed copy (or the source tree of a build).
    for (const QString &share : {QCoreApplication::applicationDirPath() + QStringLiteral("/../../share/veltika"),
                                 QStringLiteral(VELTIKA_SOURCE_TREE)}) {
        const QString installed = QDir(share).filePath(QStringLiteral("schema/postgresql.sql"));
        if (QFileInfo::exists(installed))
            return QDir::cleanPath(installed);
    }
    // When no copy is found, the program-folder path is returned anyway, and the caller's attempt
    // to open it reports the failure.
    return own;
}

TDB::SetupResult TDB::SetUpDatabase(const DatabaseSetup &setup)
{
    // A pointer to the static SetupResult::failed, used as a short way to build each refusal.
    const auto fail = &SetupResult::failed;

    // Blanks at the ends go, as Inquiry.ini drops them when it is read.
    const QString name = setup.isServer() ? setup.name.trimmed() : DatabaseNameOf(setup.name.trimmed()).trimmed();
    // Server names are limited by UTF-8 bytes, not by characters. For example, 32 Cyrillic letters
    // take 64 bytes and are refused, while 63 ASCII letters pass.
    if (setup.isServer()) {
        if (name.isEmpty() || name.toUtf8().size() > 63 || HasControlCharacter(name))
            return fail(SetupOutcome::BadName,
                        QStringLiteral("Недопустимое имя базы данных: укажите от 1 до 63 байт без управляющих символов."));
        if (setup.port < 1 || setup.port > 65535)
            return fail(SetupOutcome::BadName, QStringLiteral("Укажите порт сервера от 1 до 65535."));
    } else if (!IsValidDatabaseName(name)) {
        // Nothing is built from the typed name but a file name in the program folder.
        return fail(SetupOutcome::BadName,
                    QStringLiteral("Недопустимое имя базы данных: укажите имя файла без папки."));
    }
    // Every value must stay as typed in Inquiry.ini, or nothing is done.
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("Сервер"), setup.hostName},
                                                   {QStringLiteral("Пользователь"), setup.userName},
                                                   {QStringLiteral("Пароль"), setup.password},
                                                   {QStringLiteral("База данных"), name}};
    // Checked before anything is created, so an unstorable value never leaves behind a database
    // that has no matching ini section.
    for (const auto &[caption, value] : fields)
        if (!CanStoreLine(value))
            return fail(SetupOutcome::BadName,
                        QStringLiteral("Значение поля «%1» нельзя сохранить в файле Inquiry.ini: "
                                       "уберите переносы строк, другие управляющие символы и символы вне кодировки Windows-1251.")
                            .arg(caption));

    // The sealed password first: without a key nothing is created or written.
    const QString sealed = ProtectSecret(setup.password);
    if (sealed.isNull())
        return fail(SetupOutcome::CannotProtect,
                    QStringLiteral("Не удалось защитить пароль: нет доступа к файлу ключа %1.")
                        .arg(QDir::toNativeSeparators(SecretKeyPath())));
    // The same trimmed name and sealed password go to whichever setup path matches the kind of
    // database.
    return setup.isServer() ? SetUpServerDatabase(setup, name, sealed) : SetUpFileDatabase(setup, name, sealed);
}

TDB::SetupResult TDB::SetUpFileDatabase(const DatabaseSetup &setup, const QString &name, const QString &sealed)
{
    SetupResult result;
    const auto fail = &SetupResult::failed;
    // The connection is closed before its settings change. The plain password is kept on the
    // connection, and only the sealed one goes to the ini file.
    zServer.close();
    zServer.hostName = setup.hostName;
    zServer.userName = setup.userName;
    zServer.password = setup.password;
    QStringList names;
    if (!ListDatabases(names))
        return fail(SetupOutcome::NoServer, QString());

    const QString path = QDir(Session().AppDir).filePath(name + DatabaseFileSuffix());
    // A database counts as new only when it is neither listed nor present on disk. A file that
    // exists but cannot be read is therefore opened, not overwritten.
    const bool isNew = !names.contains(name) && !QFileInfo::exists(path);

    zServer.database = path;
    if (isNew) {
        // The script is read before the file is made, so a missing script makes nothing.
        QFile scriptFile(SchemaScriptPath());
        if (!scriptFile.open(QIODevice::ReadOnly))
            return fail(SetupOutcome::NoScript,
                        QStringLiteral("Не удается прочитать файл схемы базы данных %1.")
                            .arg(QDir::toNativeSeparators(SchemaScriptPath())));
        const QString script = QString::fromUtf8(scriptFile.readAll());
        // create() runs only after the script has been read successfully.
        if (!zServer.create())
            return fail(SetupOutcome::CannotOpen, zServer.lastErrorText());
        const TScriptResult run = RunSqlScript(zServer, script);
        if (!run.ok) {
            // A half-made database would be taken for a ready one next time: it goes.
            zServer.close();
            QFile::remove(path);
            // The detail shows the error first and the failing statement on the next line.
            return fail(SetupOutcome::ScriptFailed, run.error + QStringLiteral("\n") + run.statement);
        }
        result.created = true;
    } else if (!zServer.open()) {
        return fail(SetupOutcome::CannotOpen, zServer.lastErrorText());
    }
    zServer.close();

    // The ini file is written last, so every earlier failure leaves Inquiry.ini unchanged.
    if (!WriteSqlSection(setup, name, sealed))
        return fail(SetupOutcome::IniNotWritten, QStringLiteral("Не удалось записать файл Inquiry.ini"));
    return result;
}

bool TDB::WriteSqlSection(const DatabaseSetup &setup, const QString &name, const QString &sealed)
{
    // The kind of database last: a section cut short keeps naming the kind it had.
    TIniFile cfg = ini();
    // The && chain stops at the first write that fails. The port is written only for a server, and
    // the protocol is written only after every other value has been written.
    return cfg.writeString(kSql, QStringLiteral("hostname"), setup.hostName)
           && cfg.writeString(kSql, QStringLiteral("username"), setup.userName)
           && cfg.writeString(kSql, QStringLiteral("password"), sealed)
           && cfg.writeString(kSql, QStringLiteral("database"), name)
           && (!setup.isServer() || cfg.writeInteger(kSql, QStringLiteral("port"), setup.port))
           && cfg.writeString(kSql, QStringLiteral("protocol"), setup.isServer() ? ServerProtocol() : FileProtocol());
}

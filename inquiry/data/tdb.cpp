#include "tdb.h"

#include "inifile.h"
#include "journallock.h"
#include "password.h"
#include "pgengine.h"
#include "reportdialect.h"
#include "secret.h"
#include "statement.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <algorithm>

namespace {
const QString kSql = QStringLiteral("SQL");
const QString kCommon = QStringLiteral("COMMON");
// Where the status of answered inquiries is posted unless Inquiry.ini names another address.
// The archive's own address is set in Inquiry.ini; until then the reserved name fails at
// once instead of posting to a host someone else may own.
const QString kDefaultStatusUrl = QStringLiteral("http://archive.invalid/inquiry.php");
// The journal's rows read when it opens before the window shows; the rest follow in steps.
constexpr int kJournalFirstRows = 300;

// Connects to the server database at start.
bool OpenServerAtStart(TDB &db)
{
    // What goes wrong is kept for the start-up to explain (serverstartup.h); a database the
    // server does not have leads to the connection setup, as a missing file does.
    try {
        if (db.zServer.open())
            return true;
        const auto *engine = dynamic_cast<const TPgEngine *>(db.zServer.engine());
        const bool missing = engine && engine->openError() && engine->openError()->kind() == TPgErrorKind::NoDatabase;
        db.StartupProblem = missing ? TDB::OpenProblem::Missing : TDB::OpenProblem::CannotOpen;
        Session().NeedDbSetup = missing;
        db.SetupError = db.zServer.lastErrorText();
    } catch (const TDbError &e) {
        db.StartupProblem = e.isBusy() ? TDB::OpenProblem::Busy : TDB::OpenProblem::CannotOpen;
        db.SetupError = e.detail().isEmpty() ? e.message() : e.detail();
        db.zServer.close();
    }
    return false;
}

// A table of the program is missing (a database of another kind): the file says so in its
// text, the server by its error code, whatever language its messages are in.
bool IsMissingTable(const TDbError &e, const QString &text)
{
    if (const auto *server = dynamic_cast<const TPgError *>(&e))
        return server->kind() == TPgErrorKind::NotOurs;
    return text.startsWith(QLatin1String("no such table"));
}
} // namespace

QStringList TFilterList::conditions() const
{
    QStringList out;
    for (const QString &e : entries) {
        const int bar = int(e.indexOf(Separator));
        out << (bar >= 0 ? e.mid(bar + 1) : QString());
    }
    return out;
}

QString TFilterList::conditionText() const { return conditions().join(QStringLiteral(" AND ")); }

QString SqlDate(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

TDB::TDB(QObject *parent) : QObject(parent)
{
    DataModuleCreate();
}

TDB::~TDB()
{
    DataModuleDestroy();
}

QString TDB::iniPath() const { return QDir(Session().AppDir).filePath(QStringLiteral("Inquiry.ini")); }

TIniFile TDB::ini() const { return TIniFile(iniPath()); }

void TDB::setUpDatasets()
{
    zServer.afterConnect = [this](TConnection &c) { zServerAfterConnect(c); };

    // The third line keeps the rows in registration order whatever index the engine walks
    // for a condition.
    zInquiry.setSql(QStringList{QStringLiteral("SELECT * FROM inquiries"), QStringLiteral(" "),
                                QStringLiteral("ORDER BY id")});
    zInquiry.setPostInTransaction(true);
    // A large year shows its first rows at once; the rest come in steps while the window
    // answers: enough rows for the tallest screen, with the cursor on the first of them.
    zInquiry.readInSteps(kJournalFirstRows);
    zInquiry.onPostStart = [this](TQuery &q) { zInquiryPostStart(q); };
    zInquiry.beforePost = [this](TQuery &q) { zInquiryBeforePost(q); };
    zInquiry.onPostError = [this](TQuery &q, const TDbError &e) { return zInquiryPostError(q, e); };
    zInquiry.beforeClose = [this](TQuery &q) { zInquiryBeforeClose(q); };
    zTopics.setSql(QStringLiteral("SELECT * FROM v_topic ORDER BY id"));
    zTopics.setReadOnly(true);
    zUsers.setSql(QStringLiteral("SELECT * FROM v_user WHERE hidden < 1 ORDER BY user_name, id"));
    zUsers.setReadOnly(true);
    zStatus.setSql(QStringLiteral("SELECT * FROM v_status ORDER BY id"));
    zStatus.setReadOnly(true);
    zSource.setSql(QStringLiteral("SELECT * FROM v_source ORDER BY id"));
    zSource.setReadOnly(true);
    zResults.setSql(QStringLiteral("SELECT * FROM v_result ORDER BY ord ASC, id"));
    zResults.setReadOnly(true);
    zITypes.setSql(QStringLiteral("SELECT * FROM v_inqtype ORDER BY id"));
    zITypes.setReadOnly(true);
    zDoubles.setReadOnly(true);
    zOrgs.setSql(QStringLiteral("SELECT * FROM organisations ORDER BY name ASC, id"));
    zOrgs.setMaster(&zStatus, QStringLiteral("id"), QStringLiteral("status"));
    zDocs.setSql(QStringList{QStringLiteral("SELECT * FROM documents"), QStringLiteral("ORDER BY id")});
    zDocs.setMaster(&zInquiry, QStringLiteral("id"), QStringLiteral("inquiry_id"));
    zDocs.afterPost = [this](TQuery &q) { zDocsAfterPost(q); };
    zDocs.onNewRecord = [this](TQuery &q) { zDocsNewRecord(q); };
    zDocs.beforePost = [this](TQuery &q) { zDocsBeforePost(q); };
    zFiles.setSql(QStringList{QStringLiteral("SELECT * FROM attachments"), QStringLiteral("ORDER BY id")});
    zFiles.setMaster(&zInquiry, QStringLiteral("id"), QStringLiteral("inquiry_id"));
    zTemplates.setSql(QStringList{QStringLiteral("SELECT * FROM templates"),
                                  QStringLiteral("WHERE topic_id IN (0, :topic) AND result_id IN (0, :result)"),
                                  QStringLiteral("ORDER BY id")});
    zTemplates.setParam(QStringLiteral("topic"), 0);
    zTemplates.setParam(QStringLiteral("result"), 0);
    zATpls.setSql(QStringList{QStringLiteral("SELECT * FROM a_templates"), QStringLiteral(" "), QStringLiteral("ORDER BY id")});
}

void TDB::DataModuleCreate()
{
    TSession &s = Session();
    // 1. An empty pending registration.
    PendingReg = TRegInq{};
    setUpDatasets();

    // 2. Folders of the run.
    s.AppDir = QDir::currentPath();
    // A TEMP naming no existing folder falls back to the system's temporary folder, so
    // reports never land in the program folder.
    s.TempDir = qEnvironmentVariable("TEMP");
    if (s.TempDir.isEmpty() || !QFileInfo(s.TempDir).isDir())
        s.TempDir = QDir::tempPath();

    // 3.-6. Configuration; the file is read key by key and never kept open.
    const TIniFile cfg = ini();
    const QDir app(s.AppDir);
    s.AnswersDir = app.filePath(QStringLiteral("Ответы"));
    app.mkpath(QStringLiteral("Ответы"));
    app.mkpath(QStringLiteral("tpl_cache"));

    // The engine: a file unless the server is named ("postgresql"); the port is the server's.
    const QString protocol = cfg.readString(kSql, QStringLiteral("protocol"), QString()).trimmed();
    const bool knownProtocol = protocol.isEmpty() || protocol.compare(QLatin1String("sqlite-3"), Qt::CaseInsensitive) == 0
                               || protocol.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
    zServer.protocol = protocol.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 ? TDbProtocol::Server
                                                                                               : TDbProtocol::File;
    zServer.port = cfg.readInteger(kSql, QStringLiteral("port"), 5432);
    SetConditionDialect(zServer.protocol);
    zServer.hostName = cfg.readString(kSql, QStringLiteral("hostname"), QStringLiteral("localhost"));
    zServer.userName = cfg.readString(kSql, QStringLiteral("username"), QStringLiteral("root"));
    // Passwords are kept sealed; a clear value of an older file reads as it is.
    zServer.password = UnprotectSecret(cfg.readString(kSql, QStringLiteral("password"), QString()));
    const QString dbName = cfg.readString(kSql, QStringLiteral("database"), QStringLiteral("inquiry"));
    BusyTimeoutMs = std::clamp(cfg.readInteger(kSql, QStringLiteral("BusyTimeout"), DefaultBusyTimeoutMs),
                               MinBusyTimeoutMs, MaxBusyTimeoutMs);

    AutoLoginUser = cfg.readString(kCommon, QStringLiteral("username"), AdminUserName());
    AutoLoginPassword = UnprotectSecret(cfg.readString(kCommon, QStringLiteral("password"), QString()));
    s.AnketaEnabled = cfg.readBool(kCommon, QStringLiteral("Anketa"), false);
    s.AutoBackupOn = cfg.readBool(kCommon, QStringLiteral("AutoBackup"), true);
    s.StatusUrl = cfg.readString(kCommon, QStringLiteral("URL"), kDefaultStatusUrl);

    // 7.-8. The database file; a missing file is not created here: the connection setup
    // makes a new database with its schema.
    zServer.database = app.filePath(dbName + QStringLiteral(".sdb"));
    s.NeedDbSetup = false;
    SetupError.clear();
    StartupProblem = OpenProblem::None;
    if (!knownProtocol) {
        StartupProblem = OpenProblem::BadProtocol;
        SetupError = protocol;
        zServer.database.clear();
        return;
    }
    if (zServer.protocol == TDbProtocol::Server) {
        // A database on the server is named as it is; the server says when it is missing.
        zServer.database = dbName;
        if (!OpenServerAtStart(*this))
            return;
    } else {
        // The same rule as the connection setup: the database is a file of the program folder.
        if (!IsValidDatabaseName(dbName)) {
            StartupProblem = OpenProblem::BadName;
            SetupError = dbName;
            zServer.database.clear();
            return;
        }
        const QFileInfo file(zServer.database);
        if (!file.exists()) {
            StartupProblem = OpenProblem::Missing;
            s.NeedDbSetup = true;
            return;
        }
        if (!file.isFile() || !zServer.open()) {
            StartupProblem = OpenProblem::CannotOpen;
            SetupError = zServer.lastErrorText();
            return;
        }
    }

    // 9.-16. What goes wrong from here is kept for the start-up to explain: a busy,
    // damaged, read-only or foreign database is never taken for a missing one.
    try {
        if (!hasAnyTable()) {
            // An empty file is no database yet: the connection setup makes one.
            StartupProblem = OpenProblem::Empty;
            s.NeedDbSetup = true;
            zServer.close();
            return;
        }
        readSettings();
        if (!MovedTo.isEmpty()) {
            // Nobody writes here any more: the journal lives on the server it was moved to.
            StartupProblem = OpenProblem::Moved;
            SetupError = MovedTo;
            zServer.close();
            return;
        }
        zUsers.open();
        autoLogin();
        zTopics.open();
        zStatus.open();
        zSource.open();
        zResults.open();
        zITypes.open();
        zITypes.setSort(QStringLiteral("id"), true);

        QStringList shared;
        for (zITypes.first(); !zITypes.eof(); zITypes.next())
            if (zITypes.asInteger(QStringLiteral("own_numeration")) == 0)
                shared << zITypes.asString(QStringLiteral("id"));
        SharedNumberingTypes = shared.join(QStringLiteral(", "));

        CompleteYears();
        OpenYear(s.CurrentYear);

        // The walk above ended on the last type: its due days are the start values.
        s.DefaultDueDays = uint8_t(zITypes.asInteger(QStringLiteral("due_default")));
        s.DueWarnDays = uint8_t(zITypes.asInteger(QStringLiteral("due_warn")));
        Filters.entries.clear();
        LastSourceId = 1;
        DefaultTopicId = 0;

        buildDoublesQuery();
    } catch (const TDbError &e) {
        SetupError = e.detail().isEmpty() ? e.message() : e.detail();
        if (e.isBusy())
            StartupProblem = OpenProblem::Busy;
        else if (e.isDamaged())
            StartupProblem = OpenProblem::Damaged;
        else if (e.isReadOnly())
            StartupProblem = OpenProblem::ReadOnlyYear;
        else if (IsMissingTable(e, SetupError))
            StartupProblem = OpenProblem::NotOurs;
        else
            StartupProblem = OpenProblem::Other;
        zServer.close();
    }
}

bool TDB::hasAnyTable()
{
    // The first read of the file: a damaged file or a file of another kind fails here.
    TStatement q(zServer, TableCountSql(zServer));
    return q.next() && q.value(0).toLongLong() > 0;
}

void TDB::DataModuleDestroy()
{
    Filters.entries.clear();
    PendingReg = TRegInq{};
}

void TDB::zServerAfterConnect(TConnection &connection)
{
    // The engine waits through the connection's busy handler for another workstation's
    // lock, reads and writes alike, up to one timeout; only then is the database busy.
    connection.setBusyTimeout(BusyTimeoutMs);
    // On a server every session of the journal holds the updater's lock shared
    // (journallock.h): while the updater works, the journal does not connect.
    if (connection.protocol == TDbProtocol::Server && !HoldJournalShared(connection))
        throw TPgError(TPgErrorKind::Busy, "55P03", JournalLockedByUpdaterText());
}

bool TDB::ExecSQL(const QString &sql) { return zServer.execDirect(sql); }

void TDB::readSettings()
{
    TSession &s = Session();
    s.Establishment.clear();
    s.DirectorName.clear();
    s.DirectorPos.clear();
    s.AutoLoggedIn = false;
    MovedTo.clear();
    TStatement q(zServer, QStringLiteral("SELECT name, value FROM settings"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString value = q.value(1).toString();
        if (name == QLatin1String("establishment"))
            s.Establishment = value;
        else if (name == QLatin1String("director_name"))
            s.DirectorName = value;
        else if (name == QLatin1String("director_pos"))
            s.DirectorPos = value;
        else if (name == QLatin1String("moved_to"))
            MovedTo = value.trimmed().isEmpty() ? QStringLiteral("?") : value.trimmed();
        else if (name == QLatin1String("auto_login")) {
            bool ok = false;
            const int v = value.trimmed().toInt(&ok);
            s.AutoLoggedIn = ok && v == 1;
        }
    }
}

void TDB::autoLogin()
{
    TSession &s = Session();
    if (!s.AutoLoggedIn)
        return;
    s.AutoLoggedIn = false;
    // Hidden users are not in zUsers and so are never logged in automatically.
    if (!zUsers.locate(QStringLiteral("user_name"), AutoLoginUser))
        return;
    if (!PasswordMatches(zUsers.asString(QStringLiteral("password")), AutoLoginPassword))
        return;
    s.AutoLoggedIn = true;
    s.CurrentUser.id = uint16_t(zUsers.asInteger(QStringLiteral("id")));
    s.CurrentUser.name = AutoLoginUser;
    s.CurrentUser.access = uint16_t(zUsers.asInteger(QStringLiteral("access")));
}

void TDB::buildDoublesQuery()
{
    const int y = Session().CurrentYear;
    zDoubles.setSql(QStringList{QStringLiteral("SELECT * FROM inquiries%1").arg(y), QString(),
                                QStringLiteral("UNION SELECT * FROM inquiries%1").arg(y - 1), QString(),
                                QStringLiteral("UNION SELECT * FROM inquiries%1").arg(y - 2), QString(),
                                QStringLiteral("ORDER BY id")});
}

qint64 TDB::scalar(const QString &sql)
{
    TStatement q(zServer, sql);
    if (!q.next())
        return 0;
    bool ok = false;
    const qint64 v = q.value(0).toLongLong(&ok);
    return ok ? v : 0;
}

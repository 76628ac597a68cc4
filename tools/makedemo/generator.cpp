#include "generator.h"

#include "connection.h"
#include "demodata.h"
#include "inifile.h"
#include "regionlists.h"
#include "script.h"
#include "yearfiller.h"
#include "yeartables.h"
#include "scripteddialogs.h"
#include "session.h"
#include "tdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <map>

#ifndef VELTIKA_SOURCE_DIR
#error "VELTIKA_SOURCE_DIR must name the source tree"
#endif

QString DefaultSchemaPath() { return QString::fromUtf8(VELTIKA_SOURCE_DIR "/schema/sqlite.sql"); }

QString DefaultTemplatesDir() { return QString::fromUtf8(VELTIKA_SOURCE_DIR "/templates"); }

QStringList ReportTemplateNames()
{
    return {QStringLiteral("report.xlsx"), QStringLiteral("report_s.xlsx"), QStringLiteral("report_y.xlsx")};
}

namespace {

using namespace demodata;
using namespace makedemo;

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Fills the answer letters of the inquiries given (inquiry id, template id) of `year` the way
// the journal does when a clerk presses «Создать ответ»: the data module of the program
// folder, started there, makes each letter from its template into the answers folder.
bool MakeAnswerLetters(const QString &folder, int year, const QList<QPair<int, int>> &letters, QString *error)
{
    if (letters.isEmpty())
        return true;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    const TSession saved = Session();
    Session() = TSession{};
    const QDate today = QDate::currentDate();
    SetSessionDate(today.year() == year ? today : QDate(year, 12, 31));
    TScriptedDialogs dialogs;
    bool ok = true;
    {
        TDB db;
        for (const auto &[inquiry, templateId] : letters) {
            if (Session().NeedDbSetup || !db.zInquiry.locateId(inquiry)) {
                *error = U("Не удалось открыть запрос %1 для ответа").arg(inquiry);
                ok = false;
                break;
            }
            if (db.MakeAnswer(templateId).isEmpty()) {
                *error = dialogs.shown.isEmpty() ? U("Не удалось создать ответ на запрос %1").arg(inquiry)
                                                 : dialogs.shown.last().text;
                ok = false;
                break;
            }
        }
    }
    Session() = saved;
    QDir::setCurrent(previous);
    return ok;
}

// Runs statements one after another; the first failure is reported with its text.
bool ExecAll(QSqlDatabase db, const QStringList &statements, QString *error)
{
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = q.lastError().text() + U("\n") + sql;
            return false;
        }
    }
    return true;
}

QList<int> Ids(QSqlDatabase db, const QString &table)
{
    QList<int> ids;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)))
        while (q.next())
            ids << q.value(0).toInt();
    return ids;
}

bool ReadReference(QSqlDatabase db, TReference &ref, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT id, own_numeration, due_default, based_on, topic_default FROM v_inqtype ORDER BY id"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        ref.types.push_back({q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toInt(), q.value(3).toInt(),
                             q.value(4).toInt()});
    if (ref.types.empty()) {
        *error = U("В таблице v_inqtype нет типов запросов");
        return false;
    }
    if (q.exec(QStringLiteral("SELECT id, default_content FROM v_topic ORDER BY id")))
        while (q.next()) {
            ref.topics[q.value(0).toInt()] = q.value(1).toString();
            ref.topicIds << q.value(0).toInt();
        }
    if (q.exec(QStringLiteral("SELECT id, legal FROM v_status ORDER BY id")))
        while (q.next()) {
            if (q.value(1).toInt() != 0)
                ref.legalStatuses << q.value(0).toInt();
            else if (ref.citizenStatus == 0)
                ref.citizenStatus = q.value(0).toInt();
        }
    ref.sources = Ids(db, QStringLiteral("v_source"));
    ref.results = Ids(db, QStringLiteral("v_result"));
    ref.sentBy = Ids(db, QStringLiteral("v_sentby"));
    if (q.exec(QStringLiteral("SELECT name, address, status, division_code FROM organisations ORDER BY id")))
        while (q.next())
            ref.organisations.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()});
    return true;
}

// The archive's staff and a few more organisations.
bool AddPeople(QSqlDatabase db, TReference &ref, QString *error)
{
    QSqlQuery user(db);
    user.prepare(QStringLiteral("INSERT INTO v_user (user_name, password, access, department, position, phone, "
                                "hidden) VALUES (?, '', ?, ?, ?, ?, ?)"));
    for (const TDemoUser &u : Executors()) {
        user.bindValue(0, u.name);
        user.bindValue(1, u.access);
        user.bindValue(2, U("исполнения запросов"));
        user.bindValue(3, u.position);
        user.bindValue(4, u.phone);
        user.bindValue(5, u.hidden ? 1 : 0);
        if (!user.exec()) {
            *error = user.lastError().text();
            return false;
        }
        const int id = user.lastInsertId().toInt();
        if (u.hidden)
            ref.hiddenExecutor = id;
        else
            ref.activeExecutors << id;
    }
    QSqlQuery org(db);
    org.prepare(QStringLiteral(
        "INSERT INTO organisations (name, address, status, count, contact, division_code) VALUES (?, ?, ?, 0, ?, ?)"));
    const QList<int> statuses = Ids(db, QStringLiteral("v_status"));
    for (const TDemoOrganisation &o : ExtraOrganisations()) {
        org.bindValue(0, o.name);
        org.bindValue(1, o.address);
        org.bindValue(2, statuses.contains(o.status) ? o.status : 2);
        org.bindValue(3, QVariant());
        org.bindValue(4, o.divisionCode.isEmpty() ? QVariant() : QVariant(o.divisionCode));
        if (!org.exec()) {
            *error = org.lastError().text();
            return false;
        }
    }
    return true;
}

// Answer templates for a positive result, a refusal and any result, and a questionnaire
// template for any topic, so that the demo makes real letters.
bool AddTemplates(QSqlDatabase db, QString *error)
{
    struct TDemoTemplate {
        const char *file;
        const char *name;
        int result; // -1: a questionnaire template
    };
    static const TDemoTemplate templates[] = {
        {"lo_answer_positive.rtf", "Архивная справка (положительный ответ)", 1},
        {"lo_answer_refusal.rtf", "Уведомление об отказе", 7},
        {"lo_answer_any.rtf", "Ответ на запрос", 0},
        {"lo_questionnaire.rtf", "Анкета запроса", -1},
    };
    QSqlQuery answer(db);
    answer.prepare(QStringLiteral("INSERT INTO templates (template_name, topic_id, result_id, rtf_data) VALUES (?, 0, ?, ?)"));
    QSqlQuery questionnaire(db);
    questionnaire.prepare(QStringLiteral("INSERT INTO a_templates (name, topic_id, rtf_data) VALUES (?, 0, ?)"));
    for (const TDemoTemplate &t : templates) {
        QFile f(QStringLiteral(":/templates/") + QLatin1String(t.file));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = U("Нет шаблона %1").arg(f.fileName());
            return false;
        }
        const QByteArray rtf = f.readAll();
        QSqlQuery &q = t.result < 0 ? questionnaire : answer;
        q.addBindValue(QString::fromUtf8(t.name));
        if (t.result >= 0)
            q.addBindValue(t.result);
        q.addBindValue(rtf);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString PragmaValue(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA ") + name) && q.next())
        return q.value(0).toString();
    return {};
}

} // namespace

TDemoGenerator::TDemoGenerator(TDemoOptions options) : m_options(std::move(options)) {}

QString TDemoGenerator::databasePath() const { return QDir(m_options.dir).filePath(QStringLiteral("inquiry.sdb")); }

bool TDemoGenerator::checkOptions()
{
    if (m_options.dir.isEmpty()) {
        m_error = U("Не указана папка программы");
        return false;
    }
    if (m_options.size < 1 || m_options.size > kMaxSize) {
        m_error = U("Число запросов в году должно быть от 1 до %1").arg(kMaxSize);
        return false;
    }
    if (!m_options.today.isValid())
        m_options.today = QDate::currentDate();
    if (m_options.year == 0)
        m_options.year = m_options.today.year();
    if (m_options.years < 1 || m_options.years > kMaxYears) {
        m_error = U("Число лет должно быть от 1 до %1").arg(kMaxYears);
        return false;
    }
    if (m_options.year - m_options.years + 1 < 1902 || m_options.year > m_options.today.year()) {
        m_error = U("Год %1 не подходит: нужен год не позже текущего (%2)")
                      .arg(m_options.year)
                      .arg(m_options.today.year());
        return false;
    }
    if (m_options.schemaPath.isEmpty())
        m_options.schemaPath = DefaultSchemaPath();
    return true;
}

bool TDemoGenerator::run()
{
    m_error.clear();
    m_inquiries.clear();
    m_documents = m_attachments = 0;
    if (!checkOptions())
        return false;

    const QDir dir(m_options.dir);
    if (!dir.mkpath(QStringLiteral("schema"))) {
        m_error = U("Не удалось создать папку %1").arg(dir.filePath(QStringLiteral("schema")));
        return false;
    }
    const QString dbPath = databasePath();
    if (QFileInfo::exists(dbPath)) {
        if (!m_options.force) {
            m_error = U("База данных %1 уже есть; --force заменяет её").arg(dbPath);
            return false;
        }
        QFile::remove(dbPath + QStringLiteral("-journal"));
        if (!QFile::remove(dbPath)) {
            m_error = U("Не удалось удалить %1").arg(dbPath);
            return false;
        }
    }

    if (!buildDatabase()) {
        QFile::remove(dbPath);
        QFile::remove(dbPath + QStringLiteral("-journal"));
        return false;
    }
    return writeIni() && writeFolderFiles() && copyTemplates();
}

bool TDemoGenerator::writeFolderFiles()
{
    // The address picker's lists: settlements and districts, Windows-1251, CR LF.
    const QDir dir(m_options.dir);
    const QStringList cities = {U("г. Заречный"), U("г. Ярославль"), U("г. Рыбинск"), U("п. Лесной"),
                                U("с. Никольское"), U("д. Берёзовка")};
    const QStringList raions = {U("Заречный район"), U("Рыбинский район"), U("Некрасовский район")};
    // A folder's own lists and configuration stay as they are.
    for (const auto &[name, lines] : {std::pair{CitiesFileName(), cities}, std::pair{RegionsFileName(), raions}})
        if (!QFileInfo::exists(dir.filePath(name)) && WriteListFile(dir.filePath(name), lines) != TListWriteError::None) {
            m_error = U("Не удалось записать %1").arg(dir.filePath(name));
            return false;
        }

    // Answer letters of the first executed inquiries of the current year and the files
    // attached to inquiries, where the journal keeps them.
    TConnection connection;
    connection.database = databasePath();
    if (!connection.open()) {
        m_error = connection.lastErrorText();
        return false;
    }
    const int year = m_inquiries.isEmpty() ? QDate::currentDate().year() : m_inquiries.lastKey();
    const QDir answers(dir.filePath(U("Ответы")));
    QSqlQuery q(connection.db());
    // The letters are the program's own: each executed inquiry gets a demo template, filled
    // by the journal's answer generation. The positive answer and the refusal speak of a
    // person ("сведения о {ФИО_П}"), so they go to inquiries about a person; the others and
    // thematic inquiries get the template for any result.
    std::map<int, int> templateOfResult;
    q.exec(QStringLiteral("SELECT id, result_id FROM templates ORDER BY id"));
    while (q.next())
        templateOfResult.emplace(q.value(1).toInt(), q.value(0).toInt());
    QList<QPair<int, int>> letters; // inquiry id, template id
    // The first executed inquiries, and the first refusals, so that the demo has both kinds.
    q.exec(QStringLiteral("SELECT i.id, i.result_id, t.based_on FROM inquiries%1 i "
                          "JOIN v_inqtype t ON t.id = i.inquiry_type WHERE i.id IN "
                          "(SELECT id FROM inquiries%1 WHERE result_id > 0 ORDER BY id LIMIT 40) "
                          "OR i.id IN (SELECT id FROM inquiries%1 WHERE result_id = 7 ORDER BY id LIMIT 3) "
                          "ORDER BY i.id")
               .arg(year));
    while (q.next()) {
        const bool aboutPerson = q.value(2).toInt() == 1;
        const auto t = templateOfResult.find(q.value(1).toInt());
        const int templateId =
            aboutPerson && t != templateOfResult.end() ? t->second : templateOfResult[0];
        if (templateId > 0)
            letters.append({q.value(0).toInt(), templateId});
    }
    QSqlQuery set(connection.db());
    set.prepare(QStringLiteral("UPDATE inquiries%1 SET template_id = ? WHERE id = ?").arg(year));
    for (const auto &[inquiry, templateId] : letters) {
        set.addBindValue(templateId);
        set.addBindValue(inquiry);
        set.exec();
    }
    q.finish();
    set.finish();
    connection.close();
    if (!MakeAnswerLetters(dir.absolutePath(), year, letters, &m_error))
        return false;
    if (!connection.open()) {
        m_error = connection.lastErrorText();
        return false;
    }
    q = QSqlQuery(connection.db());
    const QString files = answers.filePath(QStringLiteral("%1/Файлы").arg(year));
    QDir().mkpath(files);
    q.exec(QStringLiteral("SELECT id, filename, description FROM attachments%1 ORDER BY id LIMIT 60").arg(year));
    while (q.next()) {
        QFile f(QDir(files).filePath(q.value(0).toString() + QLatin1Char('_') + q.value(1).toString()));
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = U("Не удалось записать %1").arg(f.fileName());
            return false;
        }
        f.write(q.value(2).toString().toUtf8());
    }
    return true;
}

bool TDemoGenerator::buildDatabase()
{
    // The schema: read once, copied into the folder and run as read.
    QFile source(m_options.schemaPath);
    if (!source.open(QIODevice::ReadOnly)) {
        m_error = U("Не удалось прочитать схему %1: %2").arg(m_options.schemaPath, source.errorString());
        return false;
    }
    const QByteArray schema = source.readAll();
    source.close();
    QSaveFile copy(QDir(m_options.dir).filePath(QStringLiteral("schema/sqlite.sql")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(schema) != schema.size() || !copy.commit()) {
        m_error = U("Не удалось записать %1: %2").arg(copy.fileName(), copy.errorString());
        return false;
    }

    TConnection connection;
    connection.database = databasePath();
    if (!connection.create()) {
        m_error = connection.lastErrorText();
        return false;
    }
    const TScriptResult script = RunSqlScript(connection, QString::fromUtf8(schema));
    if (!script.ok) {
        m_error = U("Схема не выполнена (оператор %1): %2\n%3")
                      .arg(script.failedIndex + 1)
                      .arg(script.error, script.statement);
        return false;
    }

    QSqlDatabase db = connection.db();
    TReference ref;
    // Bulk filling without a rollback journal on disk and without waiting for the disk;
    // the settings are the connection's own and are put back at the end.
    const QString journal = PragmaValue(db, QStringLiteral("journal_mode"));
    const QString synchronous = PragmaValue(db, QStringLiteral("synchronous"));
    if (!ExecAll(db, {QStringLiteral("PRAGMA journal_mode = MEMORY"), QStringLiteral("PRAGMA synchronous = OFF")},
                 &m_error))
        return false;

    if (m_options.autoLogin
        && !ExecAll(db, {QStringLiteral("UPDATE settings SET value = '1' WHERE name = 'auto_login'")}, &m_error))
        return false;
    if (!db.transaction() || !AddPeople(db, ref, &m_error) || !AddTemplates(db, &m_error)
        || !ReadReference(db, ref, &m_error) || !db.commit()) {
        if (m_error.isEmpty())
            m_error = db.lastError().text();
        return false;
    }

    TRandom rng(m_options.seed);
    std::map<QString, int> organisationUse;
    const QDate today = m_options.today;
    for (int year = m_options.year - m_options.years + 1; year <= m_options.year; ++year) {
        TYearContext ctx;
        ctx.year = year;
        ctx.first = QDate(year, 1, 1);
        ctx.last = std::min(QDate(year, 12, 31), today);
        ctx.today = today;
        ctx.current = year == m_options.year;
        ctx.dismissal = QDate(m_options.year - 1, 3, 1);
        TYearFiller filler(rng, ref, ctx, organisationUse);
        QStringList tables = YearTablesSql(year);
        tables << YearIndexesSql(year);
        if (!db.transaction() || !ExecAll(db, tables, &m_error) || !filler.fill(db, m_options.size, &m_error)
            || !db.commit()) {
            if (m_error.isEmpty())
                m_error = db.lastError().text();
            m_error = U("Год %1: %2").arg(year).arg(m_error);
            db.rollback();
            return false;
        }
        m_inquiries[year] = m_options.size;
        m_documents += filler.documents();
        m_attachments += filler.attachments();
    }

    if (!ExecAll(db, InquiriesAllViewSql(connection.tableNames(QStringLiteral("inquiries%"))), &m_error))
        return false;
    // How often each organisation asked, for the registration form's list.
    db.transaction();
    QSqlQuery count(db);
    count.prepare(QStringLiteral("UPDATE organisations SET count = ? WHERE name = ?"));
    for (const auto &[name, uses] : organisationUse) {
        count.bindValue(0, uses);
        count.bindValue(1, name);
        if (!count.exec()) {
            m_error = count.lastError().text();
            db.rollback();
            return false;
        }
    }
    count.finish();
    if (!db.commit()) {
        m_error = db.lastError().text();
        return false;
    }

    return ExecAll(db,
                   {QStringLiteral("PRAGMA journal_mode = %1").arg(journal.isEmpty() ? QStringLiteral("DELETE") : journal),
                    QStringLiteral("PRAGMA synchronous = %1").arg(synchronous.isEmpty() ? QStringLiteral("FULL")
                                                                                        : synchronous)},
                   &m_error);
}

// The report templates beside the program, as a fresh copy of the source tree's.
bool TDemoGenerator::copyTemplates()
{
    const QDir source(DefaultTemplatesDir());
    const QDir target(m_options.dir);
    for (const QString &name : ReportTemplateNames()) {
        const QString to = target.filePath(name);
        QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to)) {
            m_error = U("Не удалось скопировать шаблон %1 в %2").arg(source.filePath(name), to);
            return false;
        }
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther);
    }
    return true;
}

bool TDemoGenerator::writeIni()
{
    const QString path = QDir(m_options.dir).filePath(QStringLiteral("Inquiry.ini"));
    if (QFileInfo::exists(path))
        return true;
    TIniFile ini(path);
    if (!ini.writeString(QStringLiteral("COMMON"), QStringLiteral("LastUser"), U("Администратор"))) {
        m_error = U("Не удалось записать %1").arg(path);
        return false;
    }
    // The address picker's defaults: the archive's own region, district, town and index.
    const QList<QPair<QString, QString>> defaults = {{QStringLiteral("Region"), U("Ярославская область")},
                                                     {QStringLiteral("Raion"), U("Заречный район")},
                                                     {QStringLiteral("City"), U("г. Заречный")},
                                                     {QStringLiteral("Index"), QStringLiteral("152900")}};
    for (const auto &[key, value] : defaults)
        ini.writeString(QStringLiteral("COMMON"), key, value);
    return true;
}

QString TDemoGenerator::summary() const
{
    QStringList years;
    for (auto it = m_inquiries.cbegin(); it != m_inquiries.cend(); ++it)
        years << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return U("%1 — запросов по годам %2; документов %3, вложений %4")
        .arg(QDir::toNativeSeparators(databasePath()), years.join(QStringLiteral(", ")))
        .arg(m_documents)
        .arg(m_attachments);
}

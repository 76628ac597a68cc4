#pragma once
// TDB: the data module. Owns the database connection and every shared dataset, and holds
// all SQL of the journal. Windows bind to its datasets and call its operations.
//
// The class is implemented across several files by concern:
//   tdb.cpp          creation, configuration, session values, automatic login, direct execution
//   tdb_years.cpp    yearly tables and the view over all years
//   tdb_lookups.cpp  lookup lists, login check, user counters
//   tdb_files.cpp    answer paths, attachments, closing and the backup copy
//   tdb_charts.cpp   grouped counts for the charts
//   tdb_export.cpp   the journal written into a workbook
//   tdb_upload.cpp   the status upload to the archive's web page
//   tdb_archive.cpp  the backup archive of the answers and the database

#include "connection.h"
#include "query.h"
#include "rtffiller.h"
#include "session.h"

#include <QDateTime>
#include <QList>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class TIniFile;
class TWorkbook;
class TSheetStream;

// One text report as the report dialog asks for it.
struct TReportRequest {
    enum Kind { General, Topics, ByUsers, Terms, DocumentUse, Yearly, Form1MU };
    int kind = General;  // the dialog's position 0..6
    int type = 0;        // inquiry type id, 0 = all
    int user = 0;        // executor id, 0 = all
    QDate start, end;
    QString topicList;   // "0, 2, 5" or empty
    QString statusList;
    bool statePart = false;
    QList<int> userIds;  // the executors of the report by users
};

// What became of a shown report.
struct TReportResult {
    QString path;  // the saved workbook; empty when none was saved
    bool opened = false;
    QString error; // empty when everything went well
    bool stopped = false; // the user stopped it: nothing was saved
};

// A report template that is missing or cannot be read: nothing is written or opened.
struct TReportTemplateError {
    QString message;
};

// A registration kept while the duplicates of its subject are shown.
struct TRegInq {
    int inquiry_type = 0;
    int source_id = 0;
    QDateTime reg_date;
    int topic_id = 0;
    QString subject;
};

// Named conditions of the journal query: entries "name|condition".
class TFilterList {
public:
    static constexpr QChar Separator = u'|';
    QStringList entries;
    QStringList conditions() const; // the conditions of the entries, in order
    QString conditionText() const;  // conditions joined by " AND "
};

class TDB : public QObject {
    Q_OBJECT
public:
    // Runs DataModuleCreate: reads Inquiry.ini from the current directory, opens the
    // database, the lookup datasets and the current year's tables.
    explicit TDB(QObject *parent = nullptr);
    ~TDB() override;

    // ---- components -----------------------------------------------------------------
    TConnection zServer;
    TQuery zInquiry{zServer};   // the journal of WorkYear, filtered
    TQuery zDoubles{zServer};   // inquiries of one subject over three years
    TQuery zTopics{zServer};
    TQuery zUsers{zServer};     // users that are not hidden
    TQuery zStatus{zServer};
    TQuery zSource{zServer};
    TQuery zResults{zServer};
    TQuery zITypes{zServer};    // inquiry types by id; the current row is the current type
    TQuery zOrgs{zServer};      // organisations of the current status
    TQuery zDocs{zServer};      // documents of the current inquiry
    TQuery zFiles{zServer};     // attachments of the current inquiry
    TQuery zTemplates{zServer};
    TQuery zATpls{zServer};
    // The dataset the journal window shows: zInquiry, or zDoubles while duplicates are shown.
    TQuery *srcInquiry = &zInquiry;

    // ---- state ------------------------------------------------------------------------
    uint16_t WorkYear = 0;
    QString InqTable;
    int TypeFilter = 0;
    uint16_t DefaultTopicId = 0;
    uint8_t LastSourceId = 1;
    TFilterList Filters;
    QString SharedNumberingTypes;
    std::array<QString, 4> LastDocument; // fund_num, fund_name, opis, unit
    uint8_t PostRetries = 0;
    TRegInq PendingReg;

    // The user and password of the automatic login read at start.
    QString AutoLoginUser;
    QString AutoLoginPassword;
    // The text of the error that stopped the set-up after the connection opened (empty
    // when the set-up completed).
    QString SetupError;

    // ---- paths --------------------------------------------------------------------------
    QString iniPath() const;          // AppDir/Inquiry.ini
    QString databaseFile() const { return zServer.database; }
    TIniFile ini() const;

    // ---- creation and direct execution --------------------------------------------------
    void DataModuleCreate();
    void DataModuleDestroy();
    // Executes a statement without a result set; reports success, never throws.
    bool ExecSQL(const QString &sql);

    // ---- years ----------------------------------------------------------------------------
    void OpenYear(uint16_t year);
    void CreateYearTables(uint16_t year);

    // ---- journal: filters, numbering, storing, duplicates (tdb_records.cpp) ----------------
    void SetInquiryType(int typeId);
    void ApplyFilters();
    void SetFilter(const QString &entry);
    QString GetFilterText() const { return Filters.conditionText(); }
    qint64 NextRegNumber(); // of the type zITypes is on
    // The next registration number of an inquiry type's numbering group, whatever row
    // zITypes is on. Only integer numbers count.
    qint64 NextRegNumberOf(int typeId);
    void NewInquiry();
    qint64 NextCopyNumber();
    void CopyInquiry(bool asDouble);
    void DeleteInquiry(qint64 id = 0);
    bool LocateInquiry(const QString &column, const QString &text);
    int FindDoubles(const QString &subject);
    QString FindByOutNumber(const QString &number, const QDate &date);
    void SavePendingReg(const QString &subject);
    // Back from the duplicates list: a new inquiry in the journal with the registration
    // kept by SavePendingReg; its due date counted from the kept registration date, as
    // registering on that day does.
    void ReturnToRegistration();
    // Points the journal source to zInquiry or zDoubles.
    void SetJournalSource(TQuery *source);

    // ---- lookup lists and users -------------------------------------------------------------
    // Kind indexes of LookupList: user, topic, source, status, result, sentby, registar.
    static QString LookupColumnStem(int kind);
    static QString LookupTableStem(int kind);
    static QString LookupCaption(int kind);
    static QStringList SentByNames(); // the eight ways an answer is given out, ids 1..8
    void LookupList(int kind, QStringList &names, QStringList &ids, const QString &condition = {});
    void InquiryTypeList(QStringList &names, QStringList &ids, QStringList &prefixes);
    // Names of a lookup kind by id text, for showing ids as their names.
    QHash<QString, QString> LookupTexts(int kind);
    // A column of the inquiry types by id text (name, prefix, ...), read from zITypes
    // without moving its current row.
    QHash<QString, QString> InquiryTypeTexts(const QString &column) const;
    // The base type of an inquiry type (based_on); 0 for all types or an unknown id.
    int InquiryBaseType(int typeId) const;
    bool CheckLogin(const QString &name, const QString &password);
    struct Counters {
        int newInquiries = 0;
        int onExecution = 0;
    };
    Counters UserCounters();

    // ---- files (tdb_files.cpp) --------------------------------------------------------------
    QString AnswerFilePath(bool questionnaire);
    // The answer folder of every inquiry type by id, unique among the types: the type's name
    // made safe as a folder name; a type whose folder would be that of a type with a
    // smaller id (names differing only in letter case, blanks or dots at the end, or
    // characters a folder name cannot hold) gets "~" and its id appended, as does a name
    // too long for a folder name.
    QHash<qint64, QString> TypeFolders() const;
    // What two type names must not share: the folder made from the name, in one letter case.
    static QString TypeFolderKey(const QString &typeName);
    QString AttachmentPath();
    // Both report whether the file could be copied; a failed attachment leaves no row.
    bool AttachFile(const QString &sourcePath);
    bool SaveAttachmentAs(const QString &targetPath);
    void DeleteAttachment(qint64 id = 0);
    // Closes the journal and the connection; copies the database file into the backup
    // folder when AutoBackupOn is set.
    void CloseDatabase();
    QString BackupFolder() const;

    // ---- events of the datasets ------------------------------------------------------------
    void zInquiryPostStart(TQuery &q);
    void zInquiryBeforePost(TQuery &q);
    TQuery::ErrorAction zInquiryPostError(TQuery &q, const TDbError &error);
    void zInquiryBeforeClose(TQuery &q);
    void zDocsAfterPost(TQuery &q);
    void zDocsNewRecord(TQuery &q);
    // A document row needs its fund number; without it the row is refused by name.
    void zDocsBeforePost(TQuery &q);

    // ---- administration: reference books, users, settings, databases (tdb_admin.cpp) -------
    // Editable datasets of the administration windows on the data module's connection; the
    // caller owns them and opens them when it shows them.
    // Every user, hidden ones too. Before a row is stored an empty name refuses the store
    // silently (the row stays in editing), and the password typed for the row, when
    // typedPassword gives one, is stored hashed (a failed hash refuses the store with an
    // error). No typed password keeps the stored value.
    // The name, position, department and phone must be one line each (a Russian error
    // naming the field refuses the store otherwise), and an access level must be chosen.
    std::unique_ptr<TQuery> NewUsersQuery(std::function<QString()> typedPassword = {});
    // Inquiry types. A new row gets NewTypeDefaults() at once, so what the editor shows
    // before anything is typed is what is stored. Before a row is stored: a name, a base
    // type and a numbering must be given, the term at least one day, both day counts within
    // 0..255, the texts one line each, and the name's answer folder must differ from every
    // other type's (TypeFolderKey); a Russian error names the field otherwise.
    std::unique_ptr<TQuery> NewTypesQuery();
    // The values of a new inquiry type: social-legal base type, 30 days to execute, warned
    // 5 days before, own numbering, no default topic, no prefix or suffix, number not
    // editable (the schema's column defaults).
    static QList<QPair<QString, QVariant>> NewTypeDefaults();
    // Topics and statuses: a name is required and is one line.
    std::unique_ptr<TQuery> NewTopicsQuery();
    std::unique_ptr<TQuery> NewStatusesQuery();
    // Organisations of one status (0: all), largest count first; no rows are added here.
    // Name required; texts one line; the count a whole number of 0 or more.
    std::unique_ptr<TQuery> NewOrganisationsQuery();
    // The statuses of legal entities for the organisations' filter, by name and id.
    void LegalStatusList(QStringList &names, QStringList &ids);
    // Points the organisations dataset at a status (0: all) and reopens it.
    static void SetOrganisationsStatus(TQuery &organisations, int statusId);
    // The settings rows of the settings dialog, stored in one transaction with bound
    // values. Throws TDbError when a statement fails or a row is missing; nothing is
    // stored then. On success the session's three values follow.
    void StoreSettings(const QString &establishment, const QString &directorPos,
                       const QString &directorName, bool autoLogin);
    // Re-reads the lookup datasets the reference books feed, keeping each one's current row
    // (zITypes' row is the current type of numbering).
    void ReloadReferenceBooks();
    // Re-reads zUsers after the users editor closes, keeping its current row.
    void ReloadUsers();

    // Databases. On SQLite the server is the program folder: a database is a
    // <name>.sdb file in AppDir.
    static QString DatabaseFileSuffix() { return QStringLiteral(".sdb"); }
    // The name of a database as the connection setup shows it (the file name without
    // folder and suffix); a typed ".sdb" ending is dropped.
    static QString DatabaseNameOf(const QString &pathOrName);
    // Whether a name can be a database here: not empty, no folder separator, no control
    // character, not "." or "..", no blank at either end (Inquiry.ini would not keep it).
    static bool IsValidDatabaseName(const QString &name);
    // The names of the databases in AppDir, sorted. False when the folder cannot be listed.
    bool ListDatabases(QStringList &names) const;
    // Section SQL's `protocol`: missing or "sqlite-3" a file, "postgresql" a server.
    static QString FileProtocol() { return QStringLiteral("sqlite-3"); }
    static QString ServerProtocol() { return QStringLiteral("postgresql"); }
    static constexpr int DefaultServerPort = 5432;
    struct DatabaseSetup {
        QString hostName, userName, password, name;
        QString protocol;            // empty or FileProtocol(): a file in AppDir
        int port = DefaultServerPort; // the server's port
        bool isServer() const { return protocol == ServerProtocol(); }
    };
    enum class SetupOutcome { Done, BadName, NoServer, NoScript, ScriptFailed, CannotOpen,
                              CannotProtect, IniNotWritten, Refused };
    struct SetupResult {
        SetupOutcome outcome = SetupOutcome::Done;
        bool created = false; // a new database file was made and received the schema
        QString error;        // the message to show (empty when nothing is to be shown)
        static SetupResult failed(SetupOutcome outcome, const QString &error)
        {
            SetupResult r;
            r.outcome = outcome;
            r.error = error;
            return r;
        }
    };
    // The connection setup's «OK»: a new name gets a new file with the schema script (read
    // first; the file this run made is removed again when the script fails), an existing
    // one nothing; then section SQL of Inquiry.ini gets the four keys, the password sealed.
    // Inquiry.ini is written only when everything before succeeded.
    // On a server: the name is 1 to 63 bytes without control characters; a database not
    // among the server's (or one without tables) is made with the server schema script in
    // one transaction (a database this run created is dropped again when the script fails);
    // a refusal of the server is said and nothing is written. `protocol` and `port` are
    // written last.
    SetupResult SetUpDatabase(const DatabaseSetup &setup);
    // The schema script run on a new database (the file's or the server's).
    QString SchemaScriptPath(bool server = false) const;
    // The values the connection setup starts from: the connection's and section SQL's.
    DatabaseSetup CurrentDatabaseSetup() const;
    // The databases of a server the user may connect to (not templates), sorted. False
    // when the server cannot be reached or refuses the login; `error` then holds its text.
    bool ListServerDatabases(const DatabaseSetup &setup, QStringList &names, QString *error = nullptr) const;
    // ---- text reports (tdb_reports*.cpp) -------------------------------------------------------
    // Writers of the report dialog's positions. Each fills `book` (the general, 1-МУ and yearly
    // reports from their templates in AppDir). A missing or broken template raises
    // TReportTemplateError before anything is written; a database error raises TDbError with
    // what was written so far left in the book. The database is only read.
    // type 0 = all types, user 0 = all users; the lists are comma-separated ids, empty = no
    // condition; only whole numbers of them ever reach a statement.
    void ReportGeneral(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                       const QString &topicList, const QString &statusList, bool statePart);
    void ReportForm1MU(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                       const QString &topicList, bool statePart);
    void ReportByUsers(TWorkbook &book, const QList<int> &userIds, int type, const QDate &start, const QDate &end);
    void ReportTerms(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                     const QString &topicList, const QString &statusList);
    void ReportDocumentUse(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                           const QString &topicList, const QString &statusList);
    void ReportTopics(TWorkbook &book, int type, int user, const QDate &start, const QDate &end);
    void ReportYearly(TWorkbook &book, int type, int user, const QDate &start, const QDate &end);
    // The writer of a dialog position (TReportRequest::kind) with the request's arguments.
    void WriteReport(TWorkbook &book, const TReportRequest &request);
    // Writes the report, saves it in TempDir under the report's fixed name and the time and
    // opens it in the spreadsheet program. A report that failed halfway is still saved and
    // opened with what it holds. The result says what happened, in Russian, for the user.
    TReportResult ShowReport(const TReportRequest &request);
    // ---- journal output: charts, export, status upload, backup archive ----------------------
    // (tdb_charts.cpp, tdb_export.cpp, tdb_upload.cpp, tdb_archive.cpp)
    // Counts of inquiries between two days grouped by one property, ascending by count:
    // type 0 = all types; dependOn 0..6 = type, topic, result, executor, applicant status,
    // source, way of delivery; countKind 0 = received (reg_date), 1 = executed
    // (result_date). A read-only query, not opened, owned by the caller.
    std::unique_ptr<TQuery> ChartCounts(int type, int dependOn, int countKind, const QDate &start,
                                        const QDate &end);
    // The journal's shown rows written into a new workbook (a file in TempDir) opened in the
    // spreadsheet program; returns its path (empty when it could not be saved). When filling
    // fails, what was filled is opened and the error is raised afterwards.
    QString ExportJournal();
    // Writes the journal's workbook into `path` as a stream: the columns fitted to the shown
    // rows, the headers in row 2, the rows from row 3. False with sheet.errorString() when
    // the file cannot be created; the caller finishes the sheet (or abandons it).
    bool WriteJournalSheet(TSheetStream &sheet, const QString &path);
    // The status upload: the body of the request for the given day (an empty text when no
    // inquiry of the two years was registered in the last 185 days) and its row count.
    QByteArray StatusUploadBody(const QDate &today, int *rows = nullptr);
    // Posts the status of recent inquiries to StatusUrl and reports the outcome in a box.
    void UploadStatus();
    // The day the upload counts back from; the local date unless a test sets another.
    std::function<QDate()> CurrentDate = [] { return QDate::currentDate(); };
    // How long the upload waits for the web page (a silent server must not hold the journal).
    int UploadTimeoutMs = 60000;
    // The backup archive of the answers folder and a snapshot of the database file.
    struct TArchiveResult {
        enum Outcome { NotStarted, Saved, SavedIncomplete, Failed, Stopped };
        Outcome outcome = NotStarted;
        QString output; // what the archiver or the snapshot said
    };
    TArchiveResult ArchiveData(const QString &archivePath);
    // Whether section SQL names a database server (whose copies its administrator makes:
    // no copy at close, and the archive gets a dump instead of a file snapshot).
    bool IsServerDatabase() const;
    // The server database dumped by pg_dump (custom format) into `target`, through the shell
    // seam; the password goes in a private pass file. Returns an error text, empty on
    // success (a missing or too old pg_dump is said).
    QString DumpServerDatabase(const QString &target);
    // The dump's file name in the archive: the database's name with ".dump".
    QString ServerDumpFileName() const;

    // Upper bound of renumbering retries for one store: a taken number moves on by one
    // each time, so this many only happen when something else is wrong.
    static constexpr int MaxRenumberRetries = 1000;

    // ---- reliability: start-up problems, busy waits, yearly tables, numbering, backup ------
    // (tdb.cpp, tdb_years.cpp, tdb_records.cpp, tdb_backup.cpp)
    // What stopped the set-up at start; SetupError holds the engine's own text.
    enum class OpenProblem {
        None,
        Missing,      // no database file: the connection setup makes one
        Empty,        // a file without any table: no database yet, as Missing
        CannotOpen,   // the file exists but cannot be opened (rights, a folder of that name)
        Busy,         // another workstation held the database longer than the busy timeout
        Damaged,      // a damaged file, or a file that is not a database
        NotOurs,      // a database without the journal's tables
        ReadOnlyYear, // read-only, and the current year's tables cannot be created
        BadName,      // SQL/database names no file of the program folder (SetupError: the name)
        BadProtocol,  // SQL/protocol names no engine the program knows (SetupError: the value)
        Moved,        // the file was moved to a database server (SetupError: where to)
        Other
    };
    OpenProblem StartupProblem = OpenProblem::None;
    // The settings row `moved_to` of a file database moved to a server (where it went).
    QString MovedTo;
    // How long every statement waits for another workstation's lock (SQL/BusyTimeout of
    // Inquiry.ini, in milliseconds).
    static constexpr int DefaultBusyTimeoutMs = 5000;
    static constexpr int MinBusyTimeoutMs = 100;
    static constexpr int MaxBusyTimeoutMs = 120000;
    int BusyTimeoutMs = DefaultBusyTimeoutMs;
    // Whether a year has its three tables, its numbering index and its place in the view
    // over all years.
    bool YearComplete(uint16_t year);
    // Completes every year whose journal table exists while other parts are missing;
    // returns how many were completed.
    int CompleteYears();
    // Writes the user who just logged in into Inquiry.ini (COMMON username and LastUser);
    // a name that cannot stay one line of the file is written cleaned.
    bool RememberLogin(const QString &name);
    // Copies the open database into a folder as one consistent snapshot, checked before
    // it replaces the earlier copy. Returns false with the reason in LastBackupError.
    bool MakeBackup(const QString &folder);
    QString LastBackupError;

    // ---- answer and questionnaire templates (tdb_templates.cpp) ----------------------------
    // Cache files tpl_cache/N.rtf (answers) and tpl_cache/a_N.rtf (questionnaires) of the
    // current row of zTemplates / zATpls; a new row is stored first. A cache file is
    // rewritten whenever its bytes differ from the database's, except the one being edited.
    QString TemplateCacheFile();
    QString QuestionnaireCacheFile();
    // The cache file of a template by id, read from the database (empty when it is gone).
    QString TemplateCacheFileById(qint64 id, bool questionnaire = false);
    // A new, not yet stored row from an RTF file; false (with a message, no row) when the
    // file cannot be read or is not RTF.
    bool ImportTemplate(const QString &path);
    bool ImportQuestionnaire(const QString &path);
    void CopyTemplate();      // "Копия " + name, stored at once
    void CopyQuestionnaire(); // "Копия " + name, left pending
    // The file's bytes into the template with that id (located; gone: nothing loaded).
    bool LoadTemplateContent(const QString &path, qint64 id);
    bool LoadQuestionnaireContent(const QString &path, qint64 id);
    void DeleteTemplate(qint64 id = 0);      // and its cache file
    void DeleteQuestionnaire(qint64 id = 0); // its cache file stays
    void PostTemplates();
    void PostQuestionnaires();
    // 1: the file is missing; 2: the word processor holds it (its lock file lies beside
    // it); 0: it can be read back.
    static int FileReleased(const QString &path);
    // The answer list with all templates (editor) or with the card's filter, closed.
    void SetTemplateListForEditor(bool editor);
    // The card's template list for a topic and a result (0 and the given ones).
    void OpenCardTemplates(int topicId, int resultId);
    static QString CopyPrefix();
    QString TemplateCacheFolder() const;
    // The cache file the template editor is watching; never rewritten from the database.
    QString WatchedCacheFile;

    // ---- answer letters and questionnaires (tdb_answers.cpp) ------------------------------
    TRtfFiller ekrAnswer; // the one filler; every fill starts by clearing its variables
    // Fills the answer template (templateId; 0: the inquiry's template_id) into the
    // inquiry's answer file, replacing it only when complete. Returns the path; empty (after
    // a message) on failure.
    QString MakeAnswer(qint64 templateId = 0);
    // Fills the questionnaire template of the inquiry's topic with the texts the card shows
    // (by variable name; missing ones are read from the row). Returns the written file;
    // empty when there is no template (after the information box) or the fill failed.
    QString MakeQuestionnaire(const QHash<QString, QString> &shownTexts);
    // A prepared file becomes the inquiry's answer: copied over the answer file, template_id
    // set to 0, opened. False (after a message) when the copy fails; the old answer stays.
    bool ImportAnswerFile(const QString &path);
    // Defines the answer letter's variables from the current inquiry row.
    void DefineAnswerVariables(const QString &outputPath);
    // Defines the questionnaire's variables.
    void DefineQuestionnaireVariables(const QHash<QString, QString> &shownTexts);
    static QStringList AnswerVariableNames();
    static QStringList QuestionnaireVariableNames();
    // Whether the status with that id is an organisation's (legal).
    bool StatusIsLegal(qint64 statusId);
    // The rows of the inquiry's documents, in the list's order.
    QString DocumentsText();

    // ---- the inquiry card and the journal's commands on one inquiry (tdb_card.cpp) ------------
    // The organisation list (zOrgs, the current status's organisations) narrowed to the names
    // that begin with the prefix, ignoring letter case; every character of the prefix stands
    // for itself. An empty prefix lifts the narrowing.
    void NarrowOrganisations(const QString &prefix);
    // Moves zOrgs to the organisation of exactly this name (letter case counts) among all of
    // the current status's organisations; the narrowing is lifted. False when none.
    bool LocateOrganisation(const QString &name);
    // Stores a new organisation of the current status at once and makes it current.
    void AddOrganisation(const QString &name);
    // One more inquiry of the current organisation: its count goes up by one and it takes the
    // address, contact and organisation code given.
    void CountOrganisation(const QString &address, const QString &contact, const QString &divisionCode);
    // The id of the inquiry FindByOutNumber finds (0 when none).
    qint64 OutNumberInquiryId(const QString &number, const QDate &date);
    // The documents and attached files of the shown inquiry: zDocs and zFiles for the journal's
    // row; for a row of the duplicates list zCardDocs and zCardFiles, read-only and read from
    // the year of the row's registration date.
    TQuery zCardDocs{zServer};
    TQuery zCardFiles{zServer};
    TQuery *CardDocs();
    TQuery *CardFiles();
    void OpenCardDetails();
    void CloseCardDetails();
    // Where the current row of the card's attached-files list is stored, and a copy of it.
    QString CardAttachmentPath();
    bool SaveCardAttachmentAs(const QString &targetPath);
    // The answer file of a visible row of a dataset (as AnswerFilePath for its current row).
    QString AnswerFilePathOf(const TQuery &q, int row, bool questionnaire);
    // Where an attachment of a year is stored.
    QString AttachmentPathOf(int year, const QVariant &id, const QString &fileName) const;
    struct TAttachmentFile {
        QString path;     // where it is stored
        QString fileName; // its original name
    };
    // The attachments of an inquiry of a year, in the order they were attached.
    QList<TAttachmentFile> AttachmentsOf(qint64 inquiryId, int year);
    // Copies the answers of visible rows of the journal source into a folder, each followed
    // by its attachments as <answer name>_p1.<ext>, _p2, ... A name already written in this
    // run gets " (2)", " (3)" before its extension; older files in the folder are replaced.
    // onlyExisting: rows without an answer file are skipped silently; otherwise a missing
    // answer is a failure. Returns the names of the files that could not be copied.
    QStringList CopyAnswers(const QList<int> &rows, const QString &folder, bool onlyExisting);

signals:
    // The journal source was pointed to another dataset (zInquiry or zDoubles).
    void journalSourceChanged();

private:
    bool WriteTemplateCache(const QString &path, const QByteArray &data);
    // The connection setup's two halves (tdb_admin.cpp, tdb_serversetup.cpp) and the
    // section SQL both write, the password already sealed.
    SetupResult SetUpFileDatabase(const DatabaseSetup &setup, const QString &name, const QString &sealed);
    SetupResult SetUpServerDatabase(const DatabaseSetup &setup, const QString &name, const QString &sealed);
    bool WriteSqlSection(const DatabaseSetup &setup, const QString &name, const QString &sealed);
    void zServerAfterConnect(TConnection &connection);
    int m_renumberRetries = 0;
    // The conditions the journal's rows were read under, and the WHERE line they made: new
    // conditions that only add to them select among those rows (ApplyFilters).
    QStringList m_journalConditions;
    QString m_journalWhere = QStringLiteral(" ");
    // The conditions of the widest read the journal holds, with its text: conditions that
    // add to them select among its rows, whatever the text shown now (a tab to another tab).
    QStringList m_heldConditions;
    QStringList m_heldSql;
    void setUpDatasets();
    void readSettings();
    void autoLogin();
    void buildDoublesQuery();
    void redefineInquiriesAll();
    bool hasAnyTable();
    bool typeFlag(int typeId, const QString &column) const;
    qint64 scalar(const QString &sql); // first column of the first row as an integer, 0 when none
};

// A date in the one form SQL text uses: 'yyyy-mm-dd' in single quotes (a string literal on
// every engine; double quotes name a column).
QString SqlDate(const QDate &date);

// The message for a field that must be one line but holds a line break or another
// control character.
QString OneLineFieldMessage(const QString &caption);

// A new file name for a workbook in TempDir: the stem with the time, numbered when taken.
QString NewTempWorkbookPath(const QString &stem);
// TempDir when it names an existing folder, else the system's temporary folder.
QString TempFolder();
// Saves a workbook under such a name and opens it in the spreadsheet program; errors are
// shown. Returns the path, empty when it could not be saved.
QString ShowWorkbook(TWorkbook &workbook, const QString &stem);

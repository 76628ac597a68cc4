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
#include "session.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class TIniFile;
class TWorkbook;

// A registration kept while the duplicates of its subject are shown.
struct TRegInq {
    uint8_t inquiry_type = 0;
    uint8_t source_id = 0;
    QDateTime reg_date;
    uint8_t topic_id = 0;
    QString subject;
};

// Named conditions of the journal query: entries "name|condition".
class TFilterList {
public:
    static constexpr QChar Separator = u'|';
    QStringList entries;
    QString conditionText() const; // conditions joined by " AND "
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
    int NextRegNumber();
    void NewInquiry();
    int NextCopyNumber();
    void CopyInquiry(bool asDouble);
    void DeleteInquiry(qint64 id = 0);
    bool LocateInquiry(const QString &column, const QString &text);
    int FindDoubles(const QString &subject);
    QString FindByOutNumber(const QString &number, const QDate &date);
    void SavePendingReg(const QString &subject);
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
    QString AttachmentPath();
    void AttachFile(const QString &sourcePath);
    void SaveAttachmentAs(const QString &targetPath);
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
    // Writes the headers and the shown rows (from row 3) into a workbook.
    void FillJournalWorkbook(TWorkbook &workbook);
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
        enum Outcome { NotStarted, Saved, SavedIncomplete, Failed };
        Outcome outcome = NotStarted;
        QString output; // what the archiver or the snapshot said
    };
    TArchiveResult ArchiveData(const QString &archivePath);

    // Upper bound of renumbering retries for one store: a taken number moves on by one
    // each time, so this many only happen when something else is wrong.
    static constexpr int MaxRenumberRetries = 1000;
    // Pause between retries of a store while another workstation holds the database.
    static constexpr int BusyRetryDelayMs = 50;

signals:
    // The journal source was pointed to another dataset (zInquiry or zDoubles).
    void journalSourceChanged();

private:
    void zServerAfterConnect(TConnection &connection);
    bool currentTypeNumberEditable() const;
    int m_renumberRetries = 0;
    void setUpDatasets();
    void readSettings();
    void autoLogin();
    void buildDoublesQuery();
    void redefineInquiriesAll();
    qint64 scalar(const QString &sql); // first column of the first row as an integer, 0 when none
};

// A date in the one form SQL text uses: "yyyy-mm-dd" in double quotes.
QString SqlDate(const QDate &date);

// A new file name for a workbook in TempDir: the stem with the time, numbered when taken.
QString NewTempWorkbookPath(const QString &stem);
// Saves a workbook under such a name and opens it in the spreadsheet program; errors are
// shown. Returns the path, empty when it could not be saved.
QString ShowWorkbook(TWorkbook &workbook, const QString &stem);

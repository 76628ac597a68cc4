#pragma once
// TDB: the data module. Owns the database connection and every shared dataset, and holds
// all SQL of the journal. Windows bind to its datasets and call its operations.
//
// The class is implemented across several files by concern:
//   tdb.cpp          creation, configuration, session values, automatic login, direct execution
//   tdb_years.cpp    yearly tables and the view over all years
//   tdb_lookups.cpp  lookup lists, login check, user counters
//   tdb_files.cpp    answer paths, attachments, closing and the backup copy

#include "connection.h"
#include "query.h"
#include "session.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <array>
#include <memory>

class TIniFile;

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
    qint64 NextRegNumber();
    void NewInquiry();
    qint64 NextCopyNumber();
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
        Other
    };
    OpenProblem StartupProblem = OpenProblem::None;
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
    // The next registration number of an inquiry type's numbering group, whatever row
    // zITypes is on. Only integer numbers count.
    qint64 NextRegNumberOf(int typeId);
    // Writes the user who just logged in into Inquiry.ini (COMMON username and LastUser);
    // a name that cannot stay one line of the file is written cleaned.
    bool RememberLogin(const QString &name);
    // Copies the open database into a folder as one consistent snapshot, checked before
    // it replaces the earlier copy. Returns false with the reason in LastBackupError.
    bool MakeBackup(const QString &folder);
    QString LastBackupError;

signals:
    // The journal source was pointed to another dataset (zInquiry or zDoubles).
    void journalSourceChanged();

private:
    void zServerAfterConnect(TConnection &connection);
    int m_renumberRetries = 0;
    void setUpDatasets();
    void readSettings();
    void autoLogin();
    void buildDoublesQuery();
    void redefineInquiriesAll();
    bool hasAnyTable();
    bool typeFlag(int typeId, const QString &column) const;
    qint64 scalar(const QString &sql); // first column of the first row as an integer, 0 when none
};

// A date in the one form SQL text uses: "yyyy-mm-dd" in double quotes.
QString SqlDate(const QDate &date);

#pragma once
// TDemoGenerator: builds a program folder with a demo journal database. The content
// depends only on the seed, the size, the year and "today", so that two runs with the same
// options make the same rows.

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

struct TDemoOptions {
    QString dir;        // the program folder; created when missing
    QString schemaPath; // the schema script to copy and run; empty: DefaultSchemaPath()
    quint64 seed = 1;
    int size = 3000;    // inquiries of each year
    int years = 3;      // how many years up to `year` get tables and inquiries
    int year = 0;       // the journal's current year; 0: the year of today
    QDate today;        // invalid: the local date
    bool force = false; // replace an existing database
    bool autoLogin = false; // the journal logs the administrator in without asking
};

// The schema of the source tree this program was built from.
QString DefaultSchemaPath();
// The report templates (report.xlsx, report_s.xlsx, report_y.xlsx) of that source tree.
QString DefaultTemplatesDir();
QStringList ReportTemplateNames();

class TDemoGenerator {
public:
    static constexpr int kMaxSize = 100000;
    static constexpr int kMaxYears = 50;

    explicit TDemoGenerator(TDemoOptions options);

    // Builds the folder: schema copy, database, configuration file. On failure the
    // partly written database is removed and errorText() tells why.
    bool run();

    QString errorText() const { return m_error; }
    QString databasePath() const;
    // Inquiries written per year, after a successful run.
    const QMap<int, int> &inquiriesPerYear() const { return m_inquiries; }
    int documentsWritten() const { return m_documents; }
    int attachmentsWritten() const { return m_attachments; }
    // One line for the console: the database and the rows of every year.
    QString summary() const;

private:
    bool checkOptions();
    bool buildDatabase();
    bool writeIni();
    // The address picker's list files and defaults, answer letters and attached files.
    bool writeFolderFiles();
    bool copyTemplates();

    TDemoOptions m_options;
    QString m_error;
    QMap<int, int> m_inquiries;
    int m_documents = 0;
    int m_attachments = 0;
};

#pragma once
// The error raised by the database layer: a Russian text for the user, the engine's own
// text as its detail, the engine's result code, and the statement (never shown).

#include <QString>
#include <stdexcept>

class QSqlError;

class TDbError : public std::runtime_error {
public:
    // extendedCode is SQLite's extended result code (2067 for a unique constraint);
    // 0 when the error did not come from the engine.
    explicit TDbError(const QString &message, int extendedCode = 0);
    // An error of the engine: the text shown is chosen by the result code, the engine's
    // text becomes the detail and the statement is kept apart from both.
    static TDbError fromEngine(int extendedCode, const QString &engineText, const QString &statement = {});
    static TDbError fromSql(const QSqlError &error, const QString &statement = {});

    // What a user is shown: the Russian summary and, below it, the engine's detail.
    QString message() const;
    QString summary() const { return m_message; }
    QString detail() const { return m_detail; }
    QString statement() const { return m_statement; }
    int extendedCode() const { return m_code; }
    // The primary result code: 5 busy, 6 locked, 19 constraint, ...
    int primaryCode() const { return m_code & 0xFF; }
    bool isBusy() const { return primaryCode() == 5 || primaryCode() == 6; }
    bool isConstraint() const { return primaryCode() == 19; }
    bool isReadOnly() const { return primaryCode() == 8; }
    // The file is damaged or is not a database at all.
    bool isDamaged() const { return primaryCode() == 11 || primaryCode() == 26; }

protected:
    // The summary of a database server's error (its kinds: pgerror.h); the detail is then
    // shown as the server's message.
    void setServerSummary(const QString &summary)
    {
        m_message = summary;
        m_fromServer = true;
    }

private:
    QString m_message;
    QString m_detail;
    QString m_statement;
    int m_code = 0;
    bool m_fromServer = false;
};

// The Russian text shown for a result code of the engine.
QString EngineErrorSummary(int extendedCode);

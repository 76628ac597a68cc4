#pragma once
// The error raised by the database layer: the engine's text and result code.

#include <QString>
#include <stdexcept>

class QSqlError;

class TDbError : public std::runtime_error {
public:
    // extendedCode is SQLite's extended result code (2067 for a unique constraint);
    // 0 when the error did not come from the engine.
    explicit TDbError(const QString &message, int extendedCode = 0);
    static TDbError fromSql(const QSqlError &error, const QString &context = {});

    QString message() const { return m_message; }
    int extendedCode() const { return m_code; }
    // The primary result code: 5 busy, 6 locked, 19 constraint, ...
    int primaryCode() const { return m_code & 0xFF; }
    bool isBusy() const { return primaryCode() == 5 || primaryCode() == 6; }
    bool isConstraint() const { return primaryCode() == 19; }

private:
    QString m_message;
    int m_code = 0;
};

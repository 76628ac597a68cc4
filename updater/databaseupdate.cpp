/*
 * Reads an SQL update script from disk, splits it into statements, keeps a SHA-256 checksum of its
 * raw bytes, and records how a run ended: the error text, the failing statement and the backup
 * path. Progress goes out through the progress callback, which is throttled inside statements, and
 * its answer can cancel the run. Once cancelled, every later report call returns false until
 * resetOutcome clears the flag.
 */
#include "databaseupdate.h"

#include "updaterun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Keeps at most count lines and marks a cut with an extra "…" line. For example, five lines with
// count 3 give the first three lines, then "…".
QString FirstLines(const QString &text, int count)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > count) {
        lines = lines.mid(0, count);
        lines << QStringLiteral("…");
    }
    return lines.join(QLatin1Char('\n'));
}

// Returns false from the first refusal onward, because m_cancelled stays set. With no callback
// installed, it returns true without reading the clock.
bool TDatabaseUpdate::report(const QString &phase, qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    if (!progress)
        return true;
    // done < 0: a call from inside a statement, passed on at most ten times a second.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A call with done < 0 within 100 ms of the last passed-on call is dropped. Calls with done ≥
    // 0 always reach the callback.
    if (done < 0 && now - m_lastReport < 100)
        return true;
    m_lastReport = now;
    if (!progress(phase, done, total))
        m_cancelled = true;
    return !m_cancelled;
}

bool TDatabaseUpdate::loadScript(const QString &path, bool removeWhenApplied)
{
    m_error.clear();
    m_statements.clear();
    m_scriptPath = path;
    m_removeScript = removeWhenApplied;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось прочитать файл обновления %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The hash is taken from the bytes as read, before decoding, so a change in encoding changes
    // the checksum even when the text is the same.
    m_checksum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    m_statements = splitScript(DecodeScriptText(bytes));
    if (m_statements.isEmpty()) {
        m_error = QStringLiteral("Файл обновления %1 не содержит ни одного оператора SQL.")
                      .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void TDatabaseUpdate::failUnchanged(const QString &text)
{
    m_error = text + QStringLiteral("\n\nБаза данных не изменена.");
}

void TDatabaseUpdate::noteFailedStatement(int index, const TScriptStatement &s, int code)
{
    // Stored one-based, so the first statement is reported as 1. The other fields copy the
    // statement's line and text and the error code.
    m_failedIndex = index + 1;
    m_failedLine = s.line;
    m_failedCode = code;
    m_failedText = s.text;
}

QString TDatabaseUpdate::scriptName() const { return QFileInfo(m_scriptPath).fileName(); }

void TDatabaseUpdate::resetOutcome()
{
    m_error.clear();
    m_failedIndex = m_failedLine = m_failedCode = 0;
    m_failedText.clear();
    m_cancelled = m_changed = false;
    m_backupPath.clear();
}

bool TDatabaseUpdate::refuseAppliedBefore()
{
    QString appliedName;
    const QString when = appliedBefore(&appliedName);
    // An empty answer means no earlier application was found, and the update may go on.
    if (when.isEmpty())
        return false;
    failUnchanged(QStringLiteral("Файл обновления %1 уже был применён к этой базе данных %2 (файл %3). "
                                 "Повторно он не применяется.")
                      .arg(scriptName(), when, appliedName));
    return true;
}

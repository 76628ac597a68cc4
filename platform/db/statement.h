#pragma once
// TStatement: one statement stepped through the connection's engine (engine.h), and the one
// text encoding of the database layer.
//
// Every text goes into the database as UTF-8 bytes made by EncodeDbText and comes back
// through DecodeDbText, so any QString (a lone UTF-16 surrogate or a leading U+FEFF
// included) is read back exactly as it was written.

#include "dberror.h"

#include <QString>
#include <QVariant>

#include <memory>

class TConnection;
class TEngineStatement;

// Lossless UTF-8 form of a text: a lone surrogate becomes its own three-byte sequence
// instead of a replacement character; everything else is plain UTF-8.
QByteArray EncodeDbText(const QString &text);
QString DecodeDbText(const char *bytes, qsizetype size);
// Whether a stored text decodes as plain UTF-8 (no leading byte order mark and no encoded
// surrogate): only such texts may go through an ordinary UTF-8 decoder.
bool IsPlainDbText(const char *bytes, qsizetype size);

class TStatement {
public:
    // Prepares the statement on the connection; throws TDbError when it cannot.
    TStatement(const TConnection &connection, const QString &sql);
    ~TStatement();
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Binds the next "?" in order.
    TStatement &bind(const QVariant &value);
    // Steps once: true when a row is there; throws TDbError on failure.
    bool next();
    // Runs to the end (statements without rows).
    void exec();
    QVariant value(int column) const;
    int columnCount() const;
    QString columnName(int column) const;
    qint64 lastInsertId() const;
    // Rows the last INSERT, UPDATE or DELETE of the connection changed.
    qint64 changes() const;

private:
    std::unique_ptr<TEngineStatement> m_stmt;
    int m_position = 0;
    bool m_done = false;
};

#include "connection.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {
QAtomicInt g_counter;
}

TConnection::TConnection()
    : m_name(QStringLiteral("veltika-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

TConnection::~TConnection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

bool TConnection::open() { return openFile(false); }
bool TConnection::create() { return openFile(true); }

bool TConnection::openFile(bool mayCreate)
{
    close();
    m_lastError.clear();
    if (database.isEmpty()) {
        m_lastError = QStringLiteral("Не указан файл базы данных");
        return false;
    }
    if (!mayCreate && !QFileInfo(database).isFile()) {
        m_lastError = QStringLiteral("Файл базы данных не найден: %1").arg(database);
        return false;
    }
    QSqlDatabase d = db();
    d.setDatabaseName(database);
    if (!d.open()) {
        m_lastError = d.lastError().text();
        return false;
    }
    if (m_busyTimeoutMs > 0)
        setBusyTimeout(m_busyTimeoutMs);
    if (onEveryConnect)
        onEveryConnect(*this);
    if (afterConnect)
        afterConnect(*this);
    return true;
}

void TConnection::close()
{
    m_transactionDepth = 0;
    QSqlDatabase d = db();
    if (d.isOpen())
        d.close();
}

bool TConnection::isOpen() const { return db().isOpen(); }

void *TConnection::sqliteHandle() const
{
    const QSqlDatabase d = db();
    if (!d.isOpen())
        return nullptr;
    const QVariant handle = d.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool TConnection::inTransaction() const
{
    auto *h = static_cast<sqlite3 *>(sqliteHandle());
    return h && sqlite3_get_autocommit(h) == 0;
}

bool TConnection::execDirect(const QString &sql)
{
    if (!isOpen())
        return false;
    QSqlQuery q(db());
    return q.exec(sql);
}

QStringList TConnection::tableNames(const QString &pattern) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                             "AND name LIKE ? ORDER BY name"));
    q.addBindValue(pattern);
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool TConnection::hasTable(const QString &name) const
{
    for (const QString &n : tableNames(name))
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {
qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

void TConnection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (auto *h = static_cast<sqlite3 *>(sqliteHandle()))
        sqlite3_busy_handler(h, ms > 0 ? &TConnection::busyHandler : nullptr, this);
}

int TConnection::busyHandler(void *self, int count)
{
    auto *c = static_cast<TConnection *>(self);
    if (count == 0)
        c->m_busySince = MonotonicMs();
    if (MonotonicMs() - c->m_busySince >= c->m_busyTimeoutMs)
        return 0; // waited the whole timeout: the statement reports the database busy
    QThread::usleep(count < 20 ? 500 : 2000);
    return 1;
}

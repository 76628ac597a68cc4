// The status upload: registration and result data of recent inquiries posted to the
// archive's web page.

#include "dialogs.h"
#include "progress.h"
#include "reportsql.h"
#include "tdb.h"

#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {
// How far back the upload reaches.
constexpr int kUploadDays = 185;

// A stored date as the SQL date literal; a missing or unreadable one is the zero date.
QByteArray DateLiteral(const QVariant &stored)
{
    QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate(1899, 12, 30);
    return '"' + date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '"';
}

// A valid day as DateLiteral writes it, without going through a text: "yyyy-mm-dd" quoted.
QByteArray DayLiteral(qint64 julianDay)
{
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    char text[13] = {'"', char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                     char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                     char('0' + d / 10), char('0' + d % 10), '"', 0};
    return QByteArray(text, 12);
}

QByteArray Number(const QVariant &stored) { return QByteArray::number(stored.toLongLong()); }

// The reply's text in the charset its Content-Type declares (UTF-8 when none or unknown).
QString ReplyText(QNetworkReply *reply, const QByteArray &body)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QRegularExpressionMatch m = charsetRe.match(type);
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid()) {
            const QString text = decoder(body);
            if (!decoder.hasError())
                return text;
        }
    }
    return QString::fromUtf8(body);
}

// The cause of a failed upload in the user's words.
QString FailureCause(QNetworkReply *reply, bool timedOut, int timeoutMs)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("сервер ответил ошибкой %1 %2").arg(status).arg(reason).trimmed();
    }
    if (timedOut)
        return QStringLiteral("сервер не ответил за %1 с").arg((timeoutMs + 999) / 1000);
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("сервер отказал в соединении");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("сервер не найден");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("сервер закрыл соединение");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("сервер не ответил за %1 с").arg((timeoutMs + 999) / 1000);
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("адрес не является адресом веб-страницы");
    default: return reply->errorString();
    }
}

// Keeps a busy cursor over the windows while the upload waits.
class TBusyCursor {
public:
    TBusyCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~TBusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    bool m_set = false;
};
} // namespace

QByteArray TDB::StatusUploadBody(const QDate &today, int *rows)
{
    const QDate limit = today.addDays(-kUploadDays);
    const int year = today.year();
    const QString select = QStringLiteral(
        "SELECT id, reg_id, reg_date, result_id, result_date, inquiry_type, count FROM inquiries");
    // A year without its table (the first year of a journal has no previous one) has no rows.
    QStringList parts;
    for (int y : {year, year - 1}) {
        if (zServer.hasTable(QStringLiteral("inquiries%1").arg(y)))
            parts << select + QString::number(y) + QStringLiteral(" WHERE reg_date > ") + SqlDate(limit);
    }
    if (rows)
        *rows = 0;
    if (parts.isEmpty())
        return {};
    // The rows are written into the body as they are stepped: nothing is kept of them.
    TSqlReader q(zServer, parts.join(QStringLiteral(" UNION ")));
    const auto date = [&q](int column) {
        qint64 day = 0;
        return q.day(column, &day) ? DayLiteral(day) : DateLiteral(q.value(column));
    };

    // Only numbers and date literals go into the body: no stored text reaches the page.
    QByteArray body;
    int count = 0;
    while (q.next()) {
        const bool first = count++ == 0;
        body += first ? "(" : ", (";
        body += Number(q.value(1));
        body += ',';
        body += date(2);
        body += ',';
        body += Number(q.value(3));
        body += first ? ", " : ",";
        body += date(4);
        body += ',';
        body += Number(q.value(5));
        body += ',';
        body += Number(q.value(6));
        body += ')';
    }
    if (rows)
        *rows = count;
    return body;
}

void TDB::UploadStatus()
{
    // Progress is shown while the body is made and while the page answers (up to the
    // upload's time limit); «Отмена» gives up: nothing here was changed, and the page may or
    // may not have taken what was sent. Messages come after the progress has closed.
    const QString step = QStringLiteral("Обновление статуса на сайте");
    int rows = 0;
    QByteArray body;
    try {
        const TProgressScope progress(ProductName(), step);
        body = StatusUploadBody(CurrentDate(), &rows);
    } catch (const TStopped &) {
        return;
    }
    if (rows == 0) {
        ShowInfo(ProductName(), QStringLiteral("Нет запросов за последние 185 дней, на сайт ничего не отправлено"));
        return;
    }

    const QString address = Session().StatusUrl;
    const auto failed = [&address](const QString &cause) {
        ShowErrorDetail(ProductName(), QStringLiteral("Не удалось обновить статус на сайте %1.").arg(address), cause);
    };
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) {
        failed(QStringLiteral("адрес задан неверно"));
        return;
    }

    QNetworkAccessManager http;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(UploadTimeoutMs);
    QNetworkReply *reply = http.post(request, body);

    // Wait for the reply: windows repaint, but nothing can be clicked or typed meanwhile.
    bool timedOut = false;
    bool stopped = false;
    {
        const TProgressScope progress(ProductName(), step);
        const TBusyCursor busy;
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The progress lets its own «Отмена» through at its advances.
        QTimer tick;
        tick.setInterval(50);
        connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!stopped && !ProgressAdvance()) {
                stopped = true;
                reply->abort(); // finished follows
            }
        });
        tick.start();
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        timedOut = !stopped && reply->error() == QNetworkReply::OperationCanceledError;
    }
    if (stopped) {
        reply->deleteLater();
        return;
    }
    const QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status < 400;
    const QString cause = ok ? QString() : FailureCause(reply, timedOut, UploadTimeoutMs);
    const QString text = ReplyText(reply, answer);
    reply->deleteLater();

    if (!ok) {
        failed(cause);
        return;
    }
    if (text.trimmed() == QStringLiteral("1"))
        ShowInfo(ProductName(), QStringLiteral("Обновление успешно завершено"));
    else // the page's reply as it is, apart from the Russian headline
        Dialogs().messageWithDetail(TDialogs::Icon::Warning, ProductName(),
                                    QStringLiteral("Сайт не подтвердил обновление статуса. Его ответ:"), text);
}

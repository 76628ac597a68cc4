#pragma once
// The inquiry card over a small database dated Wednesday 18 March 2026: the real schema
// (types 1 and 3 lay out a person, 2 a subject; status 1 is a citizen, 2 an organisation),
// two more users, scripted dialogs and a recording shell.

#include "addressform.h"
#include "fixture.h"
#include "inquiryform.h"
#include "recordingshell.h"
#include "regionlists.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>

struct TCardFixture {
    TAppFolder app{QDate(2026, 3, 18)};
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    std::unique_ptr<TDB> db;
    std::unique_ptr<TAddressForm> address;
    std::unique_ptr<TInquiryForm> card;

    explicit TCardFixture(const QStringList &sql = {}, int access = 4, int userId = 1)
    {
        QStringList all = YearTablesSql(2026);
        all << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 1)"
            << "INSERT INTO v_user (id, user_name, access, hidden) VALUES (5, 'Уволенный', 1, 1)" << sql;
        app.exec(all);
        db = std::make_unique<TDB>();
        Session().CurrentUser = {uint16_t(userId), userId == 1 ? QString("Администратор") : QString("Петров"),
                                 uint16_t(access)};
        WriteListFile(app.file(CitiesFileName()), {"Заречный", "Ярославль"});
        WriteListFile(app.file(RegionsFileName()), {"Заречный район"});
        address = std::make_unique<TAddressForm>(app.path(), app.file("Inquiry.ini"));
        card = std::make_unique<TInquiryForm>(*db, address.get());
    }
    // A new registration shown as the journal shows it (without waiting for it to close).
    void showNew(int type = 1)
    {
        db->SetInquiryType(type);
        db->NewInquiry();
        card->FormShow();
        card->show();
    }
    void showRow(qint64 id)
    {
        QVERIFY(db->zInquiry.locateId(id));
        card->FormShow();
        card->show();
    }
    // Types a text into a line edit as the user does, key by key.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Press, edit, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    static void choose(QComboBox *combo, const QVariant &id)
    {
        const int index = combo->findData(id);
        QVERIFY2(index >= 0, qPrintable(id.toString()));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QVariant stored(qint64 id, const QString &column)
    {
        TStatement q(db->zServer, QString("SELECT %1 FROM inquiries2026 WHERE id = %2").arg(column).arg(id));
        return q.next() ? q.value(0) : QVariant();
    }
    qint64 scalar(const QString &sql)
    {
        TStatement q(db->zServer, sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
};

// An inquiry row: id, reg_id, type, subject, status, declarant, user_id, result_id, extra columns.
inline QString InquiryRow(int id, int regId, int type, const QString &subject, int status = 1,
                          const QString &declarant = "Заявитель", const QString &user = "NULL", int result = 0,
                          const QString &regDate = "2026-03-02")
{
    return QString("INSERT INTO inquiries2026 (id, reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                   "status_id, user_id, result_id, due_date, result_date) VALUES (%1, %2, %3, '%4', '%5', 1, '%6', %7, "
                   "%8, %9, '2026-04-01', %10)")
        .arg(id).arg(regId).arg(type).arg(regDate, subject, declarant).arg(status).arg(user).arg(result)
        .arg(result > 0 ? QString("'2026-03-10'") : QString("NULL"));
}

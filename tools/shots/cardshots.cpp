// Pictures of the inquiry card, the address picker and the list of earlier inquiries for the
// documentation: cardshots --dir <program folder> --out <folder>

#include "addressform.h"
#include "russianui.h"
#include "shotutil.h"
#include "application.h"
#include "inquiryform.h"
#include "mainform.h"
#include "scripteddialogs.h"
#include "tdb.h"

#include <QAction>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <cstdio>

namespace {
// Writes the picture as <folder>/<name>.png and prints its path on stdout, or a "cannot write"
// line on stderr. A failed save does not stop the tool, so the later pictures are still made.
void save(const QPixmap &picture, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Lets pending events run once before grabbing, so the values just set on the record are painted.
void save(QWidget &w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    save(w.grab(), folder, name);
}

// Gives the first column of the first row, or 0 when the query fails or returns no row. Callers
// therefore test for > 0.
qint64 scalar(TDB &db, const QString &sql)
{
    QSqlQuery q(db.zServer.db());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : 0;
}
} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // the font and texts the program has
    const QString out = ParseShotArguments(app);
    QApplication::setApplicationDisplayName(ProductName());

    TScriptedDialogs dialogs; // nothing may wait for a click
    TMainForm form;
    TDB db;
    if (!LoggedInAsAdmin(db))
        return 1;
    form.setDataModule(&db);
    TAddressForm address(Session().AppDir, db.iniPath(), &form);
    TInquiryForm card(db, &address, &form);
    form.setInquiryForm(&card);
    form.resize(1000, 640);
    form.show();

    // A new registration about a person.
    form.tcInqTabs->setCurrentIndex(1);
    // The card is opened on a fresh record, and its fields are then filled through zInquiry rather
    // than through the card's editors.
    db.NewInquiry();
    card.FormShow();
    card.show();
    db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("Смирнова Анна Петровна"));
    db.zInquiry.setValue(QStringLiteral("year_birth"), QStringLiteral("1958"));
    db.zInquiry.setValue(QStringLiteral("content"),
                         QStringLiteral("Подтверждение трудового стажа за период с 1976 по 1989 г. на заводе «Заречный»"));
    db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Смирнова Анна Петровна"));
    db.zInquiry.setValue(QStringLiteral("address"), QStringLiteral("ул. Мира, д. 7, кв. 12, г. Заречный, 152900"));
    db.zInquiry.setValue(QStringLiteral("phone"), QStringLiteral("8 (48535) 2-14-07"));
    save(card, out, QStringLiteral("card-register-person"));
    // Each scene ends through the card's cancel handler before the next record is started.
    card.btnCancelClick();

    // A new registration from an organisation.
    form.tcInqTabs->setCurrentIndex(2);
    db.NewInquiry();
    card.FormShow();
    card.show();
    // If no status reads «Суд», findText gives -1 and the combo is left with no selection.
    const int court = card.cbStatus->findText(QStringLiteral("Суд"));
    card.cbStatus->setCurrentIndex(court);
    // Emitted by hand because setCurrentIndex does not emit activated, and the card reacts to
    // activated.
    emit card.cbStatus->activated(court);
    db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("Копия решения исполкома о выделении участка"));
    // Replays typing an organisation: the edit text, then the change handler, then the handler for
    // leaving the field.
    card.cbOrg->setEditText(QStringLiteral("Заречный городской суд"));
    card.cbOrgChange(QStringLiteral("Заречный городской суд"));
    card.cbOrgExit();
    db.zInquiry.setValue(QStringLiteral("out_num"), QStringLiteral("2-415/26"));
    db.zInquiry.setValue(QStringLiteral("out_date"), QStringLiteral("2026-03-12"));
    db.zInquiry.setValue(QStringLiteral("declarant_contact"), QStringLiteral("Орлова Е. В."));
    save(card, out, QStringLiteral("card-register-organisation"));
    card.btnCancelClick();

    // An executed inquiry with documents and attached files.
    form.tcInqTabs->setCurrentIndex(0);
    const QString year = QString::number(db.WorkYear);
    // Takes the lowest id among the work year's executed inquiries (result_id 1) that have both
    // attachments and documents. The year is the table suffix: WorkYear 2026 reads inquiries2026,
    // attachments2026 and documents2026.
    const qint64 executed = scalar(db, QStringLiteral("SELECT i.id FROM inquiries%1 i WHERE i.result_id = 1 AND "
                                                      "EXISTS (SELECT 1 FROM attachments%1 a WHERE a.inquiry_id = i.id) "
                                                      "AND EXISTS (SELECT 1 FROM documents%1 d WHERE d.inquiry_id = i.id) "
                                                      "ORDER BY i.id LIMIT 1").arg(year));
    // When no such inquiry exists, or it cannot be located, the card-execute picture is skipped
    // without a message.
    if (executed > 0 && db.zInquiry.locateId(executed)) {
        card.FormShow();
        card.show();
        card.setPage(1);
        save(card, out, QStringLiteral("card-execute"));
        card.btnCancelClick();
    }

    // The address picker over the card.
    db.NewInquiry();
    // The address picker is shown over the card of a new record, with a street typed into its
    // field.
    card.FormShow();
    card.show();
    address.show();
    address.edAddress->setText(QStringLiteral("ул. Ленина, д. 5"));
    save(address, out, QStringLiteral("address-picker"));
    address.close();
    card.btnCancelClick();

    // The list of earlier inquiries about one person, with the grid's menu.
    const QString subject = [&] {
        QSqlQuery q(db.zServer.db());
        q.exec(QStringLiteral("SELECT subject FROM inquiries_all WHERE inquiry_type = 1 GROUP BY subject "
                              "ORDER BY COUNT(*) DESC LIMIT 1"));
        return q.next() ? q.value(0).toString() : QString();
    }();
    if (db.FindDoubles(subject) > 0) {
        db.SetJournalSource(&db.zDoubles);
        form.miReturnToReg->setVisible(true);
        form.RefreshShownCount();
        QApplication::processEvents();
        // The window is grabbed before the menu opens, because the popup is a separate top-level
        // window that the form's grab does not include.
        QPixmap picture = form.grab();
        // Viewport point (120, 30) mapped to form coordinates is where the menu's own grab is
        // painted. The popup itself needs the global position of the same point.
        const QPoint at = form.MainGrid->viewport()->mapTo(&form, QPoint(120, 30));
        form.pmGridMenu->popup(form.mapToGlobal(at));
        // Lets the popup lay itself out before it is grabbed.
        QApplication::processEvents();
        QPainter painter(&picture);
        painter.drawPixmap(at, form.pmGridMenu->grab());
        painter.end();
        form.pmGridMenu->hide();
        save(picture, out, QStringLiteral("journal-duplicates"));
    }
    form.close();
    return 0;
}

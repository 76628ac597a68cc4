// Pictures of the journal window for the documentation: shots --dir <program folder> --out <folder>
// Opens the program folder's database as the journal does, puts the window into a few
// typical states at its designed size (800 × 581), at its smallest (740 × 550) and at
// 1280 × 800, and saves each as a PNG. journal.png and journal-selection.png are the
// README's pictures.

#include "application.h"
#include "shotutil.h"
#include "mainform.h"
#include "query.h"
#include "russianui.h"
#include "scripteddialogs.h"
#include "tdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableView>
#include <cstdio>

void ShotAdminWindows(TDB &db, QWidget *owner, const QString &out); // shots_admin.cpp

namespace {
void save(QWidget &w, const QString &folder, const QString &name)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void setDetails(TMainForm &form, bool on)
{
    if (form.chbDetails->isChecked() != on)
        form.chbDetails->click();
}

// The row with the longest address becomes the current one.
void showLongAddress(TMainForm &form, TDB &db)
{
    TQuery &q = *db.srcInquiry;
    int best = -1, longest = 0;
    for (int r = 0; r < q.recordCount(); ++r) {
        const int length = int(q.valueAt(r, QStringLiteral("address")).toString().size());
        if (length > longest) {
            longest = length;
            best = r;
        }
    }
    if (best >= 0)
        q.moveTo(best);
    form.MainGrid->setFocus();
}

void pressCtrlEnd(TMainForm &form)
{
    form.MainGrid->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(form.MainGrid, &press);
}

void openSelection(TMainForm &form)
{
    form.actSelectExecute(true);
    form.cbSelParam->setCurrentIndex(1);
    form.cbSelParamChange(1);
    for (int i : {0, 1})
        if (i < form.lbSelValues->count())
            form.lbSelValues->item(i)->setCheckState(Qt::Checked);
    form.btnSelApplyClick();
}

void closeSelection(TMainForm &form)
{
    form.btnSelCloseClick();
    form.miFullClick();
}
} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi();
    const QString out = ParseShotArguments(app);
    QApplication::setApplicationName(ProductName());

    TScriptedDialogs dialogs; // nothing may wait for a click
    TMainForm form;
    TDB db;
    if (!LoggedInAsAdmin(db))
        return 1;
    form.setDataModule(&db);
    form.show();

    struct Size {
        int width, height;
        QString suffix;
    };
    for (const Size &size : {Size{800, 581, QString()}, Size{740, 550, QStringLiteral("-740")}}) {
        form.resize(size.width, size.height);
        setDetails(form, true);
        db.srcInquiry->first();
        save(form, out, QStringLiteral("journal") + size.suffix);
        if (size.suffix.isEmpty()) // the help's picture of the search and filter panel
            if (QWidget *panel = form.findChild<QWidget *>(QStringLiteral("pTop")))
                save(*panel, out, QStringLiteral("journal-search"));
        openSelection(form);
        save(form, out, QStringLiteral("journal-selection") + size.suffix);
        closeSelection(form);
        showLongAddress(form, db);
        save(form, out, QStringLiteral("journal-address") + size.suffix);
        pressCtrlEnd(form);
        save(form, out, QStringLiteral("journal-ctrl-end") + size.suffix);
        setDetails(form, false);
        db.srcInquiry->first();
        save(form, out, QStringLiteral("journal-no-details") + size.suffix);
        openSelection(form);
        save(form, out, QStringLiteral("journal-selection-no-details") + size.suffix);
        closeSelection(form);
    }
    setDetails(form, true);
    form.resize(1280, 800);
    db.srcInquiry->first();
    save(form, out, QStringLiteral("journal-1280"));
    ShotAdminWindows(db, &form, out);
    form.close();
    return 0;
}

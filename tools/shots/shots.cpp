// Pictures of the journal window for the documentation: shots --dir <program folder> --out <folder>
// Opens the program folder's database as the journal does, puts the window into a few
// typical states and saves each as a PNG.

#include "application.h"
#include "mainform.h"
#include "scripteddialogs.h"
#include "tdb.h"

#include <QAction>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableView>
#include <cstdio>

void ShotAdminWindows(TDB &db, QWidget *owner, const QString &out); // shots_admin.cpp

namespace {
void save(QWidget &w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dir"), QStringLiteral("program folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("where the pictures go"), QStringLiteral("out")});
    parser.process(app);
    const QString out = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(parser.value(QStringLiteral("dir")));
    QApplication::setApplicationDisplayName(ProductName());

    TScriptedDialogs dialogs; // nothing may wait for a click
    TMainForm form;
    TDB db;
    if (Session().NeedDbSetup || !db.CheckLogin(AdminUserName(), QString())) {
        std::fprintf(stderr, "no usable database in %s\n", qPrintable(QDir::currentPath()));
        return 1;
    }
    form.setDataModule(&db);
    form.resize(1000, 640);
    form.show();

    save(form, out, QStringLiteral("journal"));
    for (int tab = 1; tab < form.tcInqTabs->count(); ++tab) {
        form.tcInqTabs->setCurrentIndex(tab);
        save(form, out, QStringLiteral("journal-tab%1").arg(tab));
    }
    form.tcInqTabs->setCurrentIndex(0);

    form.actSelectExecute(true);
    form.cbSelParam->setCurrentIndex(1);
    form.cbSelParamChange(1);
    for (int i : {0, 1})
        if (i < form.lbSelValues->count())
            form.lbSelValues->item(i)->setCheckState(Qt::Checked);
    form.btnSelApplyClick();
    save(form, out, QStringLiteral("journal-selection"));
    form.btnSelCloseClick();
    form.miFullClick();

    form.cbSearchOption->setCurrentIndex(0);
    form.edSearch->setText(QStringLiteral("Заречный"));
    form.edSearchEnter();
    save(form, out, QStringLiteral("journal-search"));
    form.miFullClick();

    form.actQueryExecute(TMenuFilter::Unexecuted);
    save(form, out, QStringLiteral("journal-unexecuted"));
    form.miFullClick();
    ShotAdminWindows(db, &form, out);
    form.close();
    return 0;
}

// Pictures of the report dialog for the documentation:
//   reportshots --dir <program folder> --out <folder>
// Opens the program folder's database as the journal does and saves the dialog at the
// positions «Общий об исполнении» and «По исполнителям» as PNG files.

#include "application.h"
#include "russianui.h"
#include "shotutil.h"
#include "reportform.h"
#include "tdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QListWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // the font and texts the program has
    const QString out = ParseShotArguments(app);
    SetSessionDate(QDate::currentDate());
    TDB db;
    Session().CurrentUser = {1, AdminUserName(), 4};
    QStringList captions, ids;
    ReportTypeChoices(db, captions, ids);
    TReportForm form(db, captions, ids);
    form.show();
    form.chbStatePart->setChecked(true);
    SaveShot(form, out, QStringLiteral("report-dialog"));
    form.cbReportKind->setCurrentIndex(2);
    form.cbReportKindChange(2);
    for (int i = 0; i < form.chlUsers->count(); i += 2)
        form.chlUsers->item(i)->setCheckState(Qt::Checked);
    SaveShot(form, out, QStringLiteral("report-dialog-users"));
    return 0;
}

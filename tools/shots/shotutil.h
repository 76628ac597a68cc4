#pragma once
// What the picture tools share: the command line (--dir program folder, --out pictures
// folder) and saving a window as a PNG.

#include "tdb.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QWidget>
#include <cstdio>

// Saves what the window shows as <folder>/<name>.png and prints the path (or the failure).
inline void SaveShot(QWidget &w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Reads --dir and --out, makes the pictures folder, enters the program folder and returns
// the pictures folder's absolute path.
inline QString ParseShotArguments(QApplication &app)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dir"), QStringLiteral("program folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("where the pictures go"), QStringLiteral("out")});
    parser.process(app);
    const QString out = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(parser.value(QStringLiteral("dir")));
    return out;
}

// Whether the program folder's database opened and the administrator (empty password, as
// the demo makes it) is logged in; says why not on stderr otherwise.
inline bool LoggedInAsAdmin(TDB &db)
{
    if (Session().NeedDbSetup || db.StartupProblem != TDB::OpenProblem::None
        || !db.CheckLogin(AdminUserName(), QString())) {
        std::fprintf(stderr, "no usable database in %s\n", qPrintable(QDir::currentPath()));
        return false;
    }
    return true;
}

// The report dialog's kinds of inquiry as the journal gives them: «Все» (id 0), then every
// inquiry type.
inline void ReportTypeChoices(TDB &db, QStringList &captions, QStringList &ids)
{
    QStringList names, typeIds, prefixes;
    db.InquiryTypeList(names, typeIds, prefixes);
    captions = QStringList{QStringLiteral("Все")} + names;
    ids = QStringList{QStringLiteral("0")} + typeIds;
}

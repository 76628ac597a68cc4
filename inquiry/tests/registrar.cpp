// A workstation that registers inquiries, for the test of several workstations on one
// database: registrar <program folder> <count> <type,type,...>
// Prints "ok" and exits 0 when every inquiry was stored.

#include "tdb.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With fewer than three arguments after the program name, it exits with code 2 before it
    // touches any folder or database.
    if (argc < 4)
        return 2;
    // The program folder becomes the current directory before TDB is constructed, so anything
    // resolved relative to the current directory is looked up there.
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    // A count that is not a number reads as 0: the loop then runs no times and "ok" is still
    // printed.
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QStringList types = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','));
    SetSessionDate(QDate::currentDate());
    try {
        TDB db;
        // Exit code 3 covers two cases: a database that could not be opened, or a refused
        // administrator login with an empty password.
        if (db.StartupProblem != TDB::OpenProblem::None) {
            std::fprintf(stderr, "not opened: %s\n", db.SetupError.toLocal8Bit().constData());
            return 3;
        }
        if (Session().NeedDbSetup || !db.CheckLogin(AdminUserName(), QString()))
            return 3;
        for (int i = 0; i < count; ++i) {
            // The types are used in turn by index modulo their number. For example, "1,3" with a
            // count of 5 gives 1, 3, 1, 3, 1.
            db.SetInquiryType(types.at(i % types.size()).toInt());
            db.NewInquiry();
            // The subject carries the loop index and the process id, so rows stored by
            // workstations running at the same time differ.
            db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("Заявитель %1 из %2").arg(i).arg(getpid()));
            db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Заявитель"));
            db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
            db.zInquiry.post();
        }
    } catch (const TDbError &e) {
        // Any TDB error during opening or storing ends the run with code 1, and "ok" is not
        // printed.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

// The backup archive: the answers folder and a snapshot of the database file packed by the
// 7-Zip command line (7za).

#include "dialogs.h"
#include "filecopy.h"
#include "progress.h"
#include "shell.h"
#include "tdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {
// The lines of the archiver's report that say what went wrong (its warnings and errors
// with the line after each); the last lines when it named none.
QString ReportLines(const QByteArray &output)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    QStringList picked;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive)
            || line.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)) {
            picked << line;
            if (i + 1 < lines.size() && !lines.at(i + 1).trimmed().isEmpty())
                picked << lines.at(i + 1).trimmed();
        }
    }
    if (picked.isEmpty()) {
        for (const QString &l : lines)
            if (!l.trimmed().isEmpty())
                picked << l.trimmed();
        picked = picked.mid(qMax(0, int(picked.size()) - 10));
    }
    picked.removeDuplicates();
    return picked.mid(0, 20).join(QLatin1Char('\n'));
}

// A free name beside the archive with its extension, which tells 7-Zip the format.
QString TemporaryBeside(const QFileInfo &target)
{
    for (;;) {
        const QString name = QStringLiteral("%1.part%2.%3")
                                 .arg(target.completeBaseName())
                                 .arg(QRandomGenerator::global()->bounded(100000, 999999))
                                 .arg(target.suffix());
        const QString path = target.dir().filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}
} // namespace

TDB::TArchiveResult TDB::ArchiveData(const QString &archivePath)
{
    TArchiveResult result;
    // 7-Zip adds ".7z" to a name without extension; the archive is a zip unless named .7z.
    const QFileInfo target(WithDefaultSuffix(QFileInfo(archivePath).absoluteFilePath(), QStringLiteral("zip")));

    // The database as one consistent state, under its own file name, in a folder of its own.
    const QString tempRoot = TempFolder();
    QTemporaryDir folder(QDir(tempRoot).filePath(QStringLiteral("veltika-backup-XXXXXX")));
    if (!folder.isValid()) {
        result.outcome = TArchiveResult::Failed;
        result.output = folder.errorString();
        return result;
    }
    // A server database comes as pg_dump's dump (its administrator keeps the real backups).
    const bool server = IsServerDatabase();
    const QString snapshot = folder.filePath(server ? ServerDumpFileName() : QFileInfo(databaseFile()).fileName());
    TProgressScope progress(QStringLiteral("Резервная копия"), server ? QStringLiteral("Выгрузка базы данных с сервера")
                                                                      : QStringLiteral("Копирование базы данных"));
    // The copy is made on a thread of its own through a connection of its own (the same
    // committed state the journal's connection sees), while this one keeps the windows
    // painting. It cannot be cut short: it ends by itself, and the temporary folder goes.
    // pg_dump can be stopped (it is killed and its file goes).
    progress.progress().setStoppable(server);
    QString error;
    std::atomic<bool> copied{server};
    std::thread worker;
    if (server)
        error = DumpServerDatabase(snapshot);
    else
        worker = std::thread([&] {
            error = SnapshotDatabaseFile(databaseFile(), snapshot,
                                         zServer.busyTimeout() > 0 ? zServer.busyTimeout() : 5000);
            copied = true;
        });
    while (!copied) {
        ProgressAdvance();
        QThread::msleep(20);
    }
    if (worker.joinable())
        worker.join();
    progress.progress().setStoppable(true);
    if (!error.isEmpty()) {
        result.outcome = TArchiveResult::Failed;
        result.output = error;
        return result;
    }

    // A new archive under a temporary name, put in place only when the archiver is done:
    // an earlier archive is replaced (7-Zip's "a" would add to it) and survives a failure.
    const QString partial = TemporaryBeside(target);
    ProgressStep(QStringLiteral("Упаковка ответов и базы данных в архив"));
    const TShell::RunResult run = Shell().run(
        QStringLiteral("7za"),
        {QStringLiteral("a"), partial, QStringLiteral("-ssw"), Session().AnswersDir, snapshot}, 0);
    if (!run.started) {
        QFile::remove(partial);
        result.outcome = TArchiveResult::NotStarted;
        return result;
    }
    if (run.stopped) { // the archiver was killed: its half-made file goes, an earlier archive stays
        QFile::remove(partial);
        result.outcome = TArchiveResult::Stopped;
        return result;
    }
    // The report names the archive the user chose, not the temporary file it was made as.
    result.output = ReportLines(run.output)
                        .replace(partial, target.filePath())
                        .replace(QDir::toNativeSeparators(partial), QDir::toNativeSeparators(target.filePath()))
                        .replace(QFileInfo(partial).fileName(), target.fileName());
    // 0: done; 1: done, but some files could not be read; 2 and more: failed.
    if (run.timedOut || run.exitCode < 0 || run.exitCode >= 2 || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        result.outcome = TArchiveResult::Failed;
        return result;
    }
    // rename() replaces the earlier file in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target.filePath()).constData()) != 0) {
        QFile::remove(partial);
        result.outcome = TArchiveResult::Failed;
        result.output = QStringLiteral("файл не удалось заменить");
        return result;
    }
    result.outcome = run.exitCode == 0 ? TArchiveResult::Saved : TArchiveResult::SavedIncomplete;
    return result;
}

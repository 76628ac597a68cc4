#pragma once
// A shell seam for tests: records every request and answers from values the test sets.
// Installs itself on construction and restores the previous seam on destruction.

#include "progress.h"
#include "shell.h"

#include <QList>
#include <QQueue>
#include <functional>

class TRecordingShell final : public TShell {
public:
    struct Call {
        QString verb; // "open", "writer", "print", "spreadsheet", "url", "start", "run"
        QString program;
        QStringList arguments; // for the document verbs: the path or address alone
    };

    TRecordingShell() { m_previous = SetShell(this); }
    ~TRecordingShell() override { SetShell(m_previous); }

    QList<Call> calls;
    bool succeed = true;         // what the opening and starting verbs answer
    QQueue<RunResult> runResults; // answers of run(); when empty: started, exit code 0
    // Called by run() before it answers, to do what the program would (write its output file).
    std::function<void(const QString &program, const QStringList &arguments)> onRun;

    bool openDocument(const QString &path) override { return record("open", {}, {path}); }
    bool openInWriter(const QString &path) override { return record("writer", {}, {path}); }
    bool printDocument(const QString &path) override { return record("print", {}, {path}); }
    bool openInSpreadsheet(const QString &path) override { return record("spreadsheet", {}, {path}); }
    bool openUrl(const QString &url) override { return record("url", {}, {url}); }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return record("start", program, arguments);
    }
    RunResult run(const QString &program, const QStringList &arguments, int) override
    {
        calls.append({QStringLiteral("run"), program, arguments});
        if (onRun)
            onRun(program, arguments);
        if (!ProgressAdvance()) {
            RunResult stopped;
            stopped.started = stopped.stopped = true;
            return stopped;
        }
        if (!runResults.isEmpty())
            return runResults.dequeue();
        RunResult ok;
        ok.started = true;
        ok.exitCode = 0;
        return ok;
    }

    const Call *last() const { return calls.isEmpty() ? nullptr : &calls.last(); }

private:
    bool record(const char *verb, const QString &program, const QStringList &arguments)
    {
        calls.append({QString::fromLatin1(verb), program, arguments});
        return succeed;
    }
    TShell *m_previous = nullptr;
};

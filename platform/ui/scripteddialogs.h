#pragma once
// A dialogs seam for tests: records every message and question, and answers questions
// and file dialogs from queues the test fills (No and cancel when a queue is empty).
// Installs itself on construction and restores the previous seam on destruction.

#include "dialogs.h"
#include "progress.h"

#include <QFileInfo>
#include <QList>
#include <QQueue>
#include <functional>

class TScriptedDialogs final : public TDialogs {
public:
    struct Shown {
        Icon icon;
        QString caption;
        QString text;
        bool question = false;
    };

    TScriptedDialogs() { m_previous = SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(m_previous); }

    QList<Shown> shown;
    QQueue<Answer> answers;
    QQueue<QString> paths;

    void message(Icon icon, const QString &caption, const QString &text) override
    {
        shown.append({icon, caption, text, false});
    }
    Answer question(Icon icon, const QString &caption, const QString &text, bool) override
    {
        shown.append({icon, caption, text, true});
        return answers.isEmpty() ? Answer::No : answers.dequeue();
    }
    QString openFile(const QString &, const QString &, const QString &) override { return nextPath(); }
    QString saveFile(const QString &, const QString &, const QString &) override { return nextPath(); }
    QString chooseFolder(const QString &, const QString &) override { return nextPath(); }
    // Records the filters and the one selected at start; a queued filter index, when there
    // is one, is what the user chose.
    QString openFileFiltered(const QString &, const QString &, const QStringList &filters, int *selected) override
    {
        lastFilters = filters;
        filterAtStart = selected ? *selected : -1;
        if (!chosenFilters.isEmpty() && selected)
            *selected = chosenFilters.dequeue();
        return nextPath();
    }
    QStringList lastFilters;
    int filterAtStart = -1;
    QQueue<int> chosenFilters;

    // The save dialog with a suffix: the next path gets the suffix; when that file exists,
    // the replace question is recorded and answered from `answers` (No: cancelled).
    QStringList saveFilters; // the filters the last saveFileAs offered
    QString saveFileAs(const QString &, const QString &, const QStringList &filters,
                       const QString &defaultSuffix) override
    {
        saveFilters = filters;
        const QString path = WithDefaultSuffix(nextPath(), defaultSuffix);
        if (!path.isEmpty() && QFileInfo::exists(path)
            && question(Icon::Warning, QStringLiteral("Сохранение"),
                        QStringLiteral("Файл %1 уже существует. Заменить его?").arg(path), false) != Answer::Yes)
            return {};
        return path;
    }

    // The printer setup answers through this function (the test sets the output, a PDF
    // file for instance); without one it is cancelled. Counts how often it was shown.
    std::function<bool(QPrinter &)> printerAnswer;
    int printerSetups = 0;
    bool printerSetup(QPrinter &printer) override
    {
        ++printerSetups;
        return printerAnswer ? printerAnswer(printer) : false;
    }

    // Progress: every caption and step shown is recorded ("caption" once, then each step
    // text); the user presses «Отмена» at the first advance of a step whose text contains
    // stopAtStep (when stoppable then), or at the advance numbered stopAtAdvance (from 1,
    // over all progress shown). progressStopped tells whether it was pressed.
    QStringList progressSteps;
    QString stopAtStep;
    int stopAtAdvance = -1;
    int progressAdvances = 0;
    bool progressStopped = false;
    std::unique_ptr<TProgress> progress(const QString &caption, bool stoppable) override
    {
        progressSteps << caption;
        return std::make_unique<Progress>(*this, stoppable);
    }

    const Shown *last() const { return shown.isEmpty() ? nullptr : &shown.last(); }

private:
    class Progress final : public TProgress {
    public:
        Progress(TScriptedDialogs &owner, bool stoppable) : m_owner(owner), m_stoppable(stoppable) {}
        void setStep(const QString &text, qint64) override
        {
            m_step = text;
            m_owner.progressSteps << text;
        }
        bool advance(qint64) override
        {
            ++m_owner.progressAdvances;
            const bool atStep = !m_owner.stopAtStep.isEmpty() && m_step.contains(m_owner.stopAtStep);
            if (m_stoppable && !m_stopped && (atStep || m_owner.progressAdvances == m_owner.stopAtAdvance))
                m_stopped = m_owner.progressStopped = true;
            return !m_stopped;
        }
        void setStoppable(bool stoppable) override { m_stoppable = stoppable; }
        bool stopRequested() const override { return m_stopped; }

    private:
        TScriptedDialogs &m_owner;
        QString m_step;
        bool m_stoppable;
        bool m_stopped = false;
    };

    QString nextPath() { return paths.isEmpty() ? QString() : paths.dequeue(); }
    TDialogs *m_previous = nullptr;
};

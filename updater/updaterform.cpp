#include "updaterform.h"

#include "dialogs.h"
#include "progress.h"
#include "serverupdaterun.h"
#include "updaterun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Обновление базы данных");

} // namespace

TMainForm::TMainForm(const QString &dir, QWidget *parent) : QDialog(parent), m_dir(dir)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Memo1"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setPlainText(QStringLiteral("Данная программа обновит базу данных программы \n"
                                        "«Велтика».\n"
                                        "\n"
                                        "ВНИМАНИЕ! Прежде, чем продолжить, закройте \n"
                                        "программу и убедитесь, что она не\u00A0запущена на \n"
                                        "других компьютерах."));
    const QFontMetrics fm(m_text->font());
    int width = 0;
    for (const QString &line : m_text->toPlainText().split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    m_text->setFixedSize(width + 24, fm.lineSpacing() * 6 + 16);

    btnUpdate = new QPushButton(QStringLiteral("Обновить базу данных"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setDefault(true);
    connect(btnUpdate, &QPushButton::clicked, this, &TMainForm::btnUpdateClick);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    m_status = new QLabel(sbStatus);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window: the label takes the width it is given and the
    // text is elided to it (the whole text is the tooltip).
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->setMinimumWidth(0);
    sbStatus->addWidget(m_status, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(12, 0, 12, 8);
    inner->addWidget(m_text);
    inner->addWidget(btnUpdate, 0, Qt::AlignHCenter);
    layout->addLayout(inner);
    layout->addWidget(sbStatus);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TMainForm::~TMainForm() = default;

void TMainForm::deleteRun()
{
    m_run.reset();
}

QString TMainForm::statusText() const
{
    return m_statusText;
}

void TMainForm::setStatus(const QString &text)
{
    m_statusText = text;
    // The label's width is the window's less the status bar's margins.
    const int width = std::max(40, m_text->width() + 24 - 16);
    m_status->setText(m_status->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    m_status->setToolTip(text);
    // The status is painted before a long run begins.
    m_status->repaint();
    sbStatus->repaint();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    if (m_run)
        return;
    m_server = IniNamesServer(m_dir);
    m_databasePath = m_server ? QString() : FindDatabaseFile(m_dir);
    if (m_server) {
        btnUpdate->setEnabled(true);
        setStatus(QStringLiteral("База данных: ") + TServerUpdateRun(m_dir).databaseName());
        tidyInterruptedRun();
    } else if (m_databasePath.isEmpty()) {
        btnUpdate->setEnabled(false);
        setStatus(QStringLiteral("Не найден файл базы данных"));
    } else {
        btnUpdate->setEnabled(true);
        setStatus(QStringLiteral("База данных: ") + QDir::toNativeSeparators(m_databasePath));
        tidyInterruptedRun();
    }
}

void TMainForm::tidyInterruptedRun()
{
    // What a killed run left (a half-made copy, an unfinished swap) is dealt with at once,
    // under the lock; a busy or unwritable database is left for the button to explain.
    const std::unique_ptr<TDatabaseUpdate> tidy = makeRun();
    tidy->busyTimeoutMs = 200;
    if (tidy->open() && !tidy->recoveryText().isEmpty())
        ShowInfo(kCaption, tidy->recoveryText());
}

std::unique_ptr<TDatabaseUpdate> TMainForm::makeRun() const
{
    if (m_server)
        return std::make_unique<TServerUpdateRun>(m_dir);
    return std::make_unique<TUpdateRun>(m_databasePath);
}

void TMainForm::fail(const QString &text)
{
    setStatus(QStringLiteral("Обновление не выполнено"));
    ShowError(kCaption, text);
}

void TMainForm::btnUpdateClick()
{
    if (m_busy || (!m_server && m_databasePath.isEmpty()))
        return;
    m_busy = true;
    btnUpdate->setEnabled(false);
    struct Reenable {
        TMainForm *form;
        ~Reenable()
        {
            form->m_busy = false;
            form->btnUpdate->setEnabled(true);
        }
    } reenable{this};

    if (!m_run)
        m_run = makeRun();
    if (!m_run->isOpen()) {
        if (!m_run->open()) {
            fail(m_run->errorText());
            m_run.reset();
            return;
        }
        if (!m_run->recoveryText().isEmpty())
            ShowInfo(kCaption, m_run->recoveryText());
    }

    const QString defaultScript = QDir(m_dir).filePath(defaultScriptName());
    QString script = defaultScript;
    bool isDefault = true;
    if (!QFileInfo::exists(defaultScript)) {
        isDefault = false;
        script = Dialogs().openFile(QStringLiteral("Выберите пожалуйста файл обновления базы данных"), m_dir,
                                    QStringLiteral("файлы SQL (*.sql);;Все файлы (*)"));
        if (script.isEmpty()) {
            setStatus(QStringLiteral("База данных: ") + m_run->databaseName());
            return;
        }
    }
    if (!m_run->loadScript(script, isDefault)) {
        fail(m_run->errorText());
        return;
    }
    setStatus(QStringLiteral("Идёт обновление. Пожалуйста, подождите!"));
    const bool ok = runWithProgress();
    if (!ok && m_run->cancelled()) {
        setStatus(QStringLiteral("Обновление остановлено"));
        ShowInfo(kCaption, m_run->errorText());
        return;
    }
    if (!ok) {
        fail(m_run->errorText());
        return;
    }
    // The default script is gone before this message (the run removed it).
    setStatus(QStringLiteral("Обновление завершено успешно"));
    if (!m_run->errorText().isEmpty())
        ShowWarning(kCaption, m_run->errorText());
    ShowInfo(kCaption, QStringLiteral("База данных успешно обновлена."));
}

bool TMainForm::runWithProgress()
{
    // The common progress (a dialog after a moment): each phase of the run is a step, the
    // copy's and the script's figures its bar, «Отмена» stops the run until the swap.
    TProgressScope progress(kCaption, QStringLiteral("Идёт обновление. Пожалуйста, подождите!"));
    QString shownPhase;
    m_run->progress = [&](const QString &phase, qint64 done, qint64 total) {
        if (phase != shownPhase) {
            shownPhase = phase;
            // Percent: byte counts of the copy would make the bar's steps needlessly fine.
            ProgressStep(phase, total > 0 ? 100 : 0);
        }
        return ProgressAdvance(total > 0 ? done * 100 / total : -1);
    };
    // Stopping is safe until the copy is swapped in; the swap itself takes a moment.
    m_run->beforeSwap = [&] {
        progress.progress().setStoppable(false);
        ProgressStep(m_server ? QStringLiteral("Сохранение изменений") : QStringLiteral("Замена файла базы данных"));
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_run->runScript();
    QApplication::restoreOverrideCursor();
    m_run->progress = nullptr;
    m_run->beforeSwap = nullptr;
    return ok;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A run in progress finishes first (it runs on this thread; this only guards re-entry).
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the updater while it runs.
    if (m_busy)
        return;
    QDialog::keyPressEvent(event);
}

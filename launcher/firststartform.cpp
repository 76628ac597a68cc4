/*
 * A dialog for choosing the program folder. One button accepts a folder only when it already holds
 * an archive, meaning an Inquiry.ini or a *.sdb file as HoldsArchive checks. The other button
 * accepts any folder and marks it new, unless the folder already holds an archive and the user
 * agrees to open it. Both handlers store the cleaned path and the new flag before accept(), so
 * folder() and isNew() mean something only after acceptance. An empty choice, a refused folder or
 * a No answer leaves the dialog open.
 */
#include "firststartform.h"

#include "dialogs.h"
#include "programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Caption shared by the warning and the question both handlers may show.
const QString kCaption = QStringLiteral("Велтика");

// Where the folder dialogs start: the mounted shares when there are any, else home.
QString startFolder()
{
    // A directory counts only if it has at least one subfolder, and /mnt is tried first. For
    // example, an empty /mnt with a share under /media starts the dialog in /media.
    for (const QString &d : {QStringLiteral("/mnt"), QStringLiteral("/media")})
        if (!QDir(d).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
            return d;
    return QDir::homePath();
}
} // namespace

TFirstStartForm::TFirstStartForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstStartForm"));
    setWindowTitle(QStringLiteral("Велтика: папка программы"));
    // Clearing this hint keeps the help button off the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("veltika")));

    auto *text = new QLabel(
        QStringLiteral("<b>Укажите папку программы «Велтика».</b><br><br>"
                       "В папке программы лежат база данных журнала, шаблоны отчётов, ответы и "
                       "резервные копии. Все рабочие места архива работают с одной папкой.<br><br>"
                       "Если программа в архиве уже работает, откройте её папку на общем сетевом "
                       "ресурсе. Если это первое рабочее место, создайте новую папку: в неё будут "
                       "скопированы сценарий базы данных и шаблоны отчётов, а пустую базу данных "
                       "программа создаст при первом запуске."),
        this);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setFixedWidth(440); // a wrapped text is laid out for its width, with no spare height

    btnExisting = new QPushButton(QStringLiteral("Открыть папку на общем ресурсе..."), this);
    btnExisting->setObjectName(QStringLiteral("btnExisting"));
    // The default button makes Enter open an existing folder.
    btnExisting->setDefault(true);
    btnNew = new QPushButton(QStringLiteral("Создать новую папку..."), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(btnExisting);
    layout->addWidget(btnNew);
    layout->addSpacing(8);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    // SetFixedSize sizes the dialog to the layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnExisting, &QPushButton::clicked, this, &TFirstStartForm::btnExistingClick);
    connect(btnNew, &QPushButton::clicked, this, &TFirstStartForm::btnNewClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts in the mounted shares. A folder without an archive only warns, and the dialog stays open
// for another choice. An accepted folder is cleaned and marked as not new.
void TFirstStartForm::btnExistingClick()
{
    const QString folder = Dialogs().chooseFolder(QStringLiteral("Папка программы «Велтика»"), startFolder());
    if (folder.isEmpty())
        return;
    if (!HoldsArchive(folder)) {
        ShowWarning(kCaption,
                    QStringLiteral("В папке %1 нет базы данных программы «Велтика».\n\n"
                                   "Выберите папку, в которой программа уже работает (в ней есть файл "
                                   "Inquiry.ini или файл базы данных *.sdb), или создайте новую папку.")
                        .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    m_folder = QDir::cleanPath(folder);
    m_new = false;
    accept();
}

// Starts in the home folder. A folder that already holds an archive is accepted only on Yes, and
// then as not new, so PrepareProgramFolder lays nothing out over it.
void TFirstStartForm::btnNewClick()
{
    const QString folder = Dialogs().chooseFolder(QStringLiteral("Новая папка программы «Велтика»"),
                                                  QDir::homePath());
    if (folder.isEmpty())
        return;
    bool isNew = true;
    if (HoldsArchive(folder)) {
        // Nothing there is replaced either way; the user only learns it is an archive already.
        if (!AskYesNo(kCaption, QStringLiteral("В папке %1 уже есть база данных программы «Велтика».\n\n"
                                               "Открыть её?")
                                    .arg(QDir::toNativeSeparators(folder)),
                      TDialogs::Icon::Question))
            return;
        isNew = false;
    }
    m_folder = QDir::cleanPath(folder);
    m_new = isNew;
    accept();
}

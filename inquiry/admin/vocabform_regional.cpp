// The tab «Региональные» of the reference books: the municipal districts (regions.dat), the
// settlements (cities.dat) and the default address of the address picker (Inquiry.ini).

#include "vocabform.h"

#include "dialogs.h"
#include "inifile.h"
#include "regionlists.h"
#include "session.h"
#include "tdb.h"

#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <tuple>

namespace {
// Section of Inquiry.ini that holds the four default address keys Region, Index, Raion and City,
// read by loadRegional and written by saveRegional.
const QString kCommon = QStringLiteral("COMMON");
const QString kCaption = QStringLiteral("Справочники");
const QString kRaionsTitle = QStringLiteral("Муниципальные районы");
const QString kCitiesTitle = QStringLiteral("Населенные пункты");

// Builds a combo the user can type into; with NoInsert, typed text never becomes an item, so the
// item list stays exactly what loadRegional or refill put there, and the typed value lives only in
// the edit text.
QComboBox *editableCombo(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QString listPath(const QString &fileName) { return QDir(Session().AppDir).filePath(fileName); }

// The entries of a list editor: one per line. The text the list was loaded with gives back
// exactly the loaded lines (an empty text alone could be no line or one empty line).
QStringList editorLines(const QPlainTextEdit *editor, const QStringList &loaded)
{
    // Example: loaded is empty, so the loaded text is the empty string; an untouched empty editor
    // gives back no entries, where split would give one empty entry. A changed text of A, newline,
    // B, newline splits into A, B and a trailing empty entry.
    const QString text = editor->toPlainText();
    if (text == loaded.join(QLatin1Char('\n')))
        return loaded;
    return text.split(QLatin1Char('\n'));
}

void refill(QComboBox *box, const QStringList &items)
{
    // clear() also empties the edit text, so it is saved first; findText gives the matching item
    // or -1 (no selection), and setEditText restores the typed text even when no item matches.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
    box->setEditText(text);
}
} // namespace

QWidget *TVocabForm::buildRegionalTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tshRegional"));
    edRaions = new QPlainTextEdit(page);
    edRaions->setObjectName(QStringLiteral("edRaions"));
    // No wrapping, so each visible line is one entry, as editorLines splits the text on newlines.
    edRaions->setLineWrapMode(QPlainTextEdit::NoWrap);
    edCities = new QPlainTextEdit(page);
    edCities->setObjectName(QStringLiteral("edCities"));
    edCities->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *group = new QGroupBox(QStringLiteral("По умолчанию"), page);
    cbRegion = editableCombo(group, QStringLiteral("cbRegion"));
    edIndex = new QLineEdit(group);
    edIndex->setObjectName(QStringLiteral("edIndex"));
    edIndex->setMaximumWidth(80);
    cbRaion = editableCombo(group, QStringLiteral("cbRaion"));
    cbCity = editableCombo(group, QStringLiteral("cbCity"));
    // The combos' events go to TVocabForm::eventFilter; their item lists start empty and get the
    // editors' current lines only through cbRaionEnter and cbCityEnter.
    cbRaion->installEventFilter(this);
    cbCity->installEventFilter(this);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Регион"), cbRegion);
    form->addRow(QStringLiteral("Индекс"), edIndex);
    form->addRow(QStringLiteral("Район"), cbRaion);
    form->addRow(QStringLiteral("Город (нас. пункт)"), cbCity);

    auto *lists = new QHBoxLayout;
    auto *raions = new QVBoxLayout;
    raions->addWidget(new QLabel(kRaionsTitle, page));
    raions->addWidget(edRaions, 1);
    auto *cities = new QVBoxLayout;
    cities->addWidget(new QLabel(kCitiesTitle, page));
    cities->addWidget(edCities, 1);
    lists->addLayout(raions);
    lists->addLayout(cities);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    layout->addWidget(group);
    return page;
}

void TVocabForm::loadRegional()
{
    // A list is read only when its file exists; one that exists but cannot be read is
    // reported and left alone when saving unless the user fills the list anew.
    const auto load = [](const QString &fileName, QPlainTextEdit *editor, QStringList &loaded,
                         bool &unreadable) {
        // Reset first: a file that does not exist counts as read and gives an empty list; only an
        // existing file that ReadListFile fails on marks the list unreadable.
        loaded.clear();
        unreadable = false;
        const QString path = listPath(fileName);
        if (QFile::exists(path) && !ReadListFile(path, &loaded))
            unreadable = true;
        // The editor text is exactly the loaded lines joined by newlines, which editorLines later
        // compares against to recognise an untouched list.
        editor->setPlainText(loaded.join(QLatin1Char('\n')));
        return !unreadable;
    };
    const bool raionsRead = load(RegionsFileName(), edRaions, m_loadedRaions, m_raionsUnreadable);
    const bool citiesRead = load(CitiesFileName(), edCities, m_loadedCities, m_citiesUnreadable);
    // Both lists are loaded before the check, so each editor is refreshed and one message covers
    // either failure.
    if (!raionsRead || !citiesRead)
        ShowError(QStringLiteral("Внимание"), QStringLiteral("Ошибка чтения справочника городов и районов."));

    cbRegion->clear();
    cbRegion->addItems(BuiltInRegions());
    const TIniFile cfg = m_db.ini();
    // The stored region is selected when it is among BuiltInRegions (otherwise the index is -1)
    // and is always kept as the edit text.
    const QString region = cfg.readString(kCommon, QStringLiteral("Region"));
    cbRegion->setCurrentIndex(cbRegion->findText(region, Qt::MatchExactly));
    cbRegion->setEditText(region);
    edIndex->setText(cfg.readString(kCommon, QStringLiteral("Index")));
    // The district and city combos get only the stored text here, no items.
    cbRaion->clear();
    cbRaion->setEditText(cfg.readString(kCommon, QStringLiteral("Raion")));
    cbCity->clear();
    cbCity->setEditText(cfg.readString(kCommon, QStringLiteral("City")));
}

void TVocabForm::cbRaionEnter() { refill(cbRaion, editorLines(edRaions, m_loadedRaions)); }

void TVocabForm::cbCityEnter() { refill(cbCity, editorLines(edCities, m_loadedCities)); }

bool TVocabForm::saveRegional()
{
    // An untouched editor yields the loaded list itself, so the comparisons with m_loadedCities
    // and m_loadedRaions below detect that nothing changed.
    const QStringList cities = editorLines(edCities, m_loadedCities);
    const QStringList raions = editorLines(edRaions, m_loadedRaions);
    // The four default values, in the order they are checked and then written to the COMMON
    // section.
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("Region"), cbRegion->currentText()},
        {QStringLiteral("Raion"), cbRaion->currentText()},
        {QStringLiteral("Index"), edIndex->text()},
        {QStringLiteral("City"), cbCity->currentText()},
    };
    const QHash<QString, QString> captions = {{QStringLiteral("Region"), QStringLiteral("Регион")},
                                              {QStringLiteral("Raion"), QStringLiteral("Район")},
                                              {QStringLiteral("Index"), QStringLiteral("Индекс")},
                                              {QStringLiteral("City"), QStringLiteral("Город (нас. пункт)")}};
    // Everything is checked before anything is written.
    for (const auto &[key, value] : keys) {
        if (!CanStoreLine(value)) {
            ShowError(kCaption, QStringLiteral("Значение поля «%1» нельзя сохранить в файле Inquiry.ini: "
                                               "уберите переносы строк, другие управляющие символы и символы вне кодировки Windows-1251.")
                                    .arg(captions.value(key)));
            return false;
        }
    }
    // skip is true only for a file that could not be read and whose list the user left as loaded.
    // Example: cities.dat exists but fails to read, so the editor and m_loadedCities are empty;
    // saving with the editor still empty skips cities.dat instead of overwriting it with nothing,
    // while any typed entry makes it written.
    const QList<std::tuple<QString, QString, const QStringList *, bool>> files = {
        {CitiesFileName(), kCitiesTitle, &cities, m_citiesUnreadable && cities == m_loadedCities},
        {RegionsFileName(), kRaionsTitle, &raions, m_raionsUnreadable && raions == m_loadedRaions},
    };
    for (const auto &[fileName, title, lines, skip] : files) {
        if (skip)
            continue;
        for (int i = 0; i < lines->size(); ++i) {
            if (!CanStoreLine(lines->at(i))) {
                // Rows are reported one-based: the first line of the list is row 1.
                ShowError(kCaption, QStringLiteral("Строку %1 списка «%2» нельзя сохранить в файле %3: "
                                                   "в ней есть управляющие символы или символы вне кодировки Windows-1251.")
                                        .arg(i + 1)
                                        .arg(title, fileName));
                return false;
            }
        }
    }
    // Writing starts only after every value and line has passed; a failure writing regions.dat
    // still leaves cities.dat, written first, on disk.
    for (const auto &[fileName, title, lines, skip] : files) {
        if (skip)
            continue; // a file that could not be read is not emptied
        if (WriteListFile(listPath(fileName), *lines) != TListWriteError::None) {
            ShowError(kCaption, QStringLiteral("Не удалось записать файл %1").arg(fileName));
            return false;
        }
    }
    // The snapshots now match what the editors held, so a later save with no edits compares equal.
    m_loadedCities = cities;
    m_loadedRaions = raions;
    m_citiesUnreadable = m_raionsUnreadable = false;
    TIniFile cfg = m_db.ini();
    // Keys are written one by one; a failing write stops the loop, and the keys written before it,
    // as well as the list files, stay changed.
    for (const auto &[key, value] : keys) {
        if (!cfg.writeString(kCommon, key, value)) {
            ShowError(kCaption, QStringLiteral("Не удалось записать файл Inquiry.ini"));
            return false;
        }
    }
    return true;
}

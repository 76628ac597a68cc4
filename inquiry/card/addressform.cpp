/*
 * Builds the address helper dialog with fixed pixel geometry and fills its region box from the
 * built-in list and its district and settlement boxes from two list files of appDir. It also reads
 * four defaults from the ini file's COMMON section. The constructor lays the labelled rows out top
 * to bottom with a running y. On every showing, showEvent runs FormShow, which resets the fields
 * to those defaults and puts the caret into the street template, and then centres the dialog over
 * its opener. address() passes the five current texts to AssembleAddress.
 */
#include "addressform.h"

#include "dialogs.h"
#include "inifile.h"
#include "regionlists.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The street field's starting text: one blank after each abbreviation and after the comma.
const QString kStreetTemplate = QStringLiteral("ул. , д. ");
} // namespace

TAddressForm::TAddressForm(const QString &appDir, const QString &iniPath, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AddressForm"));
    setWindowTitle(QStringLiteral("Справочник"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(241, 254);

    gbAddress = new QGroupBox(QStringLiteral("Полный почтовый адрес"), this);
    gbAddress->setObjectName(QStringLiteral("gbAddress"));
    gbAddress->setGeometry(8, 6, 225, 203);
    // y is the top of the next widget. Each label adds 15 and each box adds 25 (21 tall plus a
    // 4-pixel gap), so the region label sits at 20, its box at 35 and the district label at 60.
    int y = 20;
    const auto label = [&](const QString &text) {
        auto *l = new QLabel(text, gbAddress);
        l->setGeometry(10, y, 205, 14);
        y += 15;
        return l;
    };
    const auto combo = [&](QComboBox *&box, const char *name, const QString &caption) {
        QLabel *l = label(caption);
        box = new QComboBox(gbAddress);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        // With NoInsert, a typed name stays in the edit line and is never added to the list, so
        // the lists hold only what the files and the built-in regions supply.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(10);
        box->setGeometry(10, y, 205, 21);
        l->setBuddy(box);
        y += 21 + 4;
    };
    const auto edit = [&](QLineEdit *&line, const char *name, const QString &caption, int width) {
        QLabel *l = label(caption);
        line = new QLineEdit(gbAddress);
        line->setObjectName(QString::fromLatin1(name));
        line->setGeometry(10, y, width, 21);
        l->setBuddy(line);
        y += 21 + 4;
    };
    combo(cbRegion, "cbRegion", QStringLiteral("Регион"));
    combo(cbRaion, "cbRaion", QStringLiteral("Мун. район"));
    combo(cbCity, "cbCity", QStringLiteral("Город/н.п."));
    // The street and the index share the last row.
    const int rowY = y;
    edit(edAddress, "edAddress", QStringLiteral("Улица, дом"), 140);
    // Rewinding y to the saved row top puts the index label and box level with the street's. The
    // street field ends at 150 (10 + 140), and the index starts at 156.
    y = rowY;
    auto *indexLabel = new QLabel(QStringLiteral("Индекс"), gbAddress);
    indexLabel->setGeometry(156, y, 60, 14);
    edIndex = new QLineEdit(gbAddress);
    edIndex->setObjectName(QStringLiteral("edIndex"));
    edIndex->setGeometry(156, y + 15, 59, 21);
    indexLabel->setBuddy(edIndex);

    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(83, 218, 75, 25);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    cbRegion->addItems(BuiltInRegions());

    // Creation: the settlements first; when they cannot be read the districts are not read.
    QStringList cities, raions;
    bool ok = ReadListFile(QDir(appDir).filePath(CitiesFileName()), &cities);
    // The districts are read only when the settlements were read. A failure of either leaves ok
    // false and gives one error box, and the two lists are still added to the boxes as they stand.
    if (ok)
        ok = ReadListFile(QDir(appDir).filePath(RegionsFileName()), &raions);
    if (!ok)
        ShowError(QStringLiteral("Внимание"), QStringLiteral("Ошибка чтения справочника городов и районов."));
    cbCity->addItems(cities);
    cbRaion->addItems(raions);

    // The defaults are read once here, and every showing reuses these copies, so changes to the
    // ini file made while the form exists are not seen.
    const TIniFile ini(iniPath);
    const QString common = QStringLiteral("COMMON");
    defaultRegion = ini.readString(common, QStringLiteral("Region"));
    defaultCity = ini.readString(common, QStringLiteral("City"));
    defaultRaion = ini.readString(common, QStringLiteral("Raion"));
    defaultIndex = ini.readString(common, QStringLiteral("Index"));
}

void TAddressForm::FormShow()
{
    // On an editable box setCurrentText sets the edit text even when the default is not one of the
    // items.
    cbRegion->setCurrentText(defaultRegion);
    cbCity->setCurrentText(defaultCity);
    cbRaion->setCurrentText(defaultRaion);
    edIndex->setText(defaultIndex);
    edAddress->setText(kStreetTemplate);
    edAddress->setFocus();
    edAddress->setCursorPosition(4); // after "ул. ", where the street name goes
}

QString TAddressForm::address() const
{
    // Editable boxes report their typed text as currentText, so a name missing from the lists
    // still reaches the address.
    return AssembleAddress(edAddress->text(), cbCity->currentText(), cbRaion->currentText(),
                           cbRegion->currentText(), edIndex->text());
}

void TAddressForm::showEvent(QShowEvent *event)
{
    FormShow();
    // Centred over the window that opens it (the inquiry card).
    const QWidget *opener = QApplication::activeWindow();
    if (!opener)
        opener = parentWidget();
    // The dialog's centre is placed on the opener's frame centre. For example, with the opener's
    // centre at (400, 300) and this 241×254 rect's centre at (120, 126), the dialog moves to (280,
    // 174).
    if (opener && opener != this)
        move(opener->frameGeometry().center() - rect().center());
    // FormShow and the move come before the base showEvent, so the fields and position are set
    // before the dialog first paints.
    QDialog::showEvent(event);
}

#pragma once
// TAddressForm: the small dialog that helps to type a declarant's full postal address. The
// region comes from the built-in list, the district and the settlement from the list files
// of the program folder; street, house and index are typed. Created once after the login
// and shown by the inquiry card's "…" button; every showing starts from the defaults.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TAddressForm : public QDialog {
    Q_OBJECT
public:
    // Reads cities.dat and regions.dat from appDir (an error box when one cannot be read)
    // and the four defaults from iniPath, section COMMON.
    TAddressForm(const QString &appDir, const QString &iniPath, QWidget *parent = nullptr);

    QGroupBox *gbAddress = nullptr;
    QComboBox *cbRegion = nullptr;
    QComboBox *cbRaion = nullptr;
    QComboBox *cbCity = nullptr;
    QLineEdit *edAddress = nullptr;
    QLineEdit *edIndex = nullptr;
    QPushButton *btnOk = nullptr;

    // Sets the fields to the defaults (done on every showing).
    void FormShow();
    // The address assembled from the five fields.
    QString address() const;

    QString defaultRegion, defaultRaion, defaultCity, defaultIndex;

protected:
    void showEvent(QShowEvent *event) override;
};

#pragma once
// TFirstStartForm: asked at the first start on a computer where no program folder is known.
// The user opens the folder the archive already works in (on a network share) or creates a
// new one. The folder dialogs and messages go through the dialogs seam.

#include <QDialog>

class QPushButton;

class TFirstStartForm : public QDialog {
    Q_OBJECT
public:
    explicit TFirstStartForm(QWidget *parent = nullptr);

    QPushButton *btnExisting = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnCancel = nullptr;

    // After acceptance: the folder chosen, and whether it is to be laid out as a new one.
    QString folder() const { return m_folder; }
    bool isNew() const { return m_new; }

private:
    void btnExistingClick();
    void btnNewClick();
    QString m_folder;
    bool m_new = false;
};

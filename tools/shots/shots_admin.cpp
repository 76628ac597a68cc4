// Pictures of the administration windows: every tab of the reference books, the users
// editor, every page of the settings, the login and the connection setup.

#include "authform.h"
#include "dbsetupform.h"
#include "setupform.h"
#include "tdb.h"
#include "usersform.h"
#include "vocabform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <cstdio>

namespace {
// Lets pending events run once, then saves the window as <folder>/<name>.png, printing the path or
// the failure.
void saveWindow(QWidget &w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}
} // namespace

// Each window lives in its own block with the journal window as owner, so it is destroyed before
// the next one is built.
void ShotAdminWindows(TDB &db, QWidget *owner, const QString &out)
{
    {
        TVocabForm form(db, owner);
        form.show();
        // The picture names follow the order of the tabs.
        const char *names[] = {"vocab-types", "vocab-topics", "vocab-status", "vocab-orgs", "vocab-regional"};
        for (int tab = 0; tab < form.pcVocab->count(); ++tab) {
            form.selectTab(tab);
            // On the organisations tab the second status is chosen, and its change handler is run,
            // but only when the combo has more than one entry.
            if (tab == TVocabForm::TabOrganisations && form.cbOrgStatus->count() > 1) {
                form.cbOrgStatus->setCurrentIndex(1);
                form.cbOrgStatusChange(1);
            }
            saveWindow(form, out, QString::fromLatin1(names[tab]));
        }
        // The form is put back on the first tab before it is hidden.
        form.selectTab(0);
        form.hide();
    }
    {
        TUsersForm form(db, owner);
        form.show();
        saveWindow(form, out, QStringLiteral("users"));
        form.hide();
    }
    {
        TSetupForm form(db, owner);
        // The journal font is set before the window is shown, so the settings picture shows Tahoma
        // 9.
        form.setJournalFont(QStringLiteral("Tahoma"), 9);
        form.show();
        const char *names[] = {"setup-main", "setup-startup", "setup-extra"};
        for (int page = 0; page < form.pcSetup->count(); ++page) {
            form.pcSetup->setCurrentIndex(page);
            saveWindow(form, out, QString::fromLatin1(names[page]));
        }
        form.hide();
    }
    {
        TAuthForm form(db, owner);
        form.show();
        saveWindow(form, out, QStringLiteral("login"));
        form.hide();
    }
    {
        TDatabaseSetupForm form(db, owner);
        form.show();
        saveWindow(form, out, QStringLiteral("dbsetup"));
        form.hide();
    }
}

#pragma once
// The program's language and design font, set up once before its first window. The
// windows are designed for Tahoma at 96 pixels per inch and speak Russian only: Qt's own
// texts (context menus of text fields, the buttons of standard dialogs, key names in
// menus) come from Qt's Russian translation.

#include <QString>

class QCoreApplication;

// Qt's own windows (the file dialog's dates and sizes, the printer's default paper) follow
// the system's locale, not the default one, and Qt reads the system's locale from the
// environment while the application object is made. Called before that, this makes the
// environment Russian for dates, numbers, money and measures, whatever the desktop's
// locale is; SetupRussianUi() then gives the environment back unchanged, so the programs
// started later (LibreOffice, the archiver) get the user's own.
void UseRussianSystemLocale();

// Everything below, in order: the design font, Qt's Russian texts and the application
// font (Tahoma 8 pt); the environment changed by UseRussianSystemLocale() is restored.
// Call it right after the application object is made; every program with windows (the
// journal, the updater, the launcher) calls it.
void SetupRussianUi();

// Loads Qt's own Russian translation and our spelling of key names in menus ("Enter",
// "Insert"), and makes Russian the default locale. Returns false when Qt's translation
// is not installed (the program then still runs, with Qt's English texts).
bool LoadRussianTranslation();

// When no font family of the given name is installed and it is Tahoma, registers the
// metric-compatible regular Tahoma that Debian ships with Wine as an application font
// (bold text is that face emboldened by Qt). Returns whether the family is available
// afterwards.
bool EnsureDesignFont(const QString &family = QStringLiteral("Tahoma"));

// The family to use for a configured font name: the name itself when such a family is
// installed, else Tahoma (the design font).
QString UsableFontFamily(const QString &configured);

// The folders searched for the metric-compatible Tahoma files.
QStringList DesignFontFolders();

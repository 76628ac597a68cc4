#pragma once
// The program's language and design font, set up once before its first window. The
// windows are designed for Tahoma at 96 pixels per inch and speak Russian only: Qt's own
// texts (context menus of text fields, the buttons of standard dialogs, key names in
// menus) come from Qt's Russian translation.

#include <QString>

class QCoreApplication;

// Everything below, in order: the design font, Qt's Russian texts and the application
// font (Tahoma 8 pt). Call it right after the application object is made; every program
// with windows (the journal, the updater) calls it.
void SetupRussianUi();

// Loads Qt's own Russian translation and our spelling of key names in menus ("Enter",
// "Insert"), and makes Russian the default locale. Returns false when Qt's translation
// is not installed (the program then still runs, with Qt's English texts).
bool LoadRussianTranslation();

// When no font family of the given name is installed and it is Tahoma, registers the
// metric-compatible Tahoma files that Debian ships with Wine (regular and bold) as
// application fonts. Returns whether the family is available afterwards.
bool EnsureDesignFont(const QString &family = QStringLiteral("Tahoma"));

// The family to use for a configured font name: the name itself when such a family is
// installed, else Tahoma (the design font).
QString UsableFontFamily(const QString &configured);

// The folders searched for the metric-compatible Tahoma files.
QStringList DesignFontFolders();

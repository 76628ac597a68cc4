#pragma once
// TRtfFiller: fills an RTF template with text variables.
//
// A variable is its name in braces, typed in the word processor as ordinary text: {ФИО_Р}.
// The filler reads the template's decoded text (body, tables, headers, footers; never the
// font, colour and style tables, document information, field instructions, pictures or
// objects) and finds the markers there even when the word processor split one over several
// groups and runs. The value takes the formatting of the marker's first character; the other
// characters of the marker are removed where they stand, every group and control word
// between them kept. Everything outside the markers, pictures and \bin data included, is
// copied byte for byte, so a template without markers fills to an identical file.
//
// Values are text, never markup: braces and backslashes are escaped, non-ASCII characters
// become \uN with a Windows-1251 fallback, line breaks become \line, a non-breaking space \~.
//
// A marker whose name is not defined stays as written, so that an author sees the typo,
// unless the name is one of the blank names (setBlankNames): those become empty.
//
// The output is written to a temporary file beside the target and renamed over the target
// only when it is complete; a target held open by LibreOffice (its lock file lies beside it)
// counts as locked. Every failure leaves the target as it was and gives a Russian message
// that names the file.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TRtfFiller {
public:
    // ---- variables ------------------------------------------------------------------
    void clearVariables() { m_values.clear(); }
    void defineText(const QString &name, const QString &value) { m_values.insert(name, value); }
    bool isDefined(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name) const { return m_values.value(name); }
    // Names that become empty when not defined (the program's own variables).
    void setBlankNames(const QStringList &names);

    // ---- files ----------------------------------------------------------------------
    QString inFile;
    QString outFile;
    // Reads inFile, fills it and writes outFile. On failure returns false and sets
    // errorText(); the output file is then untouched.
    bool run();
    QString errorText() const { return m_error; }

    // ---- in memory (the same fill without files) ------------------------------------------
    // Fills the bytes of a template; on failure returns false and sets errorText() (the
    // message names `fileName`).
    bool fill(const QByteArray &rtf, QByteArray &out, const QString &fileName = QString());

    // The names of the markers a template holds, in order of appearance (for tools and
    // tests); empty and errorText() set when the template is malformed.
    QStringList markerNames(const QByteArray &rtf, const QString &fileName = QString());

    // The decoded text of a template as the filler reads it (paragraphs as line breaks);
    // empty and errorText() set when the template is malformed.
    QString plainText(const QByteArray &rtf, const QString &fileName = QString());

    // A value as RTF text. ucNow: the \uc value in force where it is inserted (restored
    // afterwards when the value changes it).
    static QByteArray EscapeText(const QString &text, int ucNow = 1);

    // Whether LibreOffice holds a file: its lock file ".~lock.<name>#" lies beside it.
    static bool IsHeldByOffice(const QString &path);

    // Deepest nesting of groups a template may have.
    static constexpr int MaxDepth = 5000;

private:
    QHash<QString, QString> m_values;
    QSet<QString> m_blank;
    QString m_error;
};

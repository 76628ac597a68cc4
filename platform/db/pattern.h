#pragma once
// TPattern: a whole-text match with wildcards, ignoring letter case (Cyrillic included).
// "*" stands for any run of characters (also none), "?" for one character, and a bracketed
// set for one character of the set: "!" or "^" right after "[" negates it, and two
// characters joined by "-" give a range. A "[" without its "]" is an ordinary character;
// "%" and "_" are always ordinary. No text can make a pattern fail to compile, and a match
// takes at most (text length × pattern length) steps, whatever the text holds.

#include <QString>
#include <QVector>

class TPattern {
public:
    TPattern() = default;
    explicit TPattern(const QString &pattern);

    // Whether the whole text matches. A null text is matched as empty text.
    bool matches(const QString &text) const;
    // The same for a text already case-folded (QString::toCaseFolded), to save the fold.
    bool matchesFolded(QStringView foldedText) const;

private:
    struct Token {
        enum Kind { Char, AnyOne, AnyRun, Set } kind = Char;
        QChar ch;                            // Char: the character, folded
        QVector<QPair<QChar, QChar>> ranges; // Set: single characters are ranges of one
        bool negated = false;
    };
    // Patterns of the search box's usual shapes are answered by plain text search.
    enum class Shape { General, Equals, BeginsWith, Contains };

    bool matchesToken(const Token &t, QChar c) const;
    bool matchGeneral(QStringView text) const;

    QVector<Token> m_tokens;
    Shape m_shape = Shape::General;
    QString m_literal; // the text of Equals, BeginsWith and Contains, folded
};

/*
 * Compiles the pattern once into case-folded tokens, then picks a shape. Text without wildcards,
 * or with star runs only at the end or at both ends, is answered by equality, prefix or substring
 * search on m_literal; any other pattern goes to the backtracking matchGeneral.
 */
#include "pattern.h"

#include "textscan.h"

namespace {
// Only the first unit of the fold is kept, so pattern and text are compared unit by unit.
QChar fold(QChar c) { return QString(c).toCaseFolded().at(0); }
} // namespace

TPattern::TPattern(const QString &pattern)
{
    const QString &p = pattern;
    const int n = int(p.size());
    for (int i = 0; i < n;) {
        const QChar c = p.at(i);
        if (c == u'*') {
            // Adjacent stars collapse into one AnyRun, so "a**b" compiles like "a*b".
            if (m_tokens.isEmpty() || m_tokens.last().kind != Token::AnyRun)
                m_tokens.append(Token{Token::AnyRun, {}, {}, false});
            ++i;
        } else if (c == u'?') {
            m_tokens.append(Token{Token::AnyOne, {}, {}, false});
            ++i;
        } else if (c == u'[') {
            // Find the closing bracket; a "]" right after "[" (or its negation) is a member.
            int j = i + 1;
            bool negated = false;
            if (j < n && (p.at(j) == u'!' || p.at(j) == u'^')) {
                negated = true;
                ++j;
            }
            const int first = j;
            if (j < n && p.at(j) == u']')
                ++j;
            while (j < n && p.at(j) != u']')
                ++j;
            if (j >= n) { // no closing bracket: an ordinary "["
                m_tokens.append(Token{Token::Char, fold(c), {}, false});
                ++i;
                continue;
            }
            Token t{Token::Set, {}, {}, negated};
            for (int k = first; k < j; ++k) {
                const QChar a = fold(p.at(k));
                // A "-" needs a character on each side inside the brackets, so in "[a-]" the dash
                // is a member; reversed ends such as "z-a" are put in order.
                if (k + 2 < j && p.at(k + 1) == u'-') {
                    const QChar b = fold(p.at(k + 2));
                    t.ranges.append({qMin(a, b), qMax(a, b)});
                    k += 2;
                } else {
                    t.ranges.append({a, a});
                }
            }
            m_tokens.append(t);
            i = j + 1;
        } else {
            m_tokens.append(Token{Token::Char, fold(c), {}, false});
            ++i;
        }
    }

    // text, text*, *text*: plain text search does it.
    const int count = int(m_tokens.size());
    const bool leadingRun = count > 0 && m_tokens.first().kind == Token::AnyRun;
    const bool trailingRun = count > 0 && m_tokens.last().kind == Token::AnyRun;
    bool plain = true;
    // The scan stops at the first wildcard or set; the partial m_literal then goes unused, as the
    // shape stays General.
    for (int k = leadingRun ? 1 : 0; k < count - (trailingRun ? 1 : 0) && plain; ++k) {
        plain = m_tokens.at(k).kind == Token::Char;
        if (plain)
            m_literal.append(m_tokens.at(k).ch);
    }
    // "*abc" stays General, since a substring search would also accept text not ending in abc;
    // "abc*" is BeginsWith, "*abc*" Contains, and an empty pattern Equals with an empty literal.
    if (plain && !(leadingRun && !trailingRun))
        m_shape = leadingRun ? Shape::Contains : trailingRun ? Shape::BeginsWith : Shape::Equals;
}

bool TPattern::matches(const QString &text) const { return matchesFolded(text.toCaseFolded()); }

bool TPattern::matchesFolded(QStringView foldedText) const
{
    switch (m_shape) {
    case Shape::Equals: return foldedText == QStringView(m_literal);
    case Shape::BeginsWith: return foldedText.startsWith(m_literal);
    case Shape::Contains: return ContainsUnits(foldedText, m_literal);
    case Shape::General: break;
    }
    return matchGeneral(foldedText);
}

bool TPattern::matchesToken(const Token &t, QChar c) const
{
    switch (t.kind) {
    case Token::Char: return t.ch == c;
    case Token::AnyOne: return true;
    case Token::Set: {
        bool in = false;
        for (const auto &r : t.ranges)
            if (c >= r.first && c <= r.second) {
                in = true;
                break;
            }
        // A negated set flips the answer: "[!0-9]" accepts a character only when no range holds
        // it.
        return in != t.negated;
    }
    case Token::AnyRun: return false;
    }
    return false;
}

// The matcher goes forward through text and pattern together; on a mismatch it goes back
// only to the last "*" seen and lets that run take one more character. A later "*" makes
// the earlier ones final, so no position is tried twice for the same "*".
bool TPattern::matchGeneral(QStringView text) const
{
    const int n = int(text.size());
    const int m = int(m_tokens.size());
    int t = 0, p = 0;
    int starToken = -1, starText = 0;
    while (t < n) {
        if (p < m && m_tokens.at(p).kind == Token::AnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < m && matchesToken(m_tokens.at(p), text.at(t))) {
            ++p;
            ++t;
        } else if (starToken >= 0) {
            // The last star absorbs one more character and the tokens after it start over. For
            // "*b" on "ab", "a" fails against "b", then the star takes "a" and "b" matches.
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // With the text used up, only stars may remain, each matching nothing, so "abc*" matches
    // "abc".
    while (p < m && m_tokens.at(p).kind == Token::AnyRun)
        ++p;
    return p == m;
}

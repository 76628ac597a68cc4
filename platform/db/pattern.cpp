#include "pattern.h"

namespace {
QChar fold(QChar c) { return QString(c).toCaseFolded().at(0); }
} // namespace

TPattern::TPattern(const QString &pattern)
{
    const QString p = pattern;
    const int n = int(p.size());
    int i = 0;
    const auto literal = [this](QChar c) {
        if (m_tokens.isEmpty() || m_tokens.last().kind != Token::Literal)
            m_tokens.append(Token{});
        m_tokens.last().text.append(fold(c));
    };
    while (i < n) {
        const QChar c = p.at(i);
        if (c == u'*') {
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
                literal(c);
                ++i;
                continue;
            }
            Token t{Token::Set, {}, {}, negated};
            for (int k = first; k < j; ++k) {
                const QChar a = fold(p.at(k));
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
            literal(c);
            ++i;
        }
    }
}

bool TPattern::matches(const QString &text) const { return matchesFolded(text.toCaseFolded()); }

bool TPattern::matchesFolded(const QString &foldedText) const { return matchFrom(0, foldedText, 0); }

bool TPattern::inSet(const Token &t, QChar c) const
{
    bool in = false;
    for (const auto &r : t.ranges)
        if (c >= r.first && c <= r.second) {
            in = true;
            break;
        }
    return in != t.negated;
}

bool TPattern::matchFrom(int token, const QString &text, int pos) const
{
    const int n = int(text.size());
    while (token < m_tokens.size()) {
        const Token &t = m_tokens.at(token);
        switch (t.kind) {
        case Token::Literal:
            if (!QStringView(text).mid(pos).startsWith(t.text))
                return false;
            pos += int(t.text.size());
            break;
        case Token::AnyOne:
            if (pos >= n)
                return false;
            ++pos;
            break;
        case Token::Set:
            if (pos >= n || !inSet(t, text.at(pos)))
                return false;
            ++pos;
            break;
        case Token::AnyRun: {
            if (token + 1 == m_tokens.size())
                return true; // a trailing "*" takes the rest
            const Token &nextToken = m_tokens.at(token + 1);
            for (int start = pos; start <= n; ++start) {
                // Skip quickly to where the next literal can begin.
                if (nextToken.kind == Token::Literal) {
                    start = int(text.indexOf(nextToken.text, start));
                    if (start < 0)
                        return false;
                }
                if (matchFrom(token + 1, text, start))
                    return true;
            }
            return false;
        }
        }
        ++token;
    }
    return pos == n;
}

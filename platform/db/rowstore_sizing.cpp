// TRowStore: sizing the arrays before rows come, and keeping some of the rows held.

#include "rowstore.h"

#include <algorithm>

void TRowStore::Shape::widen(const Shape &other)
{
    rows = std::max(rows, other.rows);
    if (arena.size() != other.arena.size()) {
        if (!other.arena.empty())
            arena = other.arena;
        return;
    }
    for (size_t i = 0; i < arena.size(); ++i)
        arena[i] = std::max(arena[i], other.arena[i]);
}

void TRowStore::reserveLike(size_t rows)
{
    m_sizeAt = 0;
    if (m_rows <= 0 || rows <= size_t(m_rows))
        return;
    for (Column &c : m_columns) {
        c.kinds.reserve(rows);
        c.words.reserve(rows);
        // An eighth more than the average so far: texts vary, and a column that outgrows
        // its estimate grows once, from a large size.
        const size_t texts = c.arena.size() * rows / size_t(m_rows);
        c.arena.reserve(texts + texts / 8);
    }
}

void TRowStore::keepRows(const std::vector<int> &rows)
{
    std::vector<uint8_t> kinds(rows.size());
    std::vector<quint64> words(rows.size());
    for (Column &c : m_columns) {
        for (size_t i = 0; i < rows.size(); ++i) {
            kinds[i] = c.kinds[size_t(rows[i])];
            words[i] = c.words[size_t(rows[i])];
        }
        // Copied back into the arrays held, which keep their size for a wider read later.
        c.kinds.assign(kinds.begin(), kinds.end());
        c.words.assign(words.begin(), words.end());
    }
    m_rows = int(rows.size());
}

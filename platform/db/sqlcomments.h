#pragma once
// Blanks and comments of SQL text, as an engine reads them.

#include <QString>

// The position of the first character at or after i that is neither a blank nor inside a
// comment: "--" to the end of the line, or "/* */", which nests when nestedBlocks is set
// (the server's comments) and otherwise ends at its first "*/" (the file's). An
// unterminated comment runs to the end of the text.
qsizetype SkipSpaceAndComments(const QString &text, qsizetype i, bool nestedBlocks);

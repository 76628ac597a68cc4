#pragma once
// How the server reads a script's blanks and comments: its block comments nest.

#include "sqlcomments.h"

inline qsizetype SkipServerSpaceAndComments(const QString &text, qsizetype i = 0)
{
    return SkipSpaceAndComments(text, i, true);
}

#pragma once
// The parts of a new workbook with one empty sheet and the default styles.

#include "xlsxpackage.h"

TXlsxPackage EmptyWorkbookPackage();
// The style sheet of a new workbook (one font, the default cell format).
const char *EmptyStylesXml();

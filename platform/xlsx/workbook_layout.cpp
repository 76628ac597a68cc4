// Column and page layout of the first sheet: widths, wrapping, alignment, and copying a column's layout for reports with any number of type columns.

#include "workbookdata.h"

using namespace xlsx;

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// A size of its own on a column or row node: the value and the flag that marks it as set.
void setOwnSize(pugi::xml_node node, const char *size, const char *flag, double value)
{
    for (const char *a : {size, flag})
        if (!node.attribute(a))
            node.append_attribute(a);
    node.attribute(size).set_value(value);
    node.attribute(flag).set_value("1");
}
} // namespace

void TWorkbook::setColumnWidth(int col, double chars)
{
    setOwnSize(d->colNode(col, true), "width", "customWidth", std::clamp(chars, 0.0, 255.0));
}

double TWorkbook::columnWidth(int col) const
{
    const pugi::xml_node node = d->colNode(col, false);
    return node ? node.attribute("width").as_double(0) : 0;
}

void TWorkbook::autoFitColumn(int col)
{
    qsizetype longest = 0;
    for (const auto &[r, row] : d->rows) {
        auto it = row.cells.find(col);
        if (it == row.cells.end())
            continue;
        const QStringList lines = d->cellText(it->second).split(QLatin1Char('\n'));
        for (const QString &line : lines)
            longest = std::max(longest, line.size());
    }
    if (longest == 0)
        return;
    // A character of the default font is about one width unit; bold text and the cell's
    // margins need a little more.
    setColumnWidth(col, std::min(255.0, double(longest) * 1.15 + 2.0));
}

void TWorkbook::setColumnWrap(int col)
{
    Data::Mods mods;
    mods.wrap = true;
    d->applyToColumn(col, mods);
}

void TWorkbook::setColumnAlignLeft(int col)
{
    Data::Mods mods;
    mods.left = true;
    d->applyToColumn(col, mods);
}


// ---- layout for reports with any number of columns ----------------------------------------------

namespace {
// The formula with every reference to column `from` (A1 style, either part fixed or not)
// pointing to column `to`; function names and texts are left alone.
QString moveColumnRefs(const QString &formula, const QString &from, const QString &to)
{
    static const QRegularExpression ref(QStringLiteral("(\\$?)([A-Z]{1,3})(\\$?[0-9]+)(?![0-9A-Za-z_(])"));
    QString out;
    qsizetype done = 0;
    bool inText = false;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        if (formula.at(i) == u'"') {
            inText = !inText;
            continue;
        }
        if (inText)
            continue;
        const QRegularExpressionMatch m = ref.match(formula, i, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            continue;
        const bool wordBefore = i > 0 && (formula.at(i - 1).isLetterOrNumber() || formula.at(i - 1) == u'_');
        if (!wordBefore && m.captured(2) == from) {
            out += formula.mid(done, i - done) + m.captured(1) + to + m.captured(3);
            done = m.capturedEnd();
        }
        i = m.capturedEnd() - 1;
    }
    return out + formula.mid(done);
}
} // namespace

void TWorkbook::copyColumnLayout(int fromCol, int toCol)
{
    if (fromCol < 1 || toCol < 1 || fromCol == toCol)
        return;
    const QString from = columnLetters(fromCol), to = columnLetters(toCol);
    std::vector<int> rowsWithCells;
    for (const auto &[r, row] : d->rows)
        if (row.cells.count(fromCol))
            rowsWithCells.push_back(r);
    for (int r : rowsWithCells) {
        const pugi::xml_node source = d->findCell(r, fromCol);
        pugi::xml_node target = d->cellAt(r, toCol);
        d->setStyle(target, d->styleOf(source));
        const pugi::xml_node formula = source.child("f");
        if (!formula || target.child("v") || target.child("is") || target.child("f"))
            continue;
        target.remove_attribute("t");
        target.append_child("f").text().set(
            utf8(moveColumnRefs(qstr(formula.text().get()), from, to)).c_str());
    }
    if (const double width = columnWidth(fromCol); width > 0)
        setColumnWidth(toCol, width);
}

void TWorkbook::setPrintTitles(int rows, int cols)
{
    d->titleRows = qMax(0, rows);
    d->titleCols = qMax(0, cols);
}

void TWorkbook::Data::writePrintTitles()
{
    pugi::xml_node book = workbookDoc.child("workbook");
    pugi::xml_node names = book.child("definedNames");
    // The name is written at saving, so it follows a sheet renamed after it was asked for.
    for (pugi::xml_node n = names.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (qstr(n.attribute("name").value()) == QLatin1String("_xlnm.Print_Titles")
            && n.attribute("localSheetId").as_int(-1) == 0)
            names.remove_child(n);
        n = next;
    }
    if (titleRows == 0 && titleCols == 0) {
        if (names && !names.first_child())
            book.remove_child(names);
        return;
    }
    QString sheet = qstr(sheetEntry.attribute("name").value());
    sheet = QLatin1Char('\'') + sheet.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    QStringList parts;
    if (titleCols > 0)
        parts << sheet + QStringLiteral("!$A:$") + columnLetters(titleCols);
    if (titleRows > 0)
        parts << sheet + QStringLiteral("!$1:$") + QString::number(titleRows);
    names = ensureChild(book, "definedNames", kWorkbookOrder);
    pugi::xml_node name = names.append_child("definedName");
    name.append_attribute("name") = "_xlnm.Print_Titles";
    name.append_attribute("localSheetId") = "0";
    name.text().set(utf8(parts.join(QLatin1Char(','))).c_str());
}

void TWorkbook::setRowHeight(int row, double points)
{
    setOwnSize(d->rowAt(row).node, "ht", "customHeight", std::clamp(points, 0.0, 409.0));
}

double TWorkbook::rowHeight(int row) const
{
    const auto it = d->rows.find(row);
    return it == d->rows.end() ? 0 : it->second.node.attribute("ht").as_double(0);
}

// The workbook's inner state, shared by the files that implement TWorkbook.
#pragma once

#include "workbook.h"
#include "xlsxpackage.h"

#include <QHash>
#include <QString>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

// Helpers of both files: the workbook part's child order, a child made at its place, text
// conversions and column letters.
namespace xlsx {
// Null-terminated list of the order in which the workbook part's children must appear; ensureChild
// uses it so that a newly created child lands at its required place.
inline const char *const kWorkbookOrder[] = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize",
    "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing",
    "fileRecoveryPr", "webPublishObjects", "extLst", nullptr};

inline int orderIndex(const char *const *order, const char *name)
{
    for (int i = 0; order[i]; ++i)
        if (std::strcmp(order[i], name) == 0)
            return i;
    // A name missing from the list sorts after every listed one, so ensureChild appends an unknown
    // name at the end and places a known one before any unknown element.
    return 1000;
}

// The child `name` of parent, created at its place in `order` when missing.
inline pugi::xml_node ensureChild(pugi::xml_node parent, const char *name, const char *const *order)
{
    if (pugi::xml_node existing = parent.child(name))
        return existing;
    const int mine = orderIndex(order, name);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Only elements are compared, so comments and whitespace never decide the place. For
        // example, adding definedNames (index 8) beside sheets (5) and calcPr (9) inserts it
        // before calcPr.
        if (child.type() == pugi::node_element && orderIndex(order, child.name()) > mine)
            return parent.insert_child_before(name, child);
    }
    return parent.append_child(name);
}


inline std::string utf8(const QString &text) { return text.toStdString(); }
inline QString qstr(const char *text) { return QString::fromUtf8(text); }

inline QString columnLetters(int col)
{
    QString letters;
    while (col > 0) {
        // Subtracting 1 first gives letters without a zero digit. For 28: rem 1 gives "B" and col
        // becomes 1; then rem 0 gives "A", so the result is "AB". For 26 the result is "Z". A
        // column of 0 or less gives an empty string.
        const int rem = (col - 1) % 26;
        letters.prepend(QChar(char16_t(u'A' + rem)));
        col = (col - 1) / 26;
    }
    return letters;
}
} // namespace xlsx

struct TWorkbook::Data {
    struct Row {
        pugi::xml_node node;
        // Cells are keyed by column number, and rows are keyed by row number in an ordered map, so
        // iteration runs in sheet order.
        std::map<int, pugi::xml_node> cells;
    };
    struct Mods {
        bool bold = false;
        // -1 leaves the number format as it is.
        int numFmt = -1;
        bool wrap = false;
        bool left = false;
    };

    TXlsxPackage package;
    QString workbookPath, sheetPath, stylesPath, sharedStringsPath;
    pugi::xml_document workbookDoc, sheetDoc, stylesDoc;
    pugi::xml_node sheetData, sheetEntry;
    std::map<int, Row> rows;
    QHash<QString, int> derived;
    QHash<int, int> boldFonts;
    int dateFormat = -1;
    int titleRows = 0, titleCols = 0; // printed on every page (setPrintTitles)
    // These are mutable so that const readers such as cellText can load the shared strings on
    // first use.
    mutable bool sharedLoaded = false;
    mutable std::vector<QString> shared;
    QString error;

    bool load(TXlsxPackage &&pkg, const QString &displayName);
    void index();
    Row &rowAt(int r);
    pugi::xml_node cellAt(int r, int c);
    pugi::xml_node findCell(int r, int c) const;
    pugi::xml_node setValueNode(int r, int c);
    pugi::xml_node colNode(int c, bool create);
    int colStyle(int c);
    // A cell without an s attribute reads as style 0.
    int styleOf(const pugi::xml_node &cell) const { return cell.attribute("s").as_int(0); }
    void setStyle(pugi::xml_node cell, int xf);
    int derive(int xf, const Mods &mods);
    int boldFont(int font);
    int numFmtOf(int xf);
    int ensureDateFormat();
    void ensureNumberFormat(pugi::xml_node cell, int fmt);
    void loadShared() const;
    QString cellText(const pugi::xml_node &cell) const;
    void applyToColumn(int c, const Mods &mods);
    void writePrintTitles();
    bool finish(QString *error);
};


/*
 * Loads an xlsx package, from a template or a built-in empty workbook, into pugixml documents for
 * its workbook part, first worksheet and styles, checking their relationships before anything is
 * kept. index maps row and column numbers to XML nodes; rowAt and cellAt find or insert cells in
 * document order. derive changes a cell's format by appending a modified copy of its format,
 * cached by key. Formula cells lose cached values and recalculation on open is requested. saveAs
 * runs Data::finish, which updates counts and extent and serializes the documents back into the
 * package, then writes it.
 */
#include "workbook.h"

#include <QRegularExpression>

#include "workbookdata.h"

using namespace xlsx;
#include "xlsxempty.h"
#include "xlsxpackage.h"
#include "xlsxtext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <cmath>
#include <map>

namespace {

const char *const kRelOfficeDocument = "officeDocument";
// parse_ws_pcdata_single keeps whitespace-only text that is a node's only child, so a cell text of
// one blank survives loading.
const unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Children of a worksheet in the order the format prescribes; new ones are inserted in place.
const char *const kSheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
    "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting",
    "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter",
    "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst", nullptr};
// The element order of sheetPr's children, used by ensureChild when it inserts pageSetUpPr.
const char *const kSheetPrOrder[] = {"tabColor", "outlinePr", "pageSetUpPr", nullptr};
const char *const kStylesOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                                    "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors",
                                    "extLst", nullptr};

// The serializer writes the declaration only if the document holds one as its first node;
// otherwise a standard one is prepended.
QByteArray serialize(const pugi::xml_document &doc)
{
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override
        {
            out.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    if (!doc.first_child() || doc.first_child().type() != pugi::node_declaration)
        writer.out.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    return writer.out;
}

// A part missing from the package arrives as a null pointer and counts as a failed parse.
bool parse(pugi::xml_document &doc, const QByteArray *data)
{
    return data && doc.load_buffer(data->constData(), size_t(data->size()), kParse, pugi::encoding_utf8);
}


// "AB12" -> (12, 28); false when it is no cell reference.
bool parseRef(const char *ref, int *row, int *col)
{
    // Only upper-case letters and plain digits are read. "$A$1", "a1" or "A" with no row return
    // false, and the caller then numbers the cell itself.
    int c = 0, r = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z')
        c = c * 26 + (*p++ - 'A' + 1);
    while (*p >= '0' && *p <= '9')
        r = r * 10 + (*p++ - '0');
    if (*p || !c || !r)
        return false;
    *row = r;
    *col = c;
    return true;
}

// The part a relationship target points to, from the folder of the part that holds it.
QString resolveTarget(const QString &baseFolder, const QString &target)
{
    // A leading slash means a path from the package root. Example: base "xl" and target
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml", and "../x.xml" is cleaned to
    // "x.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    if (baseFolder.isEmpty())
        return QDir::cleanPath(target);
    return QDir::cleanPath(baseFolder + QLatin1Char('/') + target);
}

QString relsPathOf(const QString &part)
{
    const QFileInfo info(part);
    // Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and a part at the root gives
    // "_rels/name.rels".
    const QString folder = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
    return folder + QStringLiteral("_rels/") + info.fileName() + QStringLiteral(".rels");
}

QString folderOf(const QString &part)
{
    const QString folder = QFileInfo(part).path();
    return folder == QLatin1String(".") ? QString() : folder;
}

bool typeEndsWith(const pugi::xml_node &rel, const char *suffix)
{
    const QString type = qstr(rel.attribute("Type").value());
    // Matching on "/" plus the suffix avoids accepting a type whose last segment only ends in the
    // same letters.
    return type.endsWith(QLatin1Char('/') + QLatin1String(suffix));
}

pugi::xml_attribute relIdAttribute(const pugi::xml_node &sheet)
{
    // The relationship id is found under any prefix followed by ":id", since documents may bind
    // the relationships namespace to another prefix. With none found, the value is empty and load
    // fails.
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *colon = std::strchr(name, ':');
        if (colon && std::strcmp(colon, ":id") == 0)
            return a;
    }
    return {};
}

// Every formula cell of a sheet loses its cached value, so nothing stale is ever shown.
void dropCachedValues(pugi::xml_node sheetData)
{
    for (pugi::xml_node row = sheetData.child("row"); row; row = row.next_sibling("row"))
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c"))
            if (c.child("f")) {
                // All <v> children are removed and the type attribute with them, since t describes
                // the removed cached value. The formula itself stays.
                while (pugi::xml_node v = c.child("v"))
                    c.remove_child(v);
                c.remove_attribute("t");
            }
}

// Money values get this format only when their cell has none (see ensureNumberFormat).
const int kMoneyFormat = 2; // built-in "0.00"

} // namespace

bool TWorkbook::Data::load(TXlsxPackage &&pkg, const QString &displayName)
{
    // Every structural failure below reports this same message, and returns before anything is
    // stored in the members.
    const QString broken = QStringLiteral("Файл %1 повреждён или не является книгой Excel (.xlsx)").arg(displayName);
    pugi::xml_document rootRels;
    if (!parse(rootRels, pkg.find(QStringLiteral("_rels/.rels")))) {
        error = broken;
        return false;
    }
    QString wbPath;
    // If several relationships are officeDocument ones, the last one wins.
    for (pugi::xml_node rel : rootRels.child("Relationships").children("Relationship"))
        if (typeEndsWith(rel, kRelOfficeDocument))
            wbPath = resolveTarget(QString(), qstr(rel.attribute("Target").value()));
    pugi::xml_document wb;
    if (wbPath.isEmpty() || !parse(wb, pkg.find(wbPath)) || !wb.child("workbook")) {
        error = broken;
        return false;
    }
    pugi::xml_document wbRels;
    const QString wbRelsPath = relsPathOf(wbPath);
    if (!parse(wbRels, pkg.find(wbRelsPath))) {
        error = broken;
        return false;
    }
    // Only the first <sheet> of the workbook is edited; the other worksheets are kept as they are,
    // except for their cached formula values.
    const pugi::xml_node firstSheet = wb.child("workbook").child("sheets").child("sheet");
    const QString firstId = qstr(relIdAttribute(firstSheet).value());
    QString firstPath, stPath, ssPath;
    QStringList otherSheets;
    pugi::xml_node relsRoot = wbRels.child("Relationships");
    // The next sibling is taken before the body runs, because a calcChain relationship is removed
    // from the list inside the loop.
    for (pugi::xml_node rel = relsRoot.child("Relationship"); rel;) {
        const pugi::xml_node next = rel.next_sibling("Relationship");
        const QString target = resolveTarget(folderOf(wbPath), qstr(rel.attribute("Target").value()));
        if (typeEndsWith(rel, "worksheet")) {
            if (qstr(rel.attribute("Id").value()) == firstId)
                firstPath = target;
            else
                otherSheets << target;
        } else if (typeEndsWith(rel, "styles")) {
            stPath = target;
        } else if (typeEndsWith(rel, "sharedStrings")) {
            ssPath = target;
        } else if (typeEndsWith(rel, "calcChain")) {
            // The calculation chain is rebuilt by the spreadsheet program.
            pkg.remove(target);
            relsRoot.remove_child(rel);
        }
        rel = next;
    }
    pugi::xml_document sheet;
    if (firstId.isEmpty() || firstPath.isEmpty() || !parse(sheet, pkg.find(firstPath))
        || !sheet.child("worksheet")) {
        error = broken;
        return false;
    }
    pugi::xml_document styles;
    // A workbook without a styles part gets the empty workbook's style sheet. A relationship and a
    // content type override for it are added.
    if (stPath.isEmpty()) {
        stPath = folderOf(wbPath) + QStringLiteral("/styles.xml");
        styles.load_string(EmptyStylesXml(), kParse);
        // A worksheet relationship was found above, so a first Relationship exists to copy, with
        // Id, Type and Target attributes whose values are then overwritten.
        relsRoot.append_copy(relsRoot.child("Relationship")); // placeholder replaced below
        pugi::xml_node rel = relsRoot.last_child();
        rel.attribute("Id").set_value("rIdVeltikaStyles");
        rel.attribute("Type").set_value("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles");
        rel.attribute("Target").set_value("styles.xml");
        pugi::xml_document types;
        if (parse(types, pkg.find(QStringLiteral("[Content_Types].xml")))) {
            pugi::xml_node o = types.child("Types").append_child("Override");
            o.append_attribute("PartName") = utf8(QLatin1Char('/') + stPath).c_str();
            o.append_attribute("ContentType") = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
            pkg.set(QStringLiteral("[Content_Types].xml"), serialize(types));
        }
    } else if (!parse(styles, pkg.find(stPath)) || !styles.child("styleSheet")) {
        error = broken;
        return false;
    }
    // Content types: no override for the dropped calculation chain.
    pugi::xml_document types;
    // The content types are parsed again here, so the styles override just added is kept while any
    // calcChain override is dropped.
    if (parse(types, pkg.find(QStringLiteral("[Content_Types].xml")))) {
        pugi::xml_node root = types.child("Types");
        for (pugi::xml_node o = root.child("Override"); o;) {
            const pugi::xml_node next = o.next_sibling("Override");
            if (QString::fromUtf8(o.attribute("ContentType").value()).contains(QLatin1String("calcChain")))
                root.remove_child(o);
            o = next;
        }
        pkg.set(QStringLiteral("[Content_Types].xml"), serialize(types));
    }
    // Formulas of the other sheets are recomputed as well.
    for (const QString &other : std::as_const(otherSheets)) {
        QByteArray *data = pkg.find(other);
        // Sheets whose raw bytes hold no "<f" cannot contain formulas and are left unparsed. Edits
        // go back through the package's own pointer.
        if (!data || !data->contains("<f"))
            continue;
        pugi::xml_document doc;
        if (parse(doc, data)) {
            dropCachedValues(doc.child("worksheet").child("sheetData"));
            *data = serialize(doc);
        }
    }
    // The workbook relationships are stored after every change to them: a dropped calcChain or
    // added styles.
    pkg.set(wbRelsPath, serialize(wbRels));

    // Everything checked: take it over.
    package = std::move(pkg);
    workbookPath = wbPath;
    sheetPath = firstPath;
    stylesPath = stPath;
    sharedStringsPath = ssPath;
    workbookDoc.reset(wb);
    sheetDoc.reset(sheet);
    stylesDoc.reset(styles);
    // Nodes are taken from the member documents after the reset; nodes of the local documents
    // would belong to objects about to be destroyed.
    sheetEntry = workbookDoc.child("workbook").child("sheets").child("sheet");
    pugi::xml_node ws = sheetDoc.child("worksheet");
    sheetData = ensureChild(ws, "sheetData", kSheetOrder);
    dropCachedValues(sheetData);
    // Full recalculation on load makes the spreadsheet program recompute the formulas whose cached
    // values were dropped.
    pugi::xml_node calcPr = ensureChild(workbookDoc.child("workbook"), "calcPr", kWorkbookOrder);
    if (!calcPr.attribute("fullCalcOnLoad"))
        calcPr.append_attribute("fullCalcOnLoad");
    calcPr.attribute("fullCalcOnLoad").set_value("1");
    // The caches refer to the previous style sheet and shared strings, so they are emptied with
    // it.
    derived.clear();
    boldFonts.clear();
    dateFormat = -1;
    sharedLoaded = false;
    shared.clear();
    index();
    return true;
}

void TWorkbook::Data::index()
{
    rows.clear();
    int lastRow = 0;
    // Rows lacking r, or numbered not above the previous row, take the next number. Example:
    // r="3", none, r="2" become 3, 4, 5.
    for (pugi::xml_node row = sheetData.child("row"); row; row = row.next_sibling("row")) {
        int r = row.attribute("r").as_int(0);
        if (r <= lastRow)
            r = lastRow + 1;
        if (!row.attribute("r"))
            row.append_attribute("r");
        row.attribute("r").set_value(r);
        // spans is an optional hint of a row's cell columns; it is dropped because cells can be
        // added later.
        row.remove_attribute("spans");
        lastRow = r;
        Row &entry = rows[r];
        entry.node = row;
        int lastCol = 0;
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
            int rr = 0, cc = 0;
            // Every cell reference is rewritten from the row's final number, so a reference with a
            // wrong row is corrected. Example in row 5: "A5", an unreadable one, "C5" become A5,
            // B5, C5.
            if (!parseRef(c.attribute("r").value(), &rr, &cc) || cc <= lastCol) {
                cc = lastCol + 1;
                if (!c.attribute("r"))
                    c.append_attribute("r");
            }
            c.attribute("r").set_value(utf8(columnLetters(cc) + QString::number(r)).c_str());
            lastCol = cc;
            entry.cells[cc] = c;
        }
    }
}

TWorkbook::Data::Row &TWorkbook::Data::rowAt(int r)
{
    auto it = rows.find(r);
    if (it != rows.end())
        return it->second;
    // A new row is inserted before the next higher existing row, so the XML keeps rows in rising
    // order as the map does.
    auto next = rows.upper_bound(r);
    pugi::xml_node node = next == rows.end() ? sheetData.append_child("row")
                                             : sheetData.insert_child_before("row", next->second.node);
    node.append_attribute("r") = r;
    Row &entry = rows[r];
    entry.node = node;
    return entry;
}

pugi::xml_node TWorkbook::Data::findCell(int r, int c) const
{
    auto it = rows.find(r);
    if (it == rows.end())
        return {};
    auto cell = it->second.cells.find(c);
    return cell == it->second.cells.end() ? pugi::xml_node() : cell->second;
}

pugi::xml_node TWorkbook::Data::cellAt(int r, int c)
{
    Row &row = rowAt(r);
    auto it = row.cells.find(c);
    if (it != row.cells.end())
        return it->second;
    auto next = row.cells.upper_bound(c);
    pugi::xml_node cell = next == row.cells.end() ? row.node.append_child("c")
                                                  : row.node.insert_child_before("c", next->second);
    cell.append_attribute("r") = utf8(columnLetters(c) + QString::number(r)).c_str();
    // A new cell takes the format of a formatted row, else of its column.
    int style = 0;
    // A row with customFormat passes its s to the new cell, otherwise the column's style is used;
    // 0 means no attribute.
    if (row.node.attribute("customFormat").as_bool())
        style = row.node.attribute("s").as_int(0);
    else
        style = colStyle(c);
    if (style > 0)
        cell.append_attribute("s") = style;
    row.cells[c] = cell;
    return cell;
}

// The cell emptied of its value and type, its style kept, ready for a new value.
pugi::xml_node TWorkbook::Data::setValueNode(int r, int c)
{
    pugi::xml_node cell = cellAt(r, c);
    // All children go: the value, formula and inline text. The cm and vm value metadata goes too,
    // while s stays.
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    cell.remove_attribute("t");
    cell.remove_attribute("cm");
    cell.remove_attribute("vm");
    return cell;
}

void TWorkbook::Data::setStyle(pugi::xml_node cell, int xf)
{
    if (!cell.attribute("s"))
        cell.append_attribute("s");
    cell.attribute("s").set_value(xf);
}

pugi::xml_node TWorkbook::Data::colNode(int c, bool create)
{
    pugi::xml_node ws = sheetDoc.child("worksheet");
    pugi::xml_node cols = ws.child("cols");
    if (!cols && !create)
        return {};
    if (!cols)
        cols = ensureChild(ws, "cols", kSheetOrder);
    // A covering <col> is returned as is when only looking up or when it already spans just c.
    pugi::xml_node before;
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        const int lo = col.attribute("min").as_int(0), hi = col.attribute("max").as_int(0);
        if (c >= lo && c <= hi) {
            if (!create || (lo == c && hi == c))
                return col;
            // Split a range so the column gets a node of its own.
            if (lo < c) {
                // Example: a range 2..5 and c = 3 become 2..2 (copy before), 3..3 (this node) and
                // 4..5 (copy after), all sharing the range's width and style.
                pugi::xml_node left = cols.insert_copy_before(col, col);
                left.attribute("max").set_value(c - 1);
            }
            if (hi > c) {
                pugi::xml_node right = cols.insert_copy_after(col, col);
                right.attribute("min").set_value(c + 1);
            }
            col.attribute("min").set_value(c);
            col.attribute("max").set_value(c);
            return col;
        }
        // The first range above c is where a new <col> goes, keeping the ranges in rising order.
        if (!before && lo > c)
            before = col;
    }
    if (!create)
        return {};
    pugi::xml_node col = before ? cols.insert_child_before("col", before) : cols.append_child("col");
    col.append_attribute("min") = c;
    col.append_attribute("max") = c;
    // A new column gets the default width explicitly, since a <col> is written with a width.
    col.append_attribute("width") = 9.140625;
    return col;
}

int TWorkbook::Data::colStyle(int c)
{
    const pugi::xml_node col = colNode(c, false);
    return col ? col.attribute("style").as_int(0) : 0;
}

int TWorkbook::Data::boldFont(int font)
{
    // Each font index gets one bold copy, reused by later derivations.
    auto it = boldFonts.constFind(font);
    if (it != boldFonts.constEnd())
        return *it;
    pugi::xml_node fonts = ensureChild(stylesDoc.child("styleSheet"), "fonts", kStylesOrder);
    pugi::xml_node source;
    int i = 0;
    for (pugi::xml_node f = fonts.child("font"); f; f = f.next_sibling("font"), ++i)
        if (i == font) {
            source = f;
            break;
        }
    // The copy goes at the end of the font list; an index with no font there gives a new font with
    // only <b>.
    pugi::xml_node copy = source ? fonts.append_copy(source) : fonts.append_child("font");
    copy.remove_child("b");
    copy.prepend_child("b");
    int count = 0;
    for (pugi::xml_node f = fonts.child("font"); f; f = f.next_sibling("font"))
        ++count;
    // The appended copy is the last font, so its index is the count minus one.
    const int id = count - 1;
    boldFonts.insert(font, id);
    return id;
}

int TWorkbook::Data::derive(int xf, const Mods &mods)
{
    // The key holds the source format and every modification, so the same request returns the same
    // new format instead of appending another.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(xf)
                            .arg(int(mods.bold))
                            .arg(mods.numFmt)
                            .arg(int(mods.wrap))
                            .arg(int(mods.left));
    auto it = derived.constFind(key);
    if (it != derived.constEnd())
        return *it;
    pugi::xml_node cellXfs = ensureChild(stylesDoc.child("styleSheet"), "cellXfs", kStylesOrder);
    pugi::xml_node source;
    int count = 0;
    // The loop runs to the end, so count ends as the number of formats and is the index the
    // appended copy will get.
    for (pugi::xml_node x = cellXfs.child("xf"); x; x = x.next_sibling("xf"), ++count)
        if (count == xf)
            source = x;
    // Example: an empty cellXfs gets a default format at 0, and the derived copy lands at 1.
    if (count == 0) { // a style sheet without cell formats: give it the default one
        pugi::xml_node def = cellXfs.append_child("xf");
        for (const char *a : {"numFmtId", "fontId", "fillId", "borderId"})
            def.append_attribute(a) = 0;
        count = 1;
    }
    // An xf index beyond the list is derived from the first format.
    pugi::xml_node copy = source ? cellXfs.append_copy(source) : cellXfs.append_copy(cellXfs.child("xf"));
    auto setAttr = [&](pugi::xml_node node, const char *name, const char *value) {
        if (!node.attribute(name))
            node.append_attribute(name);
        node.attribute(name).set_value(value);
    };
    if (mods.bold) {
        setAttr(copy, "fontId", std::to_string(boldFont(copy.attribute("fontId").as_int(0))).c_str());
        setAttr(copy, "applyFont", "1");
    }
    if (mods.numFmt >= 0) {
        setAttr(copy, "numFmtId", std::to_string(mods.numFmt).c_str());
        setAttr(copy, "applyNumberFormat", "1");
    }
    if (mods.wrap || mods.left) {
        pugi::xml_node align = copy.child("alignment");
        // alignment is prepended because xf's schema puts it before protection and extLst.
        if (!align)
            align = copy.prepend_child("alignment");
        if (mods.wrap)
            setAttr(align, "wrapText", "1");
        if (mods.left)
            setAttr(align, "horizontal", "left");
        setAttr(copy, "applyAlignment", "1");
    }
    const int id = count;
    derived.insert(key, id);
    return id;
}

int TWorkbook::Data::numFmtOf(int xf)
{
    // An index outside the list reads as format 0, so such a cell counts as having no number
    // format.
    pugi::xml_node cellXfs = stylesDoc.child("styleSheet").child("cellXfs");
    int i = 0;
    for (pugi::xml_node x = cellXfs.child("xf"); x; x = x.next_sibling("xf"), ++i)
        if (i == xf)
            return x.attribute("numFmtId").as_int(0);
    return 0;
}

int TWorkbook::Data::ensureDateFormat()
{
    if (dateFormat >= 0)
        return dateFormat;
    pugi::xml_node numFmts = ensureChild(stylesDoc.child("styleSheet"), "numFmts", kStylesOrder);
    // Custom number format ids start at 164, since the format reserves the lower ids for
    // built-ins; starting from 163 makes the first new id 164.
    int maxId = 163;
    for (pugi::xml_node f = numFmts.child("numFmt"); f; f = f.next_sibling("numFmt")) {
        // A matching format already in the styles is reused, and the id is cached in dateFormat
        // for later calls.
        if (std::strcmp(f.attribute("formatCode").value(), "dd\\.mm\\.yyyy") == 0)
            return dateFormat = f.attribute("numFmtId").as_int();
        maxId = std::max(maxId, f.attribute("numFmtId").as_int());
    }
    pugi::xml_node f = numFmts.append_child("numFmt");
    f.append_attribute("numFmtId") = maxId + 1;
    f.append_attribute("formatCode") = "dd\\.mm\\.yyyy";
    return dateFormat = maxId + 1;
}

// A number written into a cell without a number format gets `fmt`; a format the template
// gave the cell is kept.
void TWorkbook::Data::ensureNumberFormat(pugi::xml_node cell, int fmt)
{
    const int xf = styleOf(cell);
    if (numFmtOf(xf) != 0)
        return;
    Mods mods;
    mods.numFmt = fmt;
    setStyle(cell, derive(xf, mods));
}

void TWorkbook::Data::loadShared() const
{
    if (sharedLoaded)
        return;
    // The flag is set before parsing, so a missing or broken part is not read again and texts then
    // come back empty.
    sharedLoaded = true;
    pugi::xml_document doc;
    if (sharedStringsPath.isEmpty() || !parse(doc, package.find(sharedStringsPath)))
        return;
    for (pugi::xml_node si : doc.child("sst").children("si")) {
        QString text;
        // A plain <t> wins; otherwise the runs of rich text are joined without their formatting.
        if (pugi::xml_node t = si.child("t"))
            text = qstr(t.text().get());
        else
            for (pugi::xml_node r : si.children("r"))
                text += qstr(r.child("t").text().get());
        shared.push_back(XlsxUnescape(text));
    }
}

QString TWorkbook::Data::cellText(const pugi::xml_node &cell) const
{
    if (!cell)
        return {};
    const char *type = cell.attribute("t").value();
    if (std::strcmp(type, "inlineStr") == 0) {
        QString text;
        pugi::xml_node is = cell.child("is");
        if (pugi::xml_node t = is.child("t"))
            text = qstr(t.text().get());
        else
            for (pugi::xml_node r : is.children("r"))
                text += qstr(r.child("t").text().get());
        return XlsxUnescape(text);
    }
    const QString v = qstr(cell.child("v").text().get());
    if (std::strcmp(type, "s") == 0) {
        loadShared();
        const qsizetype i = v.toLongLong();
        // An index outside the list gives an empty text.
        return i >= 0 && i < qsizetype(shared.size()) ? shared[size_t(i)] : QString();
    }
    if (std::strcmp(type, "str") == 0)
        return XlsxUnescape(v);
    // Numbers, booleans and errors come back as the raw text of <v>.
    return v;
}

void TWorkbook::Data::applyToColumn(int c, const Mods &mods)
{
    // The column's style and every existing cell in the column are derived. Cells added later take
    // the new column style through cellAt.
    pugi::xml_node col = colNode(c, true);
    if (!col.attribute("style"))
        col.append_attribute("style");
    col.attribute("style").set_value(derive(col.attribute("style").as_int(0), mods));
    for (auto &[r, row] : rows) {
        auto it = row.cells.find(c);
        if (it != row.cells.end())
            setStyle(it->second, derive(styleOf(it->second), mods));
    }
}

bool TWorkbook::Data::finish(QString *err)
{
    // Counts of the style lists and the sheet's extent follow what was added.
    pugi::xml_node styleSheet = stylesDoc.child("styleSheet");
    // The counts of the lists this code can add to are recounted from element children, so
    // comments or other node kinds are not counted.
    for (const char *list : {"numFmts", "fonts", "cellXfs"}) {
        pugi::xml_node node = styleSheet.child(list);
        if (!node)
            continue;
        int count = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                ++count;
        if (!node.attribute("count"))
            node.append_attribute("count");
        node.attribute("count").set_value(count);
    }
    pugi::xml_node ws = sheetDoc.child("worksheet");
    // The extent is updated only when the sheet has a dimension element. With no cells it is "A1",
    // otherwise A1 to the highest column and row that hold cells.
    if (pugi::xml_node dim = ws.child("dimension")) {
        int maxRow = 0, maxCol = 0;
        for (const auto &[r, row] : rows)
            if (!row.cells.empty()) {
                maxRow = std::max(maxRow, r);
                maxCol = std::max(maxCol, row.cells.rbegin()->first);
            }
        const QString ref = maxRow ? QStringLiteral("A1:") + columnLetters(maxCol) + QString::number(maxRow)
                                   : QStringLiteral("A1");
        if (!dim.attribute("ref"))
            dim.append_attribute("ref");
        dim.attribute("ref").set_value(utf8(ref).c_str());
    }
    // A cols element left without any col is removed; the format does not allow it empty.
    if (pugi::xml_node cols = ws.child("cols"); cols && !cols.child("col"))
        ws.remove_child(cols);
    writePrintTitles();
    package.set(workbookPath, serialize(workbookDoc));
    package.set(sheetPath, serialize(sheetDoc));
    package.set(stylesPath, serialize(stylesDoc));
    Q_UNUSED(err);
    return true;
}

// A new workbook starts from the built-in empty package, which passes load's checks.
TWorkbook::TWorkbook()
    : d(std::make_unique<Data>())
{
    TXlsxPackage pkg = EmptyWorkbookPackage();
    const bool loaded = d->load(std::move(pkg), QString());
    Q_ASSERT(loaded);
    Q_UNUSED(loaded);
}

TWorkbook::~TWorkbook() = default;

bool TWorkbook::openTemplate(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        d->error = QStringLiteral("Не найден шаблон отчёта %1").arg(native);
        return false;
    }
    TXlsxPackage pkg;
    QString error;
    if (!pkg.read(path, &error)) {
        d->error = error;
        return false;
    }
    // The template loads into a fresh Data, so a failure keeps the current workbook and records
    // only the error.
    auto fresh = std::make_unique<Data>();
    if (!fresh->load(std::move(pkg), native)) {
        d->error = fresh->error;
        return false;
    }
    d = std::move(fresh);
    return true;
}

QString TWorkbook::errorString() const { return d->error; }

QString TWorkbook::sheetName() const { return qstr(d->sheetEntry.attribute("name").value()); }

QString TWorkbook::cleanSheetName(const QString &name)
{
    QString clean;
    // Forbidden characters, control characters, surrogates and U+FFFE/U+FFFF become "_". Example:
    // "a/b'" becomes "a_b'", and the trailing apostrophe is then removed to give "a_b".
    for (const QChar ch : name) {
        if (QStringLiteral(":\\/?*[]").contains(ch) || ch.unicode() < 0x20 || ch.isSurrogate()
            || ch.unicode() == 0xFFFE || ch.unicode() == 0xFFFF)
            clean += QLatin1Char('_');
        else
            clean += ch;
    }
    // The name is cut to 31 characters before the apostrophes are stripped.
    clean = clean.left(31);
    // A name may not begin or end with an apostrophe, nor be blank.
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char('\'')))
        clean.chop(1);
    if (clean.trimmed().isEmpty())
        clean = QStringLiteral("Лист1");
    return clean;
}

void TWorkbook::setSheetName(const QString &name)
{
    d->sheetEntry.attribute("name").set_value(utf8(cleanSheetName(name)).c_str());
}

void TWorkbook::setText(int row, int col, const QString &text)
{
    if (text.isEmpty()) { // an empty text leaves an empty cell, as in a spreadsheet program
        clearValue(row, col);
        return;
    }
    pugi::xml_node cell = d->setValueNode(row, col);
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    // Text is cut to the cell limit of 32767 characters before escaping, so the stored escape
    // sequences can be longer.
    const QString escaped = XlsxEscape(text.left(32767));
    // xml:space="preserve" keeps blanks at either end when the spreadsheet program reads the cell.
    if (!escaped.isEmpty() && (escaped.front().isSpace() || escaped.back().isSpace()))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(utf8(escaped).c_str());
}

void TWorkbook::setInteger(int row, int col, qint64 value)
{
    d->setValueNode(row, col).append_child("v").text().set(std::to_string(value).c_str());
}

void TWorkbook::setReal(int row, int col, double value)
{
    if (!std::isfinite(value)) {
        clearValue(row, col);
        return;
    }
    // The shortest form that reads back as the same double, e.g. 0.1 is stored as "0.1".
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    d->setValueNode(row, col).append_child("v").text().set(utf8(text).c_str());
}

void TWorkbook::setMoney(int row, int col, TMoney value)
{
    QString text = value.toString();
    // Trailing zeros are chopped and then a bare dot: 12.3400 gives "12.34", 10.0000 gives "10",
    // and -0.0500 gives "-0.05".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    pugi::xml_node cell = d->setValueNode(row, col);
    cell.append_child("v").text().set(utf8(text).c_str());
    d->ensureNumberFormat(cell, kMoneyFormat);
}

void TWorkbook::setDate(int row, int col, QDate date)
{
    if (!date.isValid()) {
        clearValue(row, col);
        return;
    }
    // Days since 30.12.1899, the spreadsheet's day zero.
    const qint64 serial = QDate(1899, 12, 30).daysTo(date);
    pugi::xml_node cell = d->setValueNode(row, col);
    cell.append_child("v").text().set(std::to_string(serial).c_str());
    d->ensureNumberFormat(cell, d->ensureDateFormat());
}

void TWorkbook::setValue(int row, int col, const QVariant &value)
{
    // An empty variant clears the cell instead of writing a value.
    if (value.isNull() || !value.isValid()) {
        clearValue(row, col);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Booleans are stored as the numbers 0 and 1.
    case QMetaType::Bool:
        setInteger(row, col, value.toLongLong());
        break;
    case QMetaType::ULongLong:
        // Values above qint64's maximum cannot be written by setInteger and go in as text.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            setText(row, col, value.toString());
        else
            setInteger(row, col, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setReal(row, col, value.toDouble());
        break;
    case QMetaType::QDate:
        setDate(row, col, value.toDate());
        break;
    // A date-time keeps only its date; the time of day is dropped.
    case QMetaType::QDateTime:
        setDate(row, col, value.toDateTime().date());
        break;
    case QMetaType::QByteArray:
        setText(row, col, QString::fromUtf8(value.toByteArray()));
        break;
    default:
        setText(row, col, value.toString());
        break;
    }
}

// Clearing keeps the cell's node and style, leaving it empty; a missing cell is created for this.
void TWorkbook::clearValue(int row, int col) { d->setValueNode(row, col); }

qint64 TWorkbook::integerAt(int row, int col) const
{
    const QString text = d->cellText(d->findCell(row, col)).trimmed();
    bool ok = false;
    // The text is read as a double and then rounded, so "12.5" gives 13 and a non-numeric or empty
    // cell gives 0.
    const double value = text.toDouble(&ok);
    // Values beyond 9.0e18 give 0 rather than a rounded qint64.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    return qint64(std::llround(value));
}

QString TWorkbook::textAt(int row, int col) const { return d->cellText(d->findCell(row, col)); }

bool TWorkbook::hasFormula(int row, int col) const { return bool(d->findCell(row, col).child("f")); }

void TWorkbook::setBold(int row, int col)
{
    pugi::xml_node cell = d->cellAt(row, col);
    Data::Mods mods;
    mods.bold = true;
    d->setStyle(cell, d->derive(d->styleOf(cell), mods));
}

void TWorkbook::setRowBold(int row)
{
    Data::Row &entry = d->rowAt(row);
    Data::Mods mods;
    mods.bold = true;
    // A row's own s counts only under customFormat, otherwise the row starts from format 0.
    const int rowStyle = entry.node.attribute("customFormat").as_bool() ? entry.node.attribute("s").as_int(0) : 0;
    for (const char *a : {"s", "customFormat"})
        if (!entry.node.attribute(a))
            entry.node.append_attribute(a);
    entry.node.attribute("s").set_value(d->derive(rowStyle, mods));
    entry.node.attribute("customFormat").set_value("1");
    // The existing cells are made bold here; cells added later take the row's s through cellAt.
    for (auto &[c, cell] : entry.cells)
        d->setStyle(cell, d->derive(d->styleOf(cell), mods));
}

void TWorkbook::setLandscapeFitWidthWithGrid()
{
    pugi::xml_node ws = d->sheetDoc.child("worksheet");
    auto setAttr = [](pugi::xml_node node, const char *name, const char *value) {
        if (!node.attribute(name))
            node.append_attribute(name);
        node.attribute(name).set_value(value);
    };
    pugi::xml_node sheetPr = ensureChild(ws, "sheetPr", kSheetOrder);
    setAttr(ensureChild(sheetPr, "pageSetUpPr", kSheetPrOrder), "fitToPage", "1");
    pugi::xml_node print = ensureChild(ws, "printOptions", kSheetOrder);
    setAttr(print, "gridLines", "1");
    setAttr(print, "gridLinesSet", "1");
    pugi::xml_node margins = ensureChild(ws, "pageMargins", kSheetOrder);
    const std::pair<const char *, const char *> defaults[] = {
        {"left", "0.7"}, {"right", "0.7"}, {"top", "0.75"}, {"bottom", "0.75"}, {"header", "0.3"}, {"footer", "0.3"}};
    // Margins are only filled when missing, so a template's own margins stay.
    for (const auto &[name, value] : defaults)
        if (!margins.attribute(name))
            margins.append_attribute(name) = value;
    pugi::xml_node setup = ensureChild(ws, "pageSetup", kSheetOrder);
    setAttr(setup, "orientation", "landscape");
    setAttr(setup, "fitToWidth", "1");
    setAttr(setup, "fitToHeight", "0");
}

bool TWorkbook::saveAs(const QString &path)
{
    // Finish's result decides whether anything is written; the package is written only after the
    // documents have been stored in it.
    if (!d->finish(&d->error))
        return false;
    return d->package.write(path, &d->error);
}

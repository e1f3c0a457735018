/*
 * Turns three XML parts of a workbook into one map from cell reference to value, type and format.
 * Shared strings and style formats are read first, as lists in document order, because the sheet's
 * cells refer to both by index. A part that cannot be fetched arrives as empty bytes, which end
 * its parsing loop at once.
 */
#include "Workbook.h"

#include "ZipMember.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace zvtest {

namespace {

// One entry per si element, even one without text, so that positions keep matching the cells'
// indexes; the t runs of formatted text are joined.
QStringList SharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("si"))
            strings << QString();
        else if (r.isStartElement() && r.name() == QLatin1String("t") && !strings.isEmpty())
            strings.back() += r.readElementText();
    return strings;
}

// The number format code of each cell style, by style index.
std::vector<QString> StyleFormats(const QByteArray &xml)
{
    // Format 14 is built in, so the styles part need not declare it. Other undeclared ids give an
    // empty format.
    std::map<int, QString> codes = {{14, QStringLiteral("mm-dd-yy")}};
    std::vector<QString> formats;
    // Only xf elements inside cellXfs count: cellStyleXfs holds xf elements too, and taking those
    // would shift every style index.
    bool inCellXfs = false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!r.isStartElement())
            continue;
        const auto attr = [&](const char *name) { return r.attributes().value(QLatin1String(name)).toString(); };
        if (r.name() == QLatin1String("numFmt"))
            codes[attr("numFmtId").toInt()] = attr("formatCode");
        else if (r.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (inCellXfs && r.name() == QLatin1String("xf"))
            formats.push_back(codes.count(attr("numFmtId").toInt()) ? codes[attr("numFmtId").toInt()] : QString());
    }
    return formats;
}

} // namespace

std::map<QString, SheetCell> ReadSheet(const QString &xlsxPath)
{
    std::map<QString, SheetCell> cells;
    const QStringList strings = SharedStrings(ZipMember(xlsxPath, QStringLiteral("xl/sharedStrings.xml")));
    const std::vector<QString> formats = StyleFormats(ZipMember(xlsxPath, QStringLiteral("xl/styles.xml")));
    QXmlStreamReader r(ZipMember(xlsxPath, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("c")) {
            ref = r.attributes().value(QLatin1String("r")).toString();
            // Creates the entry before any value is seen, so a cell with only a style is still in
            // the map.
            SheetCell &cell = cells[ref];
            const QString type = r.attributes().value(QLatin1String("t")).toString();
            cell.type = type.isEmpty() ? QStringLiteral("n") : type;
            // Without an s attribute this gives 0, the first style.
            const std::size_t style = r.attributes().value(QLatin1String("s")).toUInt();
            if (style < formats.size())
                cell.format = formats[style];
        } else if (r.name() == QLatin1String("v") && !ref.isEmpty()) {
            SheetCell &cell = cells[ref];
            cell.value = r.readElementText();
            // For a shared string v holds an index: 3 becomes the fourth entry of strings.
            if (cell.type == QLatin1String("s")) {
                const int index = cell.value.toInt();
                cell.value = index < strings.size() ? strings[index] : QString();
            }
        }
    }
    return cells;
}

} // namespace zvtest

// Writing a report out: PDF (the pages as printed), CSV (the detail rows, or a report's totals, its figures in the
// file's own form) and HTML (the pages, each text placed where it prints). Every file goes through a QSaveFile,
// so a failed write leaves no partial file behind.
#include "report/Internal.h"

#include "runtime/Error.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <unistd.h>

namespace zv::report {

namespace {

// Callers depend on this not returning: none of them has a return or a clean-up after the call.
// Both texts go into one arg call, so a "%2" inside a file name is kept as it is and not taken for
// the place of the reason.
[[noreturn]] void Failed(const QString &fileName, const QString &why)
{
    zv::Raise(err::ExportFailed, QStringLiteral("The report could not be exported to \"%1\": %2").arg(fileName, why));
}

// Quotes a cell only when it has to: when it holds a comma, a quote or a line break, or begins or
// ends with white space, which a reader might otherwise trim. An empty cell stays empty, without
// quotes. For example, 3" pipe becomes "3"" pipe" while 3 pipe is returned unchanged.
QString CsvCell(const QString &s)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = !s.isEmpty() && (s.front().isSpace() || s.back().isSpace());
    for (QChar c : s)
        quote = quote || special.contains(c);
    if (!quote)
        return s;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled too.
    QString out = s;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// QString::number ignores the locale, so the decimal sign is a point, as CSS and SVG need: 210
// gives "210.00" even where a comma is usual.
QString Mm(double v)
{
    return QString::number(v, 'f', 2);
}

// Gives #rrggbb; a colour's alpha is dropped.
QString CssColor(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Boxes and lines go into one SVG and the texts follow as positioned blocks. Later elements paint
// over earlier ones, so lines lie over boxes and texts over both.
QString HtmlPage(const Page &page)
{
    const QSizeF s = page.size;
    QString out =
        QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n").arg(Mm(s.width()), Mm(s.height()));
    // The viewBox has the same numbers as the size in millimetres, so one SVG unit is one
    // millimetre and the coordinates below need no scaling.
    out += QStringLiteral("<svg class=\"art\" width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
               .arg(Mm(s.width()), Mm(s.height()));
    for (const PlacedBox &b : page.boxes)
        out +=
            QStringLiteral(
                "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\" stroke-width=\"%7\"/>\n")
                .arg(Mm(b.rect.x()), Mm(b.rect.y()), Mm(b.rect.width()), Mm(b.rect.height()),
                     b.fill.isValid() ? CssColor(b.fill) : QStringLiteral("none"),
                     b.width > 0 ? CssColor(b.color) : QStringLiteral("none"), Mm(b.width));
    for (const PlacedLine &l : page.lines)
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                   .arg(Mm(l.line.x1()), Mm(l.line.y1()), Mm(l.line.x2()), Mm(l.line.y2()), CssColor(l.color),
                        Mm(l.width));
    out += QStringLiteral("</svg>\n");
    for (const PlacedText &t : page.texts) {
        // Right is tested before centre, and a text with neither flag goes left. Vertically the
        // fallback differs: without a bottom or top flag the text is centred.
        const char *h = t.align & Qt::AlignRight ? "flex-end" : t.align & Qt::AlignHCenter ? "center" : "flex-start";
        const char *ta = t.align & Qt::AlignRight ? "right" : t.align & Qt::AlignHCenter ? "center" : "left";
        const char *v = t.align & Qt::AlignBottom ? "flex-end" : t.align & Qt::AlignTop ? "flex-start" : "center";
        // The font name stands between single quotes inside a double-quoted attribute, so its
        // apostrophes are removed and the rest is escaped. The first arg call fills %1 to %9, the
        // second the remaining %10 to %12.
        out += QStringLiteral("<div class=\"t\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;justify-content:%5;"
                              "align-items:%6;text-align:%7;font-family:'%8';font-size:%9pt;%10%11color:%12\"><span>")
                   .arg(Mm(t.rect.x()), Mm(t.rect.y()), Mm(t.rect.width()), Mm(t.rect.height()), QLatin1String(h),
                        QLatin1String(v), QLatin1String(ta), QString(t.font).remove(QLatin1Char('\'')).toHtmlEscaped(),
                        QString::number(t.size))
                   .arg(t.bold ? QStringLiteral("font-weight:bold;") : QString(),
                        t.italic ? QStringLiteral("font-style:italic;") : QString(), CssColor(t.color));
        // Appended rather than passed through arg, so a "%1" in a report's text is printed as
        // written.
        out += t.text.toHtmlEscaped();
        out += QStringLiteral("</span></div>\n");
    }
    out += QStringLiteral("</div>\n");
    return out;
}

// Until commit the bytes are in a temporary file, so an existing file of that name keeps its
// content when opening or writing fails.
void WriteText(const QString &fileName, const QString &text)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        Failed(fileName, f.errorString());
    const QByteArray bytes = text.toUtf8();
    // Compared with the UTF-8 byte count, which exceeds the text's length as soon as it holds a
    // character beyond ASCII.
    if (f.write(bytes) != bytes.size())
        Failed(fileName, f.errorString());
    if (!f.commit())
        Failed(fileName, f.errorString());
}

} // namespace

void Report::ExportTo(const QString &fileName, ExportFormat format)
{
    if (fileName.isEmpty() || QFileInfo(fileName).isDir())
        Failed(fileName, QStringLiteral("it is not a file name"));
    // Lives until the function ends, so it also spans the CsvLines and Pages calls.
    detail::Work work(*this, QStringLiteral("Exporting"));
    switch (format) {
    case ExportFormat::Csv: {
        QString out;
        auto line = [&](const QStringList &cells) {
            QStringList quoted;
            for (const QString &c : cells)
                quoted << CsvCell(c);
            out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        };
        for (const QStringList &cells : CsvLines())
            line(cells);
        WriteText(fileName, out);
        return;
    }
    case ExportFormat::Html: {
        QString out =
            QStringLiteral(
                "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
                "body { background: #d8d8d8; margin: 0; padding: 4mm 0; }\n"
                ".page { position: relative; background: #fff; margin: 0 auto 6mm auto; overflow: hidden; }\n"
                ".art { position: absolute; left: 0; top: 0; }\n"
                ".t { position: absolute; display: flex; overflow: hidden; white-space: pre-wrap; line-height: 1.15; "
                "}\n"
                "@media print { body { background: none; padding: 0; } .page { margin: 0; break-after: page; } }\n"
                "</style>\n</head>\n<body>\n")
                .arg(title_.toHtmlEscaped());
        const std::vector<Page> &pages = Pages();
        work.Phase(QStringLiteral("Writing the pages"), int(pages.size()));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            work.Step(int(i));
            out += HtmlPage(pages[i]);
        }
        out += QStringLiteral("</body>\n</html>\n");
        WriteText(fileName, out);
        return;
    }
    case ExportFormat::Pdf: {
        const std::vector<Page> &pages = Pages();
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly))
            Failed(fileName, f.errorString());
        {
            // The inner block ends the painter and then the writer, both of which write through f,
            // before f is flushed and committed.
            QPdfWriter pdf(&f);
            pdf.setResolution(300);
            pdf.setTitle(title_);
            pdf.setCreator(QStringLiteral("Zorvane"));
            // With no margins, the painter's origin is the paper's corner, so page positions in
            // millimetres need only scaling.
            pdf.setPageLayout(QPageLayout(pageSize_, QPageLayout::Orientation(orientation_), QMarginsF(0, 0, 0, 0)));
            QPainter painter;
            if (!painter.begin(&pdf))
                Failed(fileName, QStringLiteral("the PDF could not be started"));
            // At 300 dots per inch this is about 11.81 pixels per millimetre, so a 210 mm width is
            // about 2480 pixels.
            const double pxPerMm = pdf.resolution() / 25.4;
            // A cancel leaves the file uncommitted: nothing is written.
            work.Phase(QStringLiteral("Writing the pages"), int(pages.size()));
            for (std::size_t i = 0; i < pages.size(); ++i) {
                work.Step(int(i));
                // painter.begin has already opened the first page, so three pages take two newPage
                // calls; one for the first as well would leave a blank sheet in front.
                if (i > 0)
                    pdf.newPage();
                detail::DrawPage(painter, pages[i], pxPerMm);
            }
            // The file's end and its way to the disk are each done in one go: the windows paint before each.
            work.Pass();
            painter.end();
        }
        work.Pass();
        // A large file takes a while to reach the disk: it is flushed there beside, so the commit's own flush
        // finds nothing left to write.
        if (!f.flush())
            Failed(fileName, f.errorString());
        const int fd = f.handle();
        // fdatasync reaches only what the system already holds, hence the f.flush() before it. The
        // descriptor still belongs to f and must not be closed here.
        work.Aside([fd] { ::fdatasync(fd); });
        if (!f.commit())
            Failed(fileName, f.errorString());
        return;
    }
    }
    // Reached only when no case matched, since each case returns at its end.
    Failed(fileName, QStringLiteral("the format is unknown"));
}

} // namespace zv::report

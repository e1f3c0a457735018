// Drawing the page model with QPainter: on the viewer, a printer or a PDF writer alike.
#include "report/Internal.h"

#include "db/Files.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::report {

namespace {

// Texts are measured as a fine printer sets them, so the page model's widths do not depend on the
// screen the report is first shown on.
constexpr int kPaperDpi = 1200;

const QPaintDevice *Paper()
{
    static const QImage paper = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(kPaperDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kPaperDpi / 0.0254));
        return image;
    }();
    return &paper;
}

double WidthMm(const QFontMetricsF &metrics, const QString &text)
{
    return metrics.horizontalAdvance(text) * 25.4 / kPaperDpi;
}

// The characters figures are written with: a text of only these is surely as wide as its length
// times the widest of them at most.
const QString &FigureCharacters()
{
    static const QString chars = QStringLiteral("0123456789$,.-+()% ");
    return chars;
}

// The paper's metrics of a text's font, made once a thread for each font of a report, with the
// width of its widest figure character.
struct Metrics {
    QFontMetricsF metrics;
    double widestFigureMm;
    double lineMm; // a line's height
};

const Metrics &MetricsOf(const PlacedText &t)
{
    struct Entry {
        QString font;
        double size;
        bool bold, italic;
        Metrics m;
    };
    // A deque keeps what it holds in place as it grows, so a reference stays good until the entry is
    // dropped, and only 64 other fonts later.
    thread_local std::deque<Entry> cache;
    for (const Entry &e : cache)
        if (e.size == t.size && e.bold == t.bold && e.italic == t.italic && e.font == t.font)
            return e.m;
    if (cache.size() >= 64)
        cache.pop_front();
    QFontMetricsF metrics(t.Font(), Paper());
    double widest = 0;
    for (QChar c : FigureCharacters())
        widest = std::max(widest, metrics.horizontalAdvance(c) * 25.4 / kPaperDpi);
    cache.push_back({t.font, t.size, t.bold, t.italic, {metrics, widest, metrics.height() * 25.4 / kPaperDpi}});
    return cache.back().m;
}

// Whether `text` fits `widthMm` in its font, measured only when its figure characters might not.
bool Fits(const PlacedText &t, const QString &text, double widthMm)
{
    const Metrics &m = MetricsOf(t);
    // A little to spare for kerning.
    if (double(text.size()) * m.widestFigureMm <= widthMm * 0.98 &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return FigureCharacters().contains(c); }))
        return true;
    return WidthMm(m.metrics, text) <= widthMm;
}

} // namespace

QFont PlacedText::Font() const
{
    QFont f(font);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QString PlacedText::Shown(double widthMm) const
{
    if (text.contains(QLatin1Char('\n')))
        return text;
    if (Fits(*this, text, widthMm))
        return text;
    const QFontMetricsF metrics = MetricsOf(*this).metrics;
    // The longest start that fits with an ellipsis after it, as the grids print theirs.
    const QString dots(QChar(0x2026));
    qsizetype fits = 0, over = text.size();
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        if (WidthMm(metrics, text.left(mid).trimmed() + dots) <= widthMm)
            fits = mid;
        else
            over = mid;
    }
    if (fits == 0 && WidthMm(metrics, dots) > widthMm)
        return QString();
    return text.left(fits).trimmed() + dots;
}

QRectF PlacedText::Ink() const
{
    const QFontMetricsF metrics = MetricsOf(*this).metrics;
    double width = 0;
    for (const QString &line : Shown(rect.width()).split(QLatin1Char('\n')))
        width = std::max(width, WidthMm(metrics, line));
    width = std::min(width, rect.width());
    double left = rect.left();
    if (align & Qt::AlignRight)
        left = rect.right() - width;
    else if (align & Qt::AlignHCenter)
        left = rect.center().x() - width / 2;
    return QRectF(left, rect.top(), width, rect.height());
}

QStringList Page::Texts() const
{
    QStringList out;
    for (const PlacedText &t : texts)
        out << t.text;
    return out;
}

namespace detail {

void FitFigure(PlacedText &t)
{
    if (t.text.isEmpty() || t.text.contains(QLatin1Char('\n')))
        return;
    const double room = t.rect.width();
    if (Fits(t, t.text, room))
        return;
    double width = WidthMm(MetricsOf(t).metrics, t.text);
    // Widths grow with the size almost in step: start from the size that scales to the room, then
    // step down a tenth of a point until it fits, as hinting may round it up.
    const double floor = std::floor(t.size * 7) / 10;
    double size = std::max(floor, std::floor(t.size * room / width * 10) / 10);
    for (;;) {
        t.size = size;
        width = WidthMm(MetricsOf(t).metrics, t.text);
        if (width <= room || size <= floor)
            break;
        size = std::max(floor, std::round((size - 0.1) * 10) / 10);
    }
    if (width <= room)
        return;
    const double more = width - room + 0.01;
    if (t.align & Qt::AlignRight)
        t.rect.setLeft(t.rect.left() - more);
    else if (t.align & Qt::AlignHCenter)
        t.rect.adjust(-more / 2, 0, more / 2, 0);
    else
        t.rect.setRight(t.rect.right() + more);
}

void DrawPage(QPainter &painter, const Page &page, double pxPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto px = [&](const QRectF &r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    auto pen = [&](const QColor &c, double widthMm) {
        QPen p(c);
        p.setWidthF(std::max(widthMm * pxPerMm, 1.0));
        return p;
    };
    for (const PlacedBox &b : page.boxes) {
        painter.setPen(b.width > 0 ? pen(b.color, b.width) : QPen(Qt::NoPen));
        painter.setBrush(b.fill.isValid() ? QBrush(b.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(px(b.rect));
    }
    painter.setBrush(Qt::NoBrush);
    for (const PlacedLine &l : page.lines) {
        painter.setPen(pen(l.color, l.width));
        painter.drawLine(QLineF(l.line.p1() * pxPerMm, l.line.p2() * pxPerMm));
    }
    // Font sizes are points of the page, whatever the device's own resolution.
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double dpi = pxPerMm * 25.4;
    // Texts of one look follow each other: the font and pen change only when the look does.
    const PlacedText *look = nullptr;
    for (const PlacedText &t : page.texts) {
        if (t.text.isEmpty())
            continue;
        if (!look || look->size != t.size || look->bold != t.bold || look->italic != t.italic || look->font != t.font) {
            QFont font = t.Font();
            font.setPointSizeF(t.size * dpi / deviceDpi);
            painter.setFont(font);
        }
        if (!look || look->color != t.color)
            painter.setPen(t.color);
        look = &t;
        const QRectF r = px(t.rect);
        const QString shown = t.Shown(t.rect.width());
        // A text that shows whole on one line within its box's height needs no clip.
        if (shown.size() == t.text.size() && !shown.contains(QLatin1Char('\n')) &&
            MetricsOf(t).lineMm <= t.rect.height()) {
            painter.drawText(r, int(t.align), shown);
            continue;
        }
        painter.save();
        painter.setClipRect(r.adjusted(-1, -1, 1, 1));
        painter.drawText(r, int(t.align), shown);
        painter.restore();
    }
    painter.restore();
}

} // namespace detail

void Report::RenderPage(QPainter &painter, int index, double pixelsPerMm)
{
    const std::vector<Page> &pages = Pages();
    if (index < 0 || index >= int(pages.size()))
        return;
    detail::DrawPage(painter, pages[std::size_t(index)], pixelsPerMm);
}

namespace {

QString NoPrinterHint()
{
    return QStringLiteral("When no printer is set up, show the report in the viewer, choose its Print and print "
                          "to a PDF file.");
}

} // namespace

namespace {

WorkFolderFn workFolderHook;

} // namespace

void SetWorkFolderHook(WorkFolderFn hook)
{
    workFolderHook = std::move(hook);
}

void Report::PrintTo(QPrinter &printer)
{
    detail::Work work(*this, QStringLiteral("Printing"));
    const std::vector<Page> &pages = Pages();
    printer.setFullPage(true);
    printer.setPageSize(pageSize_);
    printer.setPageOrientation(QPageLayout::Orientation(orientation_));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (printer.docName().isEmpty())
        printer.setDocName(title_);
    int first = 1, last = int(pages.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty())
        zv::Raise(err::PrintFailed, QStringLiteral("There is no printer to print on. %1").arg(NoPrinterHint()));
    // A PDF printed to a file is written under a work name beside it and takes the file's name only
    // once whole: a stop midway (a cancel, a failure, the program killed) leaves what stood there before.
    // The work files that prints (or copies) of programs no longer running left in the folder go first. A work
    // file is its owner's alone to read: a report half written is nobody else's; the PDF gets its bits once
    // whole.
    const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    QString part, folder;
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        folder = info.absolutePath() + QLatin1Char('/');
        if (workFolderHook)
            workFolderHook(folder, true);
        zv::db::RemoveStaleWorkFiles(folder);
        part = zv::db::WorkFileName(folder, info.fileName(), "part");
        QFile::remove(part); // this process's own name: only a leftover can stand there
        try {
            ::close(zv::db::CreateWithMode(part, 0600));
        } catch (const zv::Error &) {
            // Left to the printer, which says it could not start.
        }
        printer.setOutputFileName(part);
    }
    const auto putBack = [&] {
        if (!target.isEmpty())
            printer.setOutputFileName(target);
    };
    struct Ended {
        const QString &folder;
        ~Ended()
        {
            if (!folder.isEmpty() && workFolderHook)
                workFolderHook(folder, false);
        }
    } ended{folder};
    QPainter painter;
    if (!painter.begin(&printer)) {
        putBack();
        QFile::remove(part);
        zv::Raise(err::PrintFailed, QStringLiteral("The printer could not be started. %1").arg(NoPrinterHint()));
    }
    const double pxPerMm = printer.resolution() / 25.4;
    try {
        work.Phase(QStringLiteral("Printing the pages"), last - first + 1);
        for (int p = first; p <= last; ++p) {
            work.Step(p - first);
            if (p > first && !printer.newPage()) {
                painter.end();
                zv::Raise(err::PrintFailed, QStringLiteral("The printer failed on page %1.").arg(p));
            }
            detail::DrawPage(painter, pages[std::size_t(p - 1)], pxPerMm);
        }
    } catch (const zv::Error &e) {
        // Nothing reaches the printer, and no file of a half print is kept.
        if (e.Number() == err::Cancelled) {
            printer.abort();
            painter.end();
        }
        putBack();
        QFile::remove(part);
        throw;
    }
    const bool printed = painter.end() && printer.printerState() != QPrinter::Error;
    putBack();
    if (!printed) {
        QFile::remove(part);
        zv::Raise(err::PrintFailed, QStringLiteral("The printer failed."));
    }
    if (!target.isEmpty()) {
        // A file replaced keeps its own permissions, as it did when it was written over in place; a new one
        // gets those of any new file.
        if (QFileInfo::exists(target))
            QFile::setPermissions(part, QFile::permissions(target));
        else
            ::chmod(QFile::encodeName(part).constData(), mode_t(zv::db::NewFileMode())); // else it stays its owner's
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            const int error = errno;
            QFile::remove(part);
            zv::Raise(err::PrintFailed, QStringLiteral("The PDF could not be saved as %1: %2")
                                            .arg(QDir::toNativeSeparators(target), qt_error_string(error)));
        }
    }
}

} // namespace zv::report

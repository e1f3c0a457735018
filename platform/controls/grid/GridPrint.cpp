// Printing: the rows and columns on show, as the grid draws them, page after page; the fixed rows
// head every page. Columns wider than a page go on to further pages of the same rows.
#include "controls/grid/GridView.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QMenu>
#include <QPainter>
#include <QPrinter>

namespace zv::controls {

// Lays the visible rows and columns of a grid out over printer pages and paints them cell by cell.
// Both PrintGrid forms end in Print: one takes a ready printer, the other makes its own and may
// first put it through the print dialog. Print settles page orientation and margins, measures the
// printable area, splits the scrollable columns into bands that fit its width, then runs through
// all scrollable rows once for each band. The page setup has to come first, because the bands and
// page breaks are worked out from the area it leaves.
struct GridPrinter {
    static bool Print(Grid &g, QPrinter &printer, const QString &docName, int orientation, int marginLR, int marginTB);
};

bool GridPrinter::Print(Grid &g, QPrinter &printer, const QString &docName, int orientation, int marginLR, int marginTB)
{
    if (!docName.isEmpty())
        printer.setDocName(docName);
    // Any value other than 1 or 2 leaves the printer's orientation alone; the dialog path relies
    // on this by passing 0.
    if (orientation == 1)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
    QMarginsF margins = printer.pageLayout().margins(QPageLayout::Inch);
    // Margins come in twips, 1440 to the inch, so 720 gives half an inch. A negative value keeps
    // the printer's own margin.
    if (marginLR >= 0)
        margins.setLeft(marginLR / 1440.0), margins.setRight(marginLR / 1440.0);
    if (marginTB >= 0)
        margins.setTop(marginTB / 1440.0), margins.setBottom(marginTB / 1440.0);
    printer.setPageMargins(margins, QPageLayout::Inch);

    QPainter painter;
    if (!painter.begin(&printer))
        zv::Raise(zv::err::FileAccess, QStringLiteral("The printer could not be started"));
    // Lay the page out in screen pixels, then scale to the printer.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // At 600 dots per inch the scale is 6.25, so a printable width of 4800 dots holds 768 grid
    // pixels.
    const double scale = printer.resolution() / 96.0;
    const int pageW = int(page.width() / scale), pageH = int(page.height() / scale);
    painter.scale(scale, scale);
    const int fontDpi = g.View()->logicalDpiY();

    std::vector<int> fixedRows, bodyRows, fixedCols, bodyCols;
    const std::vector<char> shown = g.RowsShown();
    for (int r = 0; r < g.Rows(); ++r)
        if (shown[std::size_t(r)])
            (r < g.FixedRows() ? fixedRows : bodyRows).push_back(r);
    for (int c = 0; c < g.Cols(); ++c)
        if (!g.ColHidden(c) && g.ColWidthPx(c) > 0)
            (c < g.FixedCols() ? fixedCols : bodyCols).push_back(c);

    int headH = 0, fixedW = 0;
    for (int r : fixedRows)
        headH += g.RowHeightPx(r);
    for (int c : fixedCols)
        fixedW += g.ColWidthPx(c);

    // Column bands: as many columns as fit beside the fixed columns.
    std::vector<std::pair<std::size_t, std::size_t>> bands;
    // With fixed columns of 100, a page of 700 and columns of 250 each, two fit (600) and the
    // third (850) opens the next band. The j == i test takes a first column of any width; without
    // it, one wider than the page would never let i advance.
    for (std::size_t i = 0; i < bodyCols.size();) {
        std::size_t j = i;
        int w = fixedW;
        while (j < bodyCols.size() && (j == i || w + g.ColWidthPx(bodyCols[j]) <= pageW))
            w += g.ColWidthPx(bodyCols[j++]);
        bands.emplace_back(i, j);
        i = j;
    }
    // With no scrollable columns, one empty band still gets the fixed columns printed.
    if (bands.empty())
        bands.emplace_back(0, 0);

    bool firstPage = true;
    for (const auto &[b0, b1] : bands) {
        std::size_t next = 0;
        // The body runs before the test, so a grid without scrollable rows still prints its fixed
        // rows.
        do {
            // begin() has already opened the first page, so a new one is asked for only from the
            // second on.
            if (!firstPage)
                printer.newPage();
            firstPage = false;
            int y = 0;
            auto paintRow = [&](int r) {
                const int h = g.RowHeightPx(r);
                int x = 0;
                for (int c : fixedCols) {
                    detail::PaintCell(g, painter, QRect(x, y, g.ColWidthPx(c), h), r, c, true, fontDpi);
                    x += g.ColWidthPx(c);
                }
                // A total's caption runs on over the empty cells of this page after it, drawn over them.
                const std::vector<int> band(bodyCols.begin() + std::ptrdiff_t(b0),
                                            bodyCols.begin() + std::ptrdiff_t(b1));
                // Captions wait until the row's cells are done; painted at once, they would be
                // covered by the cells that follow.
                std::vector<std::pair<QRect, std::size_t>> captions;
                for (std::size_t k = 0; k < band.size(); ++k) {
                    const int c = band[k];
                    const int room = detail::CaptionRoom(g, r, band, k, h, painter.device(), fontDpi);
                    detail::PaintCell(g, painter, QRect(x, y, g.ColWidthPx(c), h), r, c, true, fontDpi, room == 0);
                    if (room > 0)
                        captions.emplace_back(QRect(x, y, room, h), k);
                    x += g.ColWidthPx(c);
                }
                for (const auto &[room, k] : captions)
                    detail::PaintCaption(g, painter, room, r, band, k, g.CellFore(r, band[k]), fontDpi);
                y += h;
            };
            for (int r : fixedRows)
                paintRow(r);
            bool any = false;
            // y already includes the fixed rows. The first row is taken whatever its height, or a
            // row taller than the space left would bring new pages forever.
            while (next < bodyRows.size() && (!any || y + g.RowHeightPx(bodyRows[next]) <= pageH)) {
                paintRow(bodyRows[next++]);
                any = true;
            }
        } while (next < bodyRows.size());
    }
    painter.end();
    return true;
}

bool Grid::PrintGrid(QPrinter &printer, const QString &docName, int orientation, int marginLR, int marginTB)
{
    return GridPrinter::Print(*this, printer, docName, orientation, marginLR, marginTB);
}

bool Grid::PrintGrid(const QString &docName, bool showDialog, int orientation, int marginLR, int marginTB)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!docName.isEmpty())
        printer.setDocName(docName);
    if (orientation == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
    if (showDialog) {
        zv::ui::PrintRequest request;
        request.printer = &printer;
        request.owner = this;
        // Returns false with nothing printed; a printer that fails to start raises an error
        // instead.
        if (!zv::ui::ShowPrinter(request))
            return false;
        // The dialog's choice of orientation stands.
        orientation = 0;
    }
    // Margins of zero or more are applied here, after the dialog, and so replace those chosen in
    // it.
    return GridPrinter::Print(*this, printer, docName, orientation, marginLR, marginTB);
}

} // namespace zv::controls

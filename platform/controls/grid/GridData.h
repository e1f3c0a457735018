#pragma once
// The grid's own storage. Everything the grid shows, saves, prints and exports comes from here; the
// Qt view only mirrors it, so a view rebuild never loses a setting.
#include "controls/grid/GridTypes.h"

#include <QPixmap>
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zv::controls::detail {

// Formatting of one cell; shared between cells until one of them changes (copy on write), so a
// setting over a range costs one object.
struct CellStyle {
    long back = kNoColor;
    long fore = kNoColor;
    int alignment = -1;
    int pictureAlignment = -1;
    signed char bold = -1, italic = -1, underline = -1, strike = -1; // -1: as the grid
    double fontSize = 0; // 0: as the grid
    QString fontName;
    QString format;
    QPixmap picture;
    QVariant data;

    bool IsPlain() const
    {
        return back == kNoColor && fore == kNoColor && alignment < 0 && pictureAlignment < 0 && bold < 0 &&
               italic < 0 && underline < 0 && strike < 0 && fontSize == 0 && fontName.isEmpty() && format.isEmpty() &&
               picture.isNull() && !data.isValid();
    }
};

struct Cell {
    QString text;
    std::shared_ptr<CellStyle> style;
    // The exact figure a rounded text shows (set through cpValue); NaN when the text is all there is.
    // Any new text drops it.
    double value = std::numeric_limits<double>::quiet_NaN();

    void SetText(QString to)
    {
        text = std::move(to);
        value = std::numeric_limits<double>::quiet_NaN();
    }
};

struct Row {
    std::vector<Cell> cells;
    int height = -1; // twips; -1 the default
    bool hidden = false; // RowHidden (the outline hides rows on its own)
    bool merge = false; // MergeRow
    bool subtotal = false; // IsSubtotal
    int level = 0; // RowOutlineLevel: the group column of a subtotal row, -1 the grand total
    int collapsed = outlineExpanded;
    QVariant data; // RowData
};

struct Column {
    QString key;
    int width = -1; // twips; -1 the default
    bool hidden = false;
    int dataType = dtEmpty;
    int alignment = alignGeneralCenter;
    QString format;
    QString comboList;
    bool merge = false; // MergeCol
    QVariant data; // ColData
};

// Every picture a grid's cells have been given, held by the grid: cells let go on another thread then
// never hold the last of a picture, which belongs to the widgets' thread.
using HeldPictures = std::shared_ptr<std::vector<QPixmap>>;
void HoldPicture(HeldPictures &held, const QPixmap &picture);

// A release of cells under way on a worker. A small build that follows it needs none of the memory it
// gives back, but shares the allocator with it: the grid holds the release back while it fills and draws
// such a build. A hold lasts until `Go` or at most `kHoldLimit`, so nothing waits on a release for long.
class ReleaseGate {
public:
    static constexpr std::chrono::milliseconds kHoldLimit{500};
    void Hold() { held_.store(true, std::memory_order_release); }
    void Go();
    // The worker, between rows: waits while the release is held, at most `limit`.
    void Pass(std::chrono::milliseconds limit = kHoldLimit);

private:
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
using Release = std::shared_ptr<ReleaseGate>;

// Storage a rebuild lets go of. The cells of a large grid are freed on a worker thread, so a grid
// replaced by another is not held up by the freeing of the old one; `held` holds their pictures till
// then (a cell's data is a plain value). A few cells are freed at once, on the calling thread, and give
// no release to hold.
Release ReleaseRows(std::vector<Row> &&rows, const HeldPictures &held);
Release ReleaseCells(std::vector<std::vector<Cell>> &&cells, const HeldPictures &held);

} // namespace zv::controls::detail

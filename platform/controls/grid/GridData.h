#pragma once
// The grid's own storage. Everything the grid shows, saves, prints and exports comes from here; the
// Qt view only mirrors it, so a view rebuild never loses a setting.
#include "controls/grid/GridTypes.h"

#include <QPixmap>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zv::controls::detail {

// How many cells hold a style. A copied style starts uncounted: the count belongs to the object.
class StyleRefs {
public:
    StyleRefs() = default;
    StyleRefs(const StyleRefs &) {}
    StyleRefs &operator=(const StyleRefs &) { return *this; }

private:
    friend class StylePtr;
    mutable std::atomic<long> count_{0};
};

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

    StyleRefs refs;
};

// A cell's hold on its style, counted in the style: one pointer a cell. Cells of released rows let go on
// a worker while others share the style, so the count is atomic.
class StylePtr {
public:
    StylePtr() = default;
    StylePtr(std::nullptr_t) {}
    StylePtr(const StylePtr &other) : style_(other.style_) { Take(); }
    StylePtr(StylePtr &&other) noexcept : style_(std::exchange(other.style_, nullptr)) {}
    StylePtr &operator=(const StylePtr &other)
    {
        StylePtr copy(other);
        std::swap(style_, copy.style_);
        return *this;
    }
    StylePtr &operator=(StylePtr &&other) noexcept
    {
        std::swap(style_, other.style_);
        return *this;
    }
    ~StylePtr() { reset(); }
    // A new style, counted once.
    static StylePtr Make(const CellStyle &from = CellStyle())
    {
        StylePtr made;
        made.style_ = new CellStyle(from);
        made.Take();
        return made;
    }

    CellStyle *get() const { return style_; }
    CellStyle &operator*() const { return *style_; }
    CellStyle *operator->() const { return style_; }
    explicit operator bool() const { return style_ != nullptr; }
    long use_count() const { return style_ ? style_->refs.count_.load(std::memory_order_acquire) : 0; }
    void reset()
    {
        if (style_ && style_->refs.count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete style_;
        style_ = nullptr;
    }

private:
    void Take()
    {
        if (style_)
            style_->refs.count_.fetch_add(1, std::memory_order_relaxed);
    }
    CellStyle *style_ = nullptr;
};

// A cell's text lives in its row's block of texts (see Row); the cell holds where.
struct Cell {
    StylePtr style;
    // The exact figure a rounded text shows (set through cpValue); NaN when the text is all there is.
    // Any new text drops it.
    double value = std::numeric_limits<double>::quiet_NaN();
    std::uint32_t textAt = 0; // where its text starts in the row's block
    std::uint32_t textSize = 0;
};

struct Row {
    std::vector<Cell> cells;
    // Every cell's text, one after another: a grid of millions of cells keeps one block of texts a row
    // instead of one a cell. A text replaced by a longer one leaves its room unused until the row's
    // unused room outweighs its texts.
    std::vector<char16_t> chars;
    std::uint32_t unused = 0;
    int height = -1; // twips; -1 the default
    bool hidden = false; // RowHidden (the outline hides rows on its own)
    bool merge = false; // MergeRow
    bool subtotal = false; // IsSubtotal
    int level = 0; // RowOutlineLevel: the group column of a subtotal row, -1 the grand total
    int collapsed = outlineExpanded;
    QVariant data; // RowData

    // Valid until the row's texts change.
    QStringView Text(std::size_t col) const
    {
        const Cell &cell = cells[col];
        return cell.textSize == 0 ? QStringView() : QStringView(chars.data() + cell.textAt, qsizetype(cell.textSize));
    }
    // A new text; the cell's exact figure goes with the old one.
    void SetText(std::size_t col, QStringView text)
    {
        PutText(col, text);
        cells[col].value = std::numeric_limits<double>::quiet_NaN();
    }
    // A new text, the exact figure kept.
    void PutText(std::size_t col, QStringView text);
    // Room for `more` characters of texts to come, made in one step.
    void MakeRoom(std::size_t more)
    {
        if (chars.size() + more > chars.capacity())
            chars.reserve(chars.size() + more);
    }
    // Cells come or go at the end; a text that goes leaves its room unused.
    void Resize(std::size_t cols);
    // Hands every cell and its text to `to`, this row left without cells.
    void TakeCells(Row &to);

private:
    void Compact();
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
    // The grid has gone: once freed, the memory goes back to the system rather than waiting for a next
    // build that will not come.
    void GiveBackWhenDone() { giveBack_.store(true, std::memory_order_release); }
    bool GivesBack() const { return giveBack_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> giveBack_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
using Release = std::shared_ptr<ReleaseGate>;

// Storage a rebuild lets go of. The cells of a large grid are freed on a worker thread, so a grid
// replaced by another is not held up by the freeing of the old one; `held` holds their pictures till
// then (a cell's data is a plain value; a row's data goes on the calling thread). A few cells are freed at
// once, on the calling thread, and give no release to hold.
Release ReleaseRows(std::vector<Row> &&rows, const HeldPictures &held);
// Hands the memory freed so far back to the system, where the C library lets it.
void GiveBackMemory();

} // namespace zv::controls::detail

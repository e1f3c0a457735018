#pragma once
// The grid's own storage. Everything the grid shows, saves, prints and exports comes from here; the
// Qt view only mirrors it, so a view rebuild never loses a setting.
#include "controls/grid/GridTypes.h"

#include <QPixmap>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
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

// Every cell style of the process, by number, so a cell holds four bytes instead of a pointer. Numbers
// of styles gone are given out again; 0 is no style. A style is reached from any thread that holds it.
class StylePool {
public:
    static CellStyle *At(std::uint32_t id)
    {
        return chunks_[id >> kChunkBits].load(std::memory_order_acquire)[id & kChunkMask];
    }
    // Takes `style` on; its number.
    static std::uint32_t Add(CellStyle *style);
    // Deletes the style and frees its number.
    static void Remove(std::uint32_t id);

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
    static std::atomic<CellStyle **> chunks_[std::size_t(1) << (32 - kChunkBits)];
};

// A cell's hold on its style, counted in the style. Cells of released rows let go on a worker while
// others share the style, so the count is atomic.
class StylePtr {
public:
    StylePtr() = default;
    StylePtr(std::nullptr_t) {}
    StylePtr(const StylePtr &other) : id_(other.id_) { Take(); }
    StylePtr(StylePtr &&other) noexcept : id_(std::exchange(other.id_, 0)) {}
    StylePtr &operator=(const StylePtr &other)
    {
        StylePtr copy(other);
        std::swap(id_, copy.id_);
        return *this;
    }
    StylePtr &operator=(StylePtr &&other) noexcept
    {
        std::swap(id_, other.id_);
        return *this;
    }
    ~StylePtr() { reset(); }
    // A new style, counted once.
    static StylePtr Make(const CellStyle &from = CellStyle())
    {
        auto *style = new CellStyle(from);
        style->refs.count_.store(1, std::memory_order_relaxed);
        StylePtr made;
        made.id_ = StylePool::Add(style);
        return made;
    }

    CellStyle *get() const { return id_ ? StylePool::At(id_) : nullptr; }
    CellStyle &operator*() const { return *get(); }
    CellStyle *operator->() const { return get(); }
    explicit operator bool() const { return id_ != 0; }
    long use_count() const { return id_ ? get()->refs.count_.load(std::memory_order_acquire) : 0; }
    void reset()
    {
        if (id_ && get()->refs.count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            StylePool::Remove(id_);
        id_ = 0;
    }
    // The style's number: for a caller that drops the counts of many cells at once (Drop) and then frees
    // the cells as they lie, as a grid let go does.
    std::uint32_t Id() const { return id_; }
    // `n` counts of style `id` dropped in one step.
    static void Drop(std::uint32_t id, long n)
    {
        if (id && n > 0 && StylePool::At(id)->refs.count_.fetch_sub(n, std::memory_order_acq_rel) == n)
            StylePool::Remove(id);
    }

private:
    void Take()
    {
        if (id_)
            get()->refs.count_.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint32_t id_ = 0;
};

// Memory for rows' cells and entries. While a thread packs (a large build on the grid's own thread), what
// it takes lies one after another in blocks of 2 MiB, so letting that grid go frees a few blocks instead of
// two heap blocks a row; a block goes once nothing in it is held any more, whichever thread lets it go.
// Blocks gone are kept for the next build, up to a bound, and handed back with GiveBackMemory.
class RowMemory {
public:
    // `bytes` from this thread's block under way while it packs, else from the heap; `packed` says which.
    static void *Take(std::size_t bytes, bool &packed);
    static void Give(void *at, bool packed) noexcept;
    // The packed piece at `at` grown from `bytes` to `more` where it lies, when it was the last taken from
    // this thread's block under way and the block has the room; false otherwise.
    static bool Extend(void *at, std::size_t bytes, std::size_t more) noexcept;
    // This thread's block under way takes nothing more: it goes with the last of what it holds.
    static void Seal() noexcept;
    // The blocks kept for the next build, back to the system.
    static void GiveBackKept() noexcept;
};

// While one lives on a thread (and `on`), what that thread takes of RowMemory is packed.
class Packing {
public:
    explicit Packing(bool on);
    ~Packing();
    Packing(const Packing &) = delete;
    Packing &operator=(const Packing &) = delete;

private:
    bool on_;
};

// A row's cells or entries: a vector's behaviour in 16 bytes, its memory from RowMemory.
template <class T>
class RowArray {
public:
    RowArray() = default;
    RowArray(const RowArray &other) { Append(other.begin(), other.end()); }
    RowArray(RowArray &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          room_(std::exchange(other.room_, 0))
    {}
    RowArray &operator=(const RowArray &other)
    {
        if (this != &other) {
            clear();
            Append(other.begin(), other.end());
        }
        return *this;
    }
    RowArray &operator=(RowArray &&other) noexcept
    {
        if (this != &other) {
            Free();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            room_ = std::exchange(other.room_, 0);
        }
        return *this;
    }
    ~RowArray() { Free(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return room_ & ~kPacked; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }

    void reserve(std::size_t n)
    {
        if (n > capacity())
            Regrow(n);
    }
    void resize(std::size_t n)
    {
        if (n > capacity())
            Regrow(size_ + std::max<std::size_t>(size_, n - size_));
        for (std::size_t i = size_; i < n; ++i)
            new (data_ + i) T();
        for (std::size_t i = n; i < size_; ++i)
            data_[i].~T();
        size_ = std::uint32_t(n);
    }
    // The elements go, the memory stays.
    void clear() { resize(0); }
    // The memory goes, its elements not destroyed: for a caller that has let go of what they held.
    void FreeAsLeft() noexcept
    {
        if (data_)
            RowMemory::Give(data_, (room_ & kPacked) != 0);
        data_ = nullptr;
        size_ = room_ = 0;
    }
    // The elements and the memory go.
    void Free() noexcept
    {
        if (!data_)
            return;
        std::destroy(begin(), end());
        RowMemory::Give(data_, (room_ & kPacked) != 0);
        data_ = nullptr;
        size_ = room_ = 0;
    }

private:
    static constexpr std::uint32_t kPacked = 0x80000000u;
    void Regrow(std::size_t n)
    {
        // A row's piece taken last grows where it lies: its first text's room is often only a guess.
        if ((room_ & kPacked) && RowMemory::Extend(data_, capacity() * sizeof(T), n * sizeof(T))) {
            room_ = std::uint32_t(n) | kPacked;
            return;
        }
        bool packed = false;
        T *to = static_cast<T *>(RowMemory::Take(n * sizeof(T), packed));
        std::uninitialized_move(begin(), end(), to);
        const std::uint32_t size = size_;
        Free();
        data_ = to;
        size_ = size;
        room_ = std::uint32_t(n) | (packed ? kPacked : 0);
    }
    void Append(const T *from, const T *to)
    {
        const auto n = std::size_t(to - from);
        if (n == 0)
            return;
        reserve(size_ + n);
        std::uninitialized_copy(from, to, data_ + size_);
        size_ += std::uint32_t(n);
    }

    T *data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t room_ = 0; // capacity, its top bit set when packed
};

// A cell's text and exact figure live in its row's block (see Row); the cell holds where.
struct Cell {
    StylePtr style;
    // Where its entry lies in the row's block, one past the start of its head; 0 none.
    std::uint32_t entry = 0;
};
static_assert(sizeof(Cell) == 8, "a grid holds millions of cells");

// A row's data: seldom set, so a row without it holds a pointer's room, not a variant's.
class SparseData {
public:
    SparseData() = default;
    SparseData(const SparseData &other) : data_(other.data_ ? std::make_unique<QVariant>(*other.data_) : nullptr) {}
    SparseData(SparseData &&) noexcept = default;
    SparseData &operator=(const SparseData &other)
    {
        if (this != &other)
            data_ = other.data_ ? std::make_unique<QVariant>(*other.data_) : nullptr;
        return *this;
    }
    SparseData &operator=(SparseData &&) noexcept = default;
    QVariant Get() const { return data_ ? *data_ : QVariant(); }
    void Set(const QVariant &data) { data_ = data.isValid() ? std::make_unique<QVariant>(data) : nullptr; }

private:
    std::unique_ptr<QVariant> data_;
};

// A copy of one cell's text. The block keeps most texts at a byte a character, so a reader gets the
// characters here: a short text in the object itself (no allocation, so whole grids are read on several
// threads as cheaply as before), a long one in a string. Deliberately not a QStringView: a view of a
// temporary copy would dangle, so readers ask for view() while they hold the copy.
class CellText {
public:
    static constexpr qsizetype kInline = 64;

    CellText() = default;
    CellText(const CellText &other) : size_(other.size_), long_(other.long_)
    {
        if (size_ <= kInline)
            std::copy_n(other.short_, size_, short_);
    }
    CellText &operator=(const CellText &other)
    {
        if (this != &other) {
            size_ = other.size_;
            long_ = other.long_;
            if (size_ <= kInline)
                std::copy_n(other.short_, size_, short_);
        }
        return *this;
    }

    QStringView view() const { return size_ <= kInline ? QStringView(short_, size_) : QStringView(long_); }
    QString toString() const
    {
        return size_ <= kInline ? QString(reinterpret_cast<const QChar *>(short_), size_) : long_;
    }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

private:
    friend struct Row;
    // Room for `size` characters, to be written by the caller.
    char16_t *Fill(qsizetype size);

    qsizetype size_ = 0;
    char16_t short_[kInline];
    QString long_;
};

// An exact figure as a row's block keeps it. Most are whole numbers or amounts of two or four decimals:
// those are kept as a whole number scaled by 1, 100 or 10,000 in one to four bytes after a tag byte, when
// it reads back to the very same double; any other as its eight bytes after the tag.
struct Figure {
    std::uint8_t bytes[1 + sizeof(double)];
    std::uint8_t size = 0; // 0: none (NaN)

    static Figure Of(double value);
    // The figure whose tag is at `at`.
    static double Read(const std::uint8_t *at);
    static std::uint32_t SizeAt(const std::uint8_t *at)
    {
        return (*at & 3) == kRaw ? 1 + sizeof(double) : 2 + (*at >> 2 & 3);
    }

private:
    static constexpr std::uint8_t kRaw = 3;
};

struct Row {
    RowArray<Cell> cells;
    // Every cell's entry, one after another: a head of its text's length and kind, the cell's exact
    // figure when it has one (see Figure), then the text. A grid of millions of cells keeps one block a
    // row instead of one a cell. A text of narrow characters takes a byte each (see NarrowByte), any other
    // two (UTF-16, the low byte first, at whatever offset it falls). The head is a byte for texts under 32 characters,
    // a byte more for each further 7 bits of length. An entry replaced by a longer one leaves its room unused until the
    // row's unused room outweighs its entries. A figure without a text is an entry of an empty text.
    RowArray<std::uint8_t> chars;
    std::uint32_t unused = 0; // bytes
    int height = -1; // twips; -1 the default
    bool hidden = false; // RowHidden (the outline hides rows on its own)
    bool merge = false; // MergeRow
    bool subtotal = false; // IsSubtotal
    int level = 0; // RowOutlineLevel: the group column of a subtotal row, -1 the grand total
    int collapsed = outlineExpanded;
    SparseData data; // RowData

    CellText Text(std::size_t col) const;
    // The same text as a string, in one step.
    QString String(std::size_t col) const;
    // Its length, read from the block without copying it.
    qsizetype TextSize(std::size_t col) const { return StoredAt(cells[col]).size; }
    // The columns whose texts hold one of the ASCII characters of `set`, looked for where the texts lie,
    // added to `cols` in their order.
    void ColsHolding(std::string_view set, std::vector<int> &cols) const;
    bool HasText(std::size_t col) const
    {
        const std::uint32_t at = cells[col].entry;
        // Any length bit set: an empty text's head holds at most its kind and figure bits.
        return at != 0 && (chars[at - 1] & ~(kWide | kFigure)) != 0;
    }
    // The two cells hold the same text (each text is stored in one way only).
    bool SameText(std::size_t col, const Row &other, std::size_t otherCol) const;
    // Compares the texts as QStringView::compare does.
    int CompareText(std::size_t col, const Row &other, std::size_t otherCol, Qt::CaseSensitivity cs) const;
    // The bytes `text` takes in the block, with its exact figure.
    static std::size_t Room(QStringView text, const Figure &figure)
    {
        return Room(std::size_t(text.size()), !IsNarrow(text), figure.size);
    }
    // The exact figure a rounded text shows; NaN when the text is all there is.
    double Value(std::size_t col) const
    {
        const Stored s = StoredAt(cells[col]);
        return s.figure ? Figure::Read(s.figure) : std::numeric_limits<double>::quiet_NaN();
    }
    // Sets the exact figure (NaN: none), the text kept.
    void SetValue(std::size_t col, double value);
    // A new text; the cell's exact figure goes with the old one.
    void SetText(std::size_t col, QStringView text) { Put(col, text, std::numeric_limits<double>::quiet_NaN()); }
    // A new text, the exact figure kept.
    void PutText(std::size_t col, QStringView text) { Put(col, text, Value(col)); }
    // A new text and its exact figure (NaN: none).
    void Put(std::size_t col, QStringView text, double value) { Put(col, text, Figure::Of(value)); }
    void Put(std::size_t col, QStringView text, const Figure &figure);
    // Room for `more` bytes of entries to come, made in one step.
    void MakeRoom(std::size_t more)
    {
        if (chars.size() + more > chars.capacity())
            chars.reserve(chars.size() + more);
    }
    // Cells come or go at the end; an entry that goes leaves its room unused.
    void Resize(std::size_t cols);
    // Hands every cell and its entry to `to`, this row left without cells.
    void TakeCells(Row &to);

private:
    // The head's first byte: these two bits, a bit saying more bytes of length follow, five of length.
    static constexpr std::uint8_t kWide = 1; // two bytes a character
    static constexpr std::uint8_t kFigure = 2; // an exact figure follows the head
    static constexpr std::uint8_t kMore = 4;
    static constexpr unsigned kFirstBits = 5;
    // A stored entry as its head tells it.
    struct Stored {
        const std::uint8_t *at = nullptr; // its first character
        const std::uint8_t *figure = nullptr; // its exact figure's tag, if it has one
        std::uint32_t size = 0; // characters
        bool wide = false; // two bytes a character
        std::uint32_t Bytes() const { return wide ? size * 2 : size; }
    };
    // Every character has a byte of its own (see NarrowByte).
    static bool IsNarrow(QStringView text);
    static std::uint32_t HeadSize(std::uint32_t size)
    {
        std::uint32_t head = 1;
        for (size >>= kFirstBits; size != 0; size >>= 7)
            ++head;
        return head;
    }
    static std::size_t Room(std::size_t size, bool wide, std::size_t figure)
    {
        if (size == 0 && figure == 0)
            return 0;
        return HeadSize(std::uint32_t(size)) + figure + (wide ? 2 * size : size);
    }
    static Stored Read(const std::uint8_t *head);
    Stored StoredAt(const Cell &cell) const { return cell.entry == 0 ? Stored{} : Read(chars.data() + cell.entry - 1); }
    std::uint32_t RoomOf(const Cell &cell) const
    {
        if (cell.entry == 0)
            return 0;
        const Stored s = StoredAt(cell);
        return std::uint32_t(s.at - (chars.data() + cell.entry - 1)) + s.Bytes();
    }
    // Writes the head, the figure and the characters from `at`.
    static void Write(std::uint8_t *at, QStringView text, bool wide, const Figure &figure);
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
// such a build. Rows let go while the grid is batching are held from the start, until the next build
// shows its size, since its statement shares the allocator too; a large build then waits for them to be
// freed, so that its rows take their memory. A hold lasts until `Go` or at most `kHoldLimit`, so nothing
// waits on a release for long.
class ReleaseGate {
public:
    static constexpr std::chrono::milliseconds kHoldLimit{500};
    void Hold() { held_.store(true, std::memory_order_release); }
    bool Held() const { return held_.load(std::memory_order_acquire); }
    void Go();
    // Lets the release go and waits until it is done, at most `limit`.
    void Finish(std::chrono::milliseconds limit = kHoldLimit);
    // The worker: every row freed.
    void Done();
    // The worker, between rows: waits while the release is held, at most `limit`.
    void Pass(std::chrono::milliseconds limit = kHoldLimit);
    // The grid has gone: once freed, the memory goes back to the system rather than waiting for a next
    // build that will not come.
    void GiveBackWhenDone() { giveBack_.store(true, std::memory_order_release); }
    bool GivesBack() const { return giveBack_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> giveBack_{false};
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};
using Release = std::shared_ptr<ReleaseGate>;

// Storage a rebuild lets go of. The cells of a large grid are freed on a worker thread, so a grid
// replaced by another is not held up by the freeing of the old one; `held` holds their pictures till
// then (a cell's data is a plain value; a row's data goes on the calling thread). A few cells are freed at
// once, on the calling thread, and give no release to hold. `hold`: the worker waits at its first row
// until the release is let go.
Release ReleaseRows(std::vector<Row> &&rows, const HeldPictures &held, bool hold = false);
// Hands the memory freed so far back to the system, where the C library lets it.
void GiveBackMemory();

} // namespace zv::controls::detail

/*
 * Keeps a table in its own storage and shows it through a Qt table view whose model covers the
 * cells after the fixed ones; the fixed rows and columns are drawn by the headers and the corner
 * button. Each row packs its texts into one block of bytes, formats are counted styles shared
 * between cells, and large sets of dropped rows are freed on a worker. Setters change the storage
 * first and then bring the view into step, with syncing_ raised to mute the signals this causes.
 * While redraw is off they leave the view alone, and SetRedraw rebuilds it at the end.
 */
#include "controls/grid/Grid.h"

#include "controls/grid/GridValues.h"
#include "controls/grid/GridView.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv::controls {

using detail::CellStyle;
using detail::Column;

namespace detail {
namespace {

// Below this many cells the texts are freed where they are let go: a worker's start would cost more.
constexpr std::size_t kReleaseOnWorker = 20000;

// A build of at most this many cells takes fresh memory at little cost, so a release under way waits
// for it (a 10,000-row list of 20 columns is 200,000). A larger one wants the memory given back meanwhile.
constexpr std::size_t kSmallBuild = 400000;

} // namespace
} // namespace detail

// ---------------------------------------------------------------- colours and keys

QColor ToQColor(long color)
{
    if (color == kNoColor)
        return QColor();
    // A system colour held as a signed 32-bit number arrives negative: -2147483633 is 0x8000000F.
    // The mask brings back its bit pattern for the test of the top bit.
    if (color < 0)
        color &= 0xFFFFFFFFL;
    // With the top bit set, the low byte picks a palette colour, so these colours follow the
    // application's palette. A number not listed gives the window colour.
    if (color & 0x80000000L) {
        const QPalette pal = QApplication::palette();
        switch (color & 0xFF) {
        case 0x05: return pal.color(QPalette::Base);
        case 0x08: return pal.color(QPalette::Text);
        case 0x0C: return pal.color(QPalette::Dark);
        case 0x0D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
        case 0x12: return pal.color(QPalette::ButtonText);
        default: return pal.color(QPalette::Window);
        }
    }
    // Red lies in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// An invalid colour and kNoColor stand for each other both ways. A system colour does not survive
// the round trip: it comes back as the plain red, green and blue it had at that moment.
long FromQColor(const QColor &color)
{
    if (!color.isValid())
        return kNoColor;
    return RGBColor(color.red(), color.green(), color.blue());
}

namespace {

// The relative luminance of a colour: 0 black, 1 white.
double Luminance(const QColor &c)
{
    // Undoes the gamma curve of a channel, since the weights below hold for linear light.
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Runs from 1 for two equal colours to 21 for black and white, (1 + 0.05) / (0 + 0.05). The order
// of the two arguments does not matter.
double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Two colours of one hue: red on a darker or lighter red.
bool SameHue(const QColor &a, const QColor &b)
{
    const double ha = a.hslHueF(), hb = b.hslHueF();
    // Greys have no hue (Qt gives -1), and a faint colour's hue hardly shows, so neither counts as
    // being of one hue with anything.
    if (ha < 0 || hb < 0 || a.hslSaturationF() < 0.2 || b.hslSaturationF() < 0.2)
        return false;
    // Hue is a circle: 0.97 and 0.02 lie 0.95 apart one way but 0.05 the other, within the twelfth
    // of a turn allowed.
    const double apart = std::fabs(ha - hb);
    return std::min(apart, 1.0 - apart) < 30.0 / 360.0;
}

// Text and its back blur into one below the first ratio, or below the second when both are of one
// hue; above them the program's own pairs (red figures on white, grey, yellow or green rows) keep
// their colours.
constexpr double kClashingContrast = 2.0;
constexpr double kClashingContrastOfOneHue = 3.0;

} // namespace

QColor ReadableOn(const QColor &fore, const QColor &back)
{
    if (!fore.isValid() || !back.isValid())
        return fore;
    // Red on white has a contrast of about 4 and is kept. Yellow on white has about 1.07, so the
    // text turns black, which stands out better there than white.
    const double contrast = Contrast(fore, back);
    if (contrast >= kClashingContrastOfOneHue || (contrast >= kClashingContrast && !SameHue(fore, back)))
        return fore;
    const QColor black(Qt::black), white(Qt::white);
    return Contrast(black, back) >= Contrast(white, back) ? black : white;
}

int KeyCodeFromQt(int key)
{
    // F1 is 112, so F5 gives 116. Qt numbers the letters and digits by their ASCII codes, so those
    // pass through unchanged below.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Menu: return 93;
    default: return key & 0xFFFF;
    }
}

int ShiftFromQt(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? shShift : 0) | (m & Qt::ControlModifier ? shCtrl : 0) |
           (m & Qt::AltModifier ? shAlt : 0);
}

int ButtonFromQt(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? mbLeft : 0) | (b & Qt::RightButton ? mbRight : 0) |
           (b & Qt::MiddleButton ? mbMiddle : 0);
}

// ---------------------------------------------------------------- construction

static constexpr int kDefaultColPx = 64;

Grid::Grid(QWidget *parent) : QWidget(parent)
{
    // Two rows and two columns, one of each fixed.
    cols_.resize(2);
    rows_.resize(2);
    for (auto &r : rows_)
        r.cells.resize(cols_.size());
    // The rows and columns are sized before these are made and joined, because they read the
    // storage through the grid.
    model_ = new detail::GridModel(this);
    view_ = new detail::GridView(this);
    topHeader_ = new detail::FixedRowsHeader(this);
    leftHeader_ = new detail::FixedColsHeader(this);
    delegate_ = new detail::GridDelegate(this);
    view_->setHorizontalHeader(topHeader_);
    view_->setVerticalHeader(leftHeader_);
    view_->setItemDelegate(delegate_);
    view_->setModel(model_);
    view_->setCornerButtonEnabled(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A minimum of 0 lets a column or row of no size really vanish; Qt's own minimum would keep a
    // strip of it.
    topHeader_->setMinimumSectionSize(0);
    topHeader_->setDefaultSectionSize(kDefaultColPx);
    topHeader_->setHighlightSections(false);
    topHeader_->setSectionsClickable(false);
    leftHeader_->setMinimumSectionSize(0);
    leftHeader_->setHighlightSections(false);
    leftHeader_->setSectionsClickable(false);
    leftHeader_->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    leftHeader_->setSectionResizeMode(QHeaderView::Fixed);
    // Qt gives no accessor for the corner button, so it is found as the view's button child. Later
    // uses test it for null.
    corner_ = view_->findChild<QAbstractButton *>();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    // Mouse events of a scroll area go to its viewport, so the filter sits there and on the
    // headers' viewports. Tracking brings moves with no button down as well.
    view_->viewport()->installEventFilter(this);
    view_->viewport()->setMouseTracking(true);
    for (QHeaderView *h : {static_cast<QHeaderView *>(topHeader_), static_cast<QHeaderView *>(leftHeader_)}) {
        h->viewport()->installEventFilter(this);
        h->viewport()->setMouseTracking(true);
    }
    if (corner_) {
        corner_->installEventFilter(this);
        corner_->setMouseTracking(true);
    }

    connect(topHeader_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A resize made by the grid itself runs with syncing_ raised and stops here, so only other
        // resizes, the user's drags, write the width back and raise AfterUserResize.
        if (syncing_)
            return;
        // The model starts after the fixed columns: with one fixed column, section 0 is grid
        // column 1.
        const int c = logical + fixedCols_;
        if (c < Cols() && !topHeader_->isSectionHidden(logical)) {
            cols_[std::size_t(c)].width = PixelsToTwips(size);
            emit AfterUserResize(-1, c);
        }
    });
    connect(leftHeader_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (syncing_)
            return;
        const int r = logical + fixedRows_;
        if (r < Rows() && !leftHeader_->isSectionHidden(logical)) {
            rows_[std::size_t(r)].height = PixelsToTwips(size);
            emit AfterUserResize(r, -1);
        }
    });
    connect(topHeader_, &QHeaderView::sectionMoved, this, &Grid::ColumnDragged);
    connect(topHeader_, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!(explorerBar_ & ebSort))
            return;
        const int c = logical + fixedCols_;
        // A second click on the column sorted ascending turns it round; another column, or a third
        // click, starts ascending again.
        int order = (sortColumnByHeader_ == c && sortOrderByHeader_ == sortGenericAscending) ? sortGenericDescending
                                                                                             : sortGenericAscending;
        emit BeforeSort(c, order);
        // An order of sortNone coming back from BeforeSort stops the sort before the column and
        // order are remembered, so the next click picks the same direction again.
        if (order == sortNone)
            return;
        sortColumnByHeader_ = c;
        sortOrderByHeader_ = order;
        SortRows(fixedRows_, Rows() - 1, c, c, order);
        emit AfterSort(c, order);
    });
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &Grid::ScrollChanged);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Grid::ScrollChanged);

    // Needs the model, the headers and the connections above. It gives the view its first sizes,
    // hidden flags and current cell.
    Relayout();
    ApplyHeaderModes();
}

Grid::~Grid()
{
    // First the memory matters: the packing is sealed, and a release still running is told to give
    // its memory back. It is then let go, so it does not stand at its gate for an idle moment that
    // this grid was to report.
    EndPacking();
    if (release_)
        release_->GiveBackWhenDone();
    LetReleaseGo();
    // The view and its headers read the grid's storage while they go: let them go first.
    syncing_ = true;
    // The filter itself reads view_ and the headers, so it comes off before they are deleted.
    view_->viewport()->removeEventFilter(this);
    topHeader_->viewport()->removeEventFilter(this);
    leftHeader_->viewport()->removeEventFilter(this);
    if (corner_)
        corner_->removeEventFilter(this);
    delete view_;
    view_ = nullptr;
    // A large grid's memory is handed back as it goes, so a closed window leaves no heap behind it.
    const std::size_t cells = rows_.size() * cols_.size();
    // Swapping with an empty vector frees the list's own room too, which clear() would keep. The
    // cell count is taken before this, while there is still something to count.
    std::vector<detail::Row>().swap(rows_);
    if (cells >= detail::kSmallBuild)
        detail::GiveBackMemory();
    else
        detail::RowMemory::GiveBackKept();
}

QTableView *Grid::View() const
{
    return view_;
}

// ---------------------------------------------------------------- checks and storage helpers

void Grid::CheckRow(int row) const
{
    if (row < 0 || row >= Rows())
        zv::Raise(zv::err::SubscriptRange, QStringLiteral("Invalid row number %1").arg(row));
}

void Grid::CheckCol(int col) const
{
    if (col < 0 || col >= Cols())
        zv::Raise(zv::err::SubscriptRange, QStringLiteral("Invalid column number %1").arg(col));
}

void Grid::CheckCell(int row, int col) const
{
    CheckRow(row);
    CheckCol(col);
}

// Styles are shared between cells and copied when written. A cell without a style gets a fresh
// one, a style with other holders is copied, and one held by this cell alone changes in place. A
// style changed without going through here would change for each cell that shares it.
CellStyle &Grid::WritableStyle(detail::Cell &cell)
{
    if (!cell.style)
        cell.style = detail::StylePtr::Make();
    else if (cell.style.use_count() > 1)
        cell.style = detail::StylePtr::Make(*cell.style);
    return *cell.style;
}

// Null means that the cell has no settings of its own and the column's, the fixed cells' or the
// palette's apply.
const CellStyle *Grid::StyleOf(int row, int col) const
{
    return CellAt(row, col).style.get();
}

// ---------------------------------------------------------------- structure

int Grid::Rows() const
{
    return int(rows_.size());
}
int Grid::Cols() const
{
    return int(cols_.size());
}

namespace detail {

// The high bits of a style's id pick a chunk here and the low bits a slot in it. The pool grows by
// whole chunks, so slots already handed out do not move.
std::atomic<CellStyle **> StylePool::chunks_[std::size_t(1) << (32 - kChunkBits)];

namespace {

std::mutex &PoolLock()
{
    static std::mutex lock;
    return lock;
}
// Ids start at 1 because 0 stands for a cell without a style.
struct PoolIds {
    std::uint32_t next = 1;
    std::vector<std::uint32_t> free;
};
PoolIds &Ids()
{
    static PoolIds ids;
    return ids;
}

// A text of two bytes a character is copied a character at a time, the low byte first: the C library's copy
// of these short texts cost several times the loop.
void PutWide(std::uint8_t *to, const char16_t *from, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        to[2 * i] = std::uint8_t(from[i]);
        to[2 * i + 1] = std::uint8_t(from[i] >> 8);
    }
}

// The inverse of PutWide: the bytes 0xAC and 0x20 give U+20AC.
void GetWide(char16_t *to, const std::uint8_t *from, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        to[i] = char16_t(from[2 * i] | from[2 * i + 1] << 8);
}

// The characters past Latin-1 that money and figures are written with in other regional settings, each kept
// in a byte of Latin-1's control characters (U+0080 to U+009F, which are kept two bytes each instead): a
// German or French grid's amounts take the room, and the reading, of an Australian one's.
constexpr char16_t kNarrowExtra[32] = {
    u'\u20AC', u'\u202F', u'\u2019', u'\u2009', u'\u2212', u'\u2030', u'\u2013', u'\u2014',
    u'\u2018', u'\u201C', u'\u201D', u'\u2026', u'\u2022', u'\u2122', u'\u20B9', u'\u20BD',
    u'\u20A9', u'\u20BA', u'\u20AB', u'\u20AA', u'\u20B1', u'\u20B4', u'\u20A6', u'\u20A1',
    u'\u20B2', u'\u20B5', u'\u20B8', u'\u20BC', u'\u20BE', u'\u20AD', u'\u20AE', u'\u20A8',
};
// NarrowByte turns away the characters from U+0100 up to U+1FFF before it searches the table, and
// gives those from U+00A0 to U+00FF their own byte. An entry below U+2000 would therefore not be
// found or would have two bytes, so the table is checked as it is compiled.
constexpr bool ExtrasPastLatin1()
{
    for (const char16_t c : kNarrowExtra)
        if (c < 0x2000)
            return false;
    return true;
}
static_assert(ExtrasPastLatin1(), "each narrow text is kept in one way only");

// The byte of a character past ASCII within a narrow text; -1 when it has none.
int NarrowByte(char16_t c)
{
    if (c >= 0xA0 && c < 0x100)
        return c;
    // This also catches U+0080 to U+009F, whose bytes are taken by the extras, and ASCII, which
    // the callers handle before asking. The euro is first in the table and gets 0x80, U+202F gets
    // 0x81.
    if (c < 0x2000)
        return -1;
    // The euro first: most texts past ASCII are money.
    for (int i = 0; i < int(std::size(kNarrowExtra)); ++i)
        if (kNarrowExtra[i] == c)
            return 0x80 + i;
    return -1;
}

// One mask covers the 32 bytes from 0x80 to 0x9F.
bool Extra(std::uint8_t b)
{
    return (b & 0xE0) == 0x80;
}

// A narrow text's characters: Latin-1 as it lies, the few extras put back after.
void GetNarrow(char16_t *to, const std::uint8_t *from, std::size_t size)
{
    // The first pass widens the bytes and merely notes whether an extra was among them, so a text
    // without one is done after a single plain loop.
    bool extras = false;
    for (std::size_t i = 0; i < size; ++i) {
        to[i] = from[i];
        extras |= Extra(from[i]);
    }
    if (extras)
        for (std::size_t i = 0; i < size; ++i)
            if (Extra(from[i]))
                to[i] = kNarrowExtra[from[i] - 0x80];
}

char16_t NarrowChar(std::uint8_t b)
{
    return Extra(b) ? kNarrowExtra[b - 0x80] : char16_t(b);
}

} // namespace

// Freed ids are used again before new ones are made, which keeps the number of chunks down. The
// ids and the chunk slots are written under one lock.
std::uint32_t StylePool::Add(CellStyle *style)
{
    const std::lock_guard hold(PoolLock());
    PoolIds &ids = Ids();
    std::uint32_t id;
    if (!ids.free.empty()) {
        id = ids.free.back();
        ids.free.pop_back();
    } else {
        id = ids.next++;
    }
    std::atomic<CellStyle **> &chunk = chunks_[id >> kChunkBits];
    CellStyle **chunkSlots = chunk.load(std::memory_order_relaxed);
    if (!chunkSlots) {
        // Left unwritten, so only the pages in use are ever touched.
        chunkSlots = new CellStyle *[std::size_t(kChunkMask) + 1];
        // The release store publishes the chunk pointer for readers on other threads, so one that
        // loads it with acquire does not see it before the chunk exists.
        chunk.store(chunkSlots, std::memory_order_release);
    }
    // The slot is filled before the id is returned, so nobody holds an id whose slot is still
    // unwritten.
    chunkSlots[id & kChunkMask] = style;
    return id;
}

// The pointer is read first because the slot is cleared before the id becomes free for reuse. The
// delete waits until the lock is dropped, which keeps the destruction of the style's picture,
// strings and data out of it.
void StylePool::Remove(std::uint32_t id)
{
    CellStyle *style = At(id);
    {
        const std::lock_guard hold(PoolLock());
        chunks_[id >> kChunkBits].load(std::memory_order_relaxed)[id & kChunkMask] = nullptr;
        Ids().free.push_back(id);
    }
    delete style;
}

// Sets the size and gives back room for exactly that many characters, inside the object for a
// short text and in a QString for a longer one. The characters are not set yet: the caller must
// write all of them.
char16_t *CellText::Fill(qsizetype size)
{
    size_ = size;
    if (size <= kInline) {
        long_ = QString();
        return short_;
    }
    long_ = QString(size, Qt::Uninitialized);
    return reinterpret_cast<char16_t *>(long_.data());
}

// Packs a number into as few bytes as give the same double back. A value whole at a scale of 1,
// 100 or 10000 is kept as that whole number. 12.5 fails at 1 and becomes 1250 at 100, which is
// doubled to 2500 for the sign and stored as 5, 0xC4, 0x09. Anything else, such as 1/3, takes a
// marker and its eight raw bytes. NaN means no figure.
Figure Figure::Of(double value)
{
    Figure f;
    if (std::isnan(value))
        return f;
    static constexpr double kScales[] = {1, 100, 10000};
    for (std::uint8_t scale = 0; scale < std::size(kScales); ++scale) {
        const double scaled = std::nearbyint(value * kScales[scale]);
        // Below 2 to the 31st the doubled code still fits in 32 bits. Written with "not less
        // than", the test turns infinities away as well, and they end up stored raw.
        if (!(std::fabs(scaled) < 2147483648.0))
            continue;
        const auto whole = std::int64_t(scaled);
        const double back = double(whole) / kScales[scale];
        // The very same double, to the bit (so -0 stays -0).
        if (std::memcmp(&back, &value, sizeof value) != 0)
            continue;
        // Zigzag: small numbers either side of 0 take few bytes.
        auto code = std::uint32_t(whole < 0 ? ((-whole - 1) << 1 | 1) : whole << 1);
        // The count goes up while higher bytes hold something, so 0 still takes one byte. It is
        // stored less one, in the two bits above the scale.
        std::uint8_t n = 1;
        while (n < 4 && code >> (8 * n) != 0)
            ++n;
        f.bytes[0] = std::uint8_t(scale | (n - 1) << 2);
        for (std::uint8_t i = 0; i < n; ++i)
            f.bytes[1 + i] = std::uint8_t(code >> (8 * i));
        f.size = std::uint8_t(1 + n);
        return f;
    }
    f.bytes[0] = kRaw;
    std::memcpy(f.bytes + 1, &value, sizeof value);
    f.size = 1 + sizeof value;
    return f;
}

// Reads what Of wrote: the low two bits give the scale, the next two the count of bytes less one.
// A first byte of 5 means hundredths in two bytes. The division must stay the one Of tested its
// result with, and the two scale tables alike, or the value would not come back to the bit.
double Figure::Read(const std::uint8_t *at)
{
    static constexpr double kScales[] = {1, 100, 10000};
    const unsigned scale = *at & 3;
    double value;
    if (scale == kRaw) {
        // Copied, not read through a pointer, because an entry may start at any byte of the block.
        std::memcpy(&value, at + 1, sizeof value);
        return value;
    }
    const unsigned n = 1 + (*at >> 2 & 3);
    std::uint32_t code = 0;
    for (unsigned i = 0; i < n; ++i)
        code |= std::uint32_t(at[1 + i]) << (8 * i);
    const std::int64_t whole = code & 1 ? -std::int64_t(code >> 1) - 1 : std::int64_t(code >> 1);
    return double(whole) / kScales[scale];
}

// A single character without a byte makes the whole text wide, and a text that can be narrow is
// written narrow. SameText builds on this: equal texts have equal bytes.
bool Row::IsNarrow(QStringView text)
{
    const char16_t *at = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (at[i] >= 0x80 && NarrowByte(at[i]) < 0)
            return false;
    return true;
}

Row::Stored Row::Read(const std::uint8_t *head)
{
    // An entry is a first byte with the flags and the low bits of the text's size, then further
    // size bytes if needed, then the figure if there is one, then the characters. The pointers
    // handed back lie in the row's block, so they hold only until it changes.
    Stored s;
    s.wide = (*head & kWide) != 0;
    s.size = std::uint32_t(*head >> (8 - kFirstBits));
    const std::uint8_t *at = head;
    // The sign that more size bytes follow is kMore in the first byte but the top bit in later
    // ones, hence the test by position. Each later byte adds seven bits.
    for (unsigned shift = kFirstBits; *at & (at == head ? kMore : 0x80); shift += 7)
        s.size |= std::uint32_t(*++at & 0x7f) << shift;
    ++at;
    if (*head & kFigure) {
        s.figure = at;
        at += Figure::SizeAt(at);
    }
    s.at = at;
    return s;
}

// Must match Read byte for byte. The caller has made room for what Room counted; nothing here
// checks it.
void Row::Write(std::uint8_t *at, QStringView text, bool wide, const Figure &figure)
{
    auto size = std::uint32_t(text.size());
    const bool more = size >> kFirstBits != 0;
    *at++ =
        std::uint8_t(size << (8 - kFirstBits) | (more ? kMore : 0) | (figure.size ? kFigure : 0) | (wide ? kWide : 0));
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: a
    // remainder of 300 is written as 0xAC, 0x02.
    for (size >>= kFirstBits; size != 0; size >>= 7)
        *at++ = std::uint8_t((size & 0x7f) | (size >= 0x80 ? 0x80 : 0));
    std::memcpy(at, figure.bytes, figure.size);
    at += figure.size;
    if (wide) {
        PutWide(at, text.utf16(), std::size_t(text.size()));
    } else {
        const char16_t *from = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i)
            at[i] = std::uint8_t(from[i] < 0x80 ? from[i] : NarrowByte(from[i]));
    }
}

// Gives a copy, so the caller may go on to change the row, which can move or free the block.
CellText Row::Text(std::size_t col) const
{
    CellText text;
    const Stored s = StoredAt(cells[col]);
    if (s.size == 0)
        return text;
    char16_t *to = text.Fill(qsizetype(s.size));
    if (s.wide)
        GetWide(to, s.at, s.size);
    else
        GetNarrow(to, s.at, s.size);
    return text;
}

QString Row::String(std::size_t col) const
{
    const Stored s = StoredAt(cells[col]);
    if (s.size == 0)
        return QString();
    QString text(qsizetype(s.size), Qt::Uninitialized);
    if (s.wide)
        GetWide(reinterpret_cast<char16_t *>(text.data()), s.at, s.size);
    else
        GetNarrow(reinterpret_cast<char16_t *>(text.data()), s.at, s.size);
    return text;
}

void Row::ColsHolding(std::string_view set, std::vector<int> &cols) const
{
    // An ASCII character is its own byte in a narrow text, its low byte beside a zero in a wide one.
    std::array<bool, 0x80> in{};
    // Characters of the set outside ASCII are passed over, and a table lookup then serves each
    // character of the row.
    for (const char c : set)
        if (std::uint8_t(c) < 0x80)
            in[std::uint8_t(c)] = true;
    for (std::size_t col = 0; col < cells.size(); ++col) {
        // An entry of 0 is a cell with neither text nor figure.
        if (cells[col].entry == 0)
            continue;
        const Stored s = StoredAt(cells[col]);
        bool holds = false;
        if (s.wide) {
            for (std::uint32_t i = 0; i < s.size && !holds; ++i)
                holds = s.at[2 * i + 1] == 0 && s.at[2 * i] < 0x80 && in[s.at[2 * i]];
        } else {
            for (std::uint32_t i = 0; i < s.size && !holds; ++i)
                holds = s.at[i] < 0x80 && in[s.at[i]];
        }
        if (holds)
            cols.push_back(int(col));
    }
}

bool Row::SameText(std::size_t col, const Row &other, std::size_t otherCol) const
{
    // The texts alone: a figure beside one is no part of it.
    const Stored a = StoredAt(cells[col]), b = other.StoredAt(other.cells[otherCol]);
    // A text has one form of storage, so a narrow and a wide one cannot be equal, and for two of
    // the same form comparing bytes is enough.
    if (a.size != b.size || a.wide != b.wide)
        return false;
    return a.size == 0 || std::memcmp(a.at, b.at, a.Bytes()) == 0;
}

// Negative, zero or positive, as the first text comes before, with or after the second. Two narrow
// texts are compared in the block without a copy; as soon as one is wide, both are copied out and
// compared by Qt.
int Row::CompareText(std::size_t col, const Row &other, std::size_t otherCol, Qt::CaseSensitivity cs) const
{
    const Stored a = StoredAt(cells[col]), b = other.StoredAt(other.cells[otherCol]);
    if (!a.wide && !b.wide) {
        // Both of a byte a character: compared where they lie, each character as the wide comparison
        // takes it (folded when case is ignored).
        const std::uint32_t n = std::min(a.size, b.size);
        if (cs == Qt::CaseSensitive) {
            std::uint32_t i = 0;
            while (i < n && a.at[i] == b.at[i])
                ++i;
            // The bytes are turned back into characters before their order is taken: the euro's
            // byte 0x80 is below the 0xE9 of an accented e, but U+20AC is above U+00E9.
            if (i < n)
                return int(NarrowChar(a.at[i])) - int(NarrowChar(b.at[i]));
        } else {
            // The folded form of each of the 256 bytes is worked out once, on the first comparison
            // that ignores case, and kept for the run of the program.
            static const auto folded = [] {
                std::array<char16_t, 256> f{};
                for (unsigned c = 0; c < f.size(); ++c)
                    f[c] = char16_t(QChar::toCaseFolded(char32_t(NarrowChar(std::uint8_t(c)))));
                return f;
            }();
            for (std::uint32_t i = 0; i < n; ++i)
                if (const int d = int(folded[a.at[i]]) - int(folded[b.at[i]]))
                    return d;
        }
        // The texts agree over the shorter length, so the shorter one comes first.
        return a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
    }
    return Text(col).view().compare(other.Text(otherCol).view(), cs);
}

// Writes a cell's text and figure into the row's block. An entry that fits the old one's room is
// written over it, otherwise it goes to the end and the old room becomes waste counted in unused.
// cell.entry is the offset plus one, so that 0 can mean nothing stored.
void Row::Put(std::size_t col, QStringView text, const Figure &figure)
{
    // No reader is given a view into the block (see CellText), so `text` never lies in it.
    Cell &cell = cells[col];
    const bool wide = !IsNarrow(text);
    const auto room = std::uint32_t(Room(std::size_t(text.size()), wide, figure.size));
    const std::uint32_t old = RoomOf(cell);
    if (room <= old) {
        // In the old entry's room.
        unused += old - room;
        if (room == 0)
            cell.entry = 0;
        else
            Write(chars.data() + cell.entry - 1, text, wide, figure);
        if (unused == chars.size()) {
            // No entry left: the block goes.
            chars.Free();
            unused = 0;
        }
        return;
    }
    // The cell gives up its old entry before Compact can run, so that entry is left out of the
    // packing. A block of 200 bytes with 101 of them waste is packed; small blocks are left alone.
    unused += old;
    cell.entry = 0;
    if (unused > 64 && unused > chars.size() / 2)
        Compact();
    if (chars.size() + room > chars.capacity())
        // A row's entries come one after another as it is filled: its first grows for the rest.
        chars.reserve(std::max({chars.size() + room, chars.capacity() * 2, cells.size() * 5}));
    const std::size_t at = chars.size();
    chars.resize(at + room);
    Write(chars.data() + at, text, wide, figure);
    cell.entry = std::uint32_t(at + 1);
}

// Sets a cell's exact figure and leaves its text alone; NaN takes the figure away. Where there is
// none and none comes, nothing is written.
void Row::SetValue(std::size_t col, double value)
{
    const Stored s = StoredAt(cells[col]);
    const Figure figure = Figure::Of(value);
    if (!s.figure && figure.size == 0)
        return;
    // A figure of the same size goes over the old one, and the entry's flags and text stay valid.
    // The pointer from StoredAt is to const bytes, so its offset is used to reach the block for
    // writing.
    if (s.figure && figure.size == Figure::SizeAt(s.figure)) {
        std::memcpy(chars.data() + (s.figure - chars.data()), figure.bytes, figure.size);
        return;
    }
    // The figure's room changes: the entry is written again from a copy of its text.
    const CellText text = Text(col);
    Put(col, text.view(), value);
}

// The bytes of the cells cut off stay in the block as waste. They are counted while the cells
// still exist, because afterwards nothing tells how long their entries were.
void Row::Resize(std::size_t cols)
{
    for (std::size_t c = cols; c < cells.size(); ++c)
        unused += RoomOf(cells[c]);
    cells.resize(cols);
}

// Moves the cells, with their style counts, and the block to another row. This row keeps its other
// settings, such as height and data, and is left with a count of waste that matches its empty
// block.
void Row::TakeCells(Row &to)
{
    to.cells = std::move(cells);
    to.chars = std::move(chars);
    to.unused = unused;
    cells.clear();
    chars.clear();
    unused = 0;
}

// Copies the live entries one after another in column order and points the cells at their new
// places. Pointers into the old block are dead afterwards, so entries read before this must be
// read again.
void Row::Compact()
{
    RowArray<std::uint8_t> packed;
    packed.reserve(chars.size() - unused);
    for (Cell &cell : cells) {
        if (cell.entry == 0)
            continue;
        const std::uint32_t room = RoomOf(cell);
        const auto at = std::uint32_t(packed.size());
        packed.resize(at + room);
        std::memcpy(packed.data() + at, chars.data() + cell.entry - 1, room);
        cell.entry = at + 1;
    }
    chars = std::move(packed);
    unused = 0;
}

// Keeps one more reference to each picture given to a cell. Styles may be let go on a worker, and
// this reference keeps that from being the last one, since pixmaps belong to the widgets' thread.
// The cache key tells a picture already held from a new one.
void HoldPicture(HeldPictures &held, const QPixmap &picture)
{
    if (picture.isNull())
        return;
    if (held &&
        std::any_of(held->begin(), held->end(), [&](const QPixmap &p) { return p.cacheKey() == picture.cacheKey(); }))
        return;
    // A release under way keeps the list it was given.
    if (!held)
        held = std::make_shared<std::vector<QPixmap>>();
    else if (held.use_count() > 1)
        held = std::make_shared<std::vector<QPixmap>>(*held);
    held->push_back(picture);
}

void GiveBackMemory()
{
    RowMemory::GiveBackKept();
#if defined(__GLIBC__)
    // The C library keeps freed memory for itself; this asks it to hand free pages back to the
    // system.
    malloc_trim(0);
#endif
}

// The flag changes under the lock so that a worker which has just tested it, and is about to
// sleep, cannot miss the call.
void ReleaseGate::Go()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.store(false, std::memory_order_release);
    }
    changed_.notify_all();
}

void ReleaseGate::Pass(std::chrono::milliseconds limit)
{
    // The usual case, an open gate, costs one atomic read and no lock.
    if (!held_.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait has a limit, so a release goes on even if nobody calls Go. It then opens the gate
    // itself, and its later passes do not wait the limit over again.
    changed_.wait_for(lock, limit, [this] { return !held_.load(std::memory_order_acquire); });
    held_.store(false, std::memory_order_release);
}

// Opens the gate and waits until the worker has freed everything, or until the limit is reached.
// The worker waits for held_ and this thread for done_ on one condition variable, hence
// notify_all.
void ReleaseGate::Finish(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    held_.store(false, std::memory_order_release);
    changed_.notify_all();
    changed_.wait_for(lock, limit, [this] { return done_; });
}

void ReleaseGate::Done()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

namespace {

// Style counts to drop, gathered: a few styles, each counted many times.
class StyleCounts {
public:
    // `n` counts of style `id`.
    void Add(std::uint32_t id, long n)
    {
        if (id == 0 || n == 0)
            return;
        for (std::size_t i = 0; i < used_; ++i)
            if (ids_[i] == id) {
                counts_[i] += n;
                return;
            }
        // When a 33rd style turns up, the counts gathered so far are dropped and the list starts
        // again. The totals stay right; it just takes more calls into the pool.
        if (used_ == ids_.size())
            DropAll();
        ids_[used_] = id;
        counts_[used_++] = n;
    }
    // A row's cells, read only, their memory then freed as it lies (FreeAsLeft): a run of cells of one
    // style is counted in a register, not in the list.
    void AddCells(const RowArray<Cell> &cells)
    {
        // Cells with the styles 3, 3, 3, 5 end up as Add(3, 3) and Add(5, 1). The first change of
        // style hands over an empty run of 0, which Add ignores, and the call after the loop hands
        // over the last run.
        std::uint32_t id = 0;
        long run = 0;
        for (const Cell &cell : cells) {
            const std::uint32_t next = cell.style.Id();
            if (next == id) {
                ++run;
                continue;
            }
            Add(id, run);
            id = next;
            run = 1;
        }
        Add(id, run);
    }
    // Must run once more after the last row, or the counts still gathered here would not reach the
    // pool.
    void DropAll()
    {
        for (std::size_t i = 0; i < used_; ++i)
            StylePtr::Drop(ids_[i], counts_[i]);
        used_ = 0;
    }

private:
    std::array<std::uint32_t, 32> ids_{};
    std::array<long, 32> counts_{};
    std::size_t used_ = 0;
};

} // namespace

// Frees rows and tells how the work stands. A small set is gone on return and the result is null.
// A larger one is freed on a pool thread, and the gate returned can hold that up or wait for it.
// Pictures in the rows' styles must be in the held list.
Release ReleaseRows(std::vector<Row> &&rows, const HeldPictures &held, bool hold)
{
    std::size_t count = 0;
    for (Row &row : rows) {
        count += row.cells.size();
        // A row's data may be anything the program keeps: it goes here, on the calling thread.
        row.data.Set(QVariant());
    }
    if (count < kReleaseOnWorker) {
        rows.clear();
        return nullptr;
    }
    auto gone = std::make_shared<std::vector<Row>>(std::move(rows));
    auto gate = std::make_shared<ReleaseGate>();
    // Closed before the task starts, so the worker cannot slip past its first Pass.
    if (hold)
        gate->Hold();
    QThreadPool::globalInstance()->start([gone, held, gate]() mutable {
        // A grid's cells share a few styles: their counts are dropped a style at a time, not a cell at a
        // time (millions of steps on the same few counters).
        StyleCounts styles;
        for (std::size_t r = 0; r < gone->size(); ++r) {
            // The worker asks at row 0 and then after each 256 rows, so a release held part way
            // stops within that many rows.
            if (r % 256 == 0)
                gate->Pass();
            Row &row = (*gone)[r];
            styles.AddCells(row.cells);
            // The style counts of these cells were taken over by the gathered list just above.
            // Their memory goes without a second drop, which would free styles other cells still
            // use.
            row.cells.FreeAsLeft();
            row = Row();
        }
        // The last counts, the rows' list and then the word that it is done, in this order:
        // whoever waits in Finish goes on when the memory is really free.
        styles.DropAll();
        gone.reset();
        gate->Done();
        // Kept for the next build unless the grid itself has gone (its window closed).
        if (gate->GivesBack())
            GiveBackMemory();
        // The pictures go back to the widgets' thread, which lets go of its last hold there.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [held = std::move(held)] {}, Qt::QueuedConnection);
    });
    return gate;
}

} // namespace detail

// One release is kept at a time. An earlier one is let go before the new one takes its place; a
// null, from a set small enough to be freed at once, leaves things as they are.
void Grid::KeepRelease(detail::Release release)
{
    if (!release)
        return;
    LetReleaseGo();
    release_ = std::move(release);
}

void Grid::ReleaseGone(std::vector<detail::Row> &&gone)
{
    // Rows whose texts this thread wrote lie in its heap, whose lock their freeing would take in turns with
    // this thread's next statement: held until the next build shows its size, or the window idles. Rows
    // written on other threads lie in theirs, and are freed beside the statement.
    const bool hold = Batching() && !writtenElsewhere_.exchange(false, std::memory_order_relaxed);
    // The grid's list of pictures goes along to the worker's task, which shares it; HoldPicture
    // copies the list before adding to it while it is shared.
    KeepRelease(detail::ReleaseRows(std::move(gone), heldPictures_, hold));
    if (hold && release_)
        HoldRelease();
}

void Grid::HoldRelease()
{
    // Until the window has nothing left to do: the build drawn, the user's next step not begun.
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    // Without an event dispatcher no idle moment would be told, so nothing is held here.
    if (!events)
        return;
    release_->Hold();
    // One connection serves however often a release is held; LetReleaseGo takes it off again. The
    // signal comes just before the event loop goes to sleep.
    if (!releaseAtIdle_)
        releaseAtIdle_ = connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] { LetReleaseGo(); });
}

// Opens the gate and forgets it. The worker has its own reference to the gate, so it carries on by
// itself.
void Grid::LetReleaseGo()
{
    if (releaseAtIdle_)
        disconnect(releaseAtIdle_);
    releaseAtIdle_ = {};
    if (release_) {
        release_->Go();
        release_.reset();
    }
}

// New rows come in blank at the end, and rows taken away go from the end. The dropped rows are
// collected first and freed after the view has been told.
void Grid::SetRows(int rows)
{
    if (rows < 0)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid row count %1").arg(rows));
    const int old = Rows();
    if (rows == old)
        return;
    if (rows > old) {
        detail::Row blank;
        blank.cells.resize(cols_.size());
        // Geometric growth: a builder that adds its rows one at a time moves the rows a few times, not
        // once per row.
        if (std::size_t(rows) > rows_.capacity())
            rows_.reserve(std::max(std::size_t(rows), rows_.capacity() * 2));
        // A large build's rows lie together, so that letting them go frees a few blocks.
        if (Batching() && std::size_t(rows - old) * cols_.size() >= detail::kReleaseOnWorker &&
            QThread::currentThread() == thread())
            packing_ = true;
        const detail::Packing packing(packing_);
        // The size of the whole build decides about rows still being freed: 10,000 rows of 20
        // columns are 200,000 cells and the release waits, 30,000 rows are 600,000 and it is
        // finished first.
        if (release_ && Batching()) {
            if (std::size_t(rows) * cols_.size() <= detail::kSmallBuild) {
                HoldRelease();
            } else if (release_->Held()) {
                // A large build's rows take the memory of those held back: freed first, this thread waiting
                // rather than allocating beside it.
                release_->Finish();
                LetReleaseGo();
            }
        }
        ChangeRows(true, old, rows - old, [&] { rows_.insert(rows_.end(), std::size_t(rows - old), blank); });
    } else {
        std::vector<detail::Row> gone;
        ChangeRows(false, rows, old - rows, [&] {
            // Going from 10,000 rows to 1 takes this way; going from 10,000 to 9,000 takes the
            // other, which moves just the 1,000 rows that go.
            if (rows < old - rows) {
                // Most rows go (a list emptied for its next build): the list itself goes with them, the few
                // kept moved to a new one, instead of every row going moved into fresh memory.
                std::vector<detail::Row> kept(std::make_move_iterator(rows_.begin()),
                                              std::make_move_iterator(rows_.begin() + rows));
                gone.swap(rows_);
                rows_ = std::move(kept);
            } else {
                gone.assign(std::make_move_iterator(rows_.begin() + rows), std::make_move_iterator(rows_.end()));
                rows_.resize(std::size_t(rows));
            }
        });
        // Outside the change, so the model has finished its removal before the rows start to be
        // freed.
        ReleaseGone(std::move(gone));
    }
}

// A change of columns starts the model over, as each row changes with it. With no columns left the
// rows themselves stay, with their heights and data, while their cells are moved out and may be
// freed on a worker.
void Grid::SetCols(int cols)
{
    if (cols < 0)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid column count %1").arg(cols));
    if (cols == Cols())
        return;
    std::vector<detail::Row> gone;
    Reshape([&] {
        cols_.resize(std::size_t(cols));
        if (cols == 0) {
            // Every cell goes: the rows' cells are let go whole.
            gone.resize(rows_.size());
            for (std::size_t r = 0; r < rows_.size(); ++r)
                rows_[r].TakeCells(gone[r]);
        } else {
            for (auto &r : rows_)
                r.Resize(std::size_t(cols));
        }
    });
    if (!gone.empty())
        ReleaseGone(std::move(gone));
}

// The number may be anything from 0 to all the rows. Fixed rows are not in the model, so moving
// the border renumbers its rows and needs a full restart.
void Grid::SetFixedRows(int rows)
{
    if (rows < 0 || rows > Rows())
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid fixed row count %1").arg(rows));
    if (rows == fixedRows_)
        return;
    Reshape([&] { fixedRows_ = rows; });
}

void Grid::SetFixedCols(int cols)
{
    if (cols < 0 || cols > Cols())
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Invalid fixed column count %1").arg(cols));
    if (cols == fixedCols_)
        return;
    Reshape([&] { fixedCols_ = cols; });
}

void Grid::Clear(int where, int what)
{
    // A `where` that is neither of the two below clears the whole grid with its fixed cells. The
    // selection's corners may stand in either order, hence the minimum and maximum.
    int r1 = 0, r2 = Rows() - 1, c1 = 0, c2 = Cols() - 1;
    if (where == clearScrollable) {
        r1 = fixedRows_;
        c1 = fixedCols_;
    } else if (where == clearSelection) {
        r1 = std::min(row_, rowSel_);
        r2 = std::max(row_, rowSel_);
        c1 = std::min(col_, colSel_);
        c2 = std::max(col_, colSel_);
    }
    // Catches a grid without rows or columns, where the last index is -1.
    if (r1 > r2 || c1 > c2)
        return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            detail::Cell &cell = CellAt(r, c);
            if (what == clearEverything || what == clearText)
                rows_[std::size_t(r)].SetText(std::size_t(c), QStringView());
            if (what == clearEverything || what == clearFormatting)
                cell.style.reset();
        }
    CellsChanged(r1, c1, r2, c2);
}

// The text is split at tabs, one field a column from the left. "A", "B" and "C" added to a grid of
// two columns lose the "C", and columns without a field stay empty. A negative index adds at the
// end, as does an index equal to the number of rows.
void Grid::AddItem(const QString &item, int index)
{
    const int at = index < 0 ? Rows() : index;
    if (at > Rows())
        zv::Raise(zv::err::SubscriptRange, QStringLiteral("Invalid row number %1").arg(index));
    detail::Row row;
    row.cells.resize(cols_.size());
    const QStringList fields = item.split(QLatin1Char('\t'));
    for (int c = 0; c < fields.size() && c < Cols(); ++c)
        row.PutText(std::size_t(c), fields[c]);
    ChangeRows(true, at, 1, [&] { rows_.insert(rows_.begin() + at, std::move(row)); });
}

void Grid::RemoveItem(int index)
{
    CheckRow(index);
    ChangeRows(false, index, 1, [&] { rows_.erase(rows_.begin() + index); });
}

// The view scrolls by items: the bar's value counts the sections on show before the one to come first.
static void ScrollToSection(detail::GridView *view, QScrollBar *bar, const QHeaderView *header, int section)
{
    // With sections 0 to 4 of which 2 is hidden, bringing 4 to the front takes a value of 3.
    int shown = 0;
    for (int s = 0; s < section; ++s)
        if (!header->isSectionHidden(s))
            ++shown;
    // Rows just added may not have reached the scroll range yet.
    if (bar->maximum() < shown)
        view->RefreshGeometry();
    bar->setValue(shown);
}

// While redraw is off the view lags behind the storage, so the remembered row is given. Otherwise
// it is the section at the top edge, and the first row after the fixed ones when the view has none
// there.
int Grid::TopRow() const
{
    if (Batching())
        return lastTop_;
    const int mr = leftHeader_->logicalIndexAt(0);
    return mr < 0 ? fixedRows_ : mr + fixedRows_;
}

// A row out of range or among the fixed ones is ignored and raises no error. While redraw is off
// the row is noted, and SetRedraw scrolls to it.
void Grid::SetTopRow(int row)
{
    if (row < fixedRows_ || row >= Rows())
        return;
    if (Batching()) {
        lastTop_ = row;
        return;
    }
    ScrollToSection(view_, view_->verticalScrollBar(), leftHeader_, row - fixedRows_);
}

int Grid::LeftCol() const
{
    if (Batching())
        return lastLeft_;
    const int mc = topHeader_->logicalIndexAt(0);
    return mc < 0 ? fixedCols_ : mc + fixedCols_;
}

void Grid::SetLeftCol(int col)
{
    if (col < fixedCols_ || col >= Cols())
        return;
    if (Batching()) {
        lastLeft_ = col;
        return;
    }
    ScrollToSection(view_, view_->horizontalScrollBar(), topHeader_, col - fixedCols_);
}

// The row under the view's last pixel, which may show in part. When the rows end above that pixel
// it is the last row of the grid.
int Grid::BottomRow() const
{
    const int mr = leftHeader_->logicalIndexAt(view_->viewport()->height() - 1);
    return mr < 0 ? Rows() - 1 : mr + fixedRows_;
}

// ---------------------------------------------------------------- cells

static QRect CellRectPx(const Grid &g, int row, int col, QTableView *view)
{
    // Positions relative to the grid widget.
    auto *top = view->horizontalHeader();
    auto *left = view->verticalHeader();
    const QPoint origin = view->viewport()->mapTo(&g, QPoint(0, 0));
    int x, w, y, h;
    // A fixed column is drawn in the left header, so its place is the sum of the shown widths
    // before it, from the header's edge. Other columns ask the top header, which knows how far the
    // view is scrolled; one scrolled away gets a place outside the viewport. Rows work the same
    // way below.
    if (col < g.FixedCols()) {
        const QPoint o = left->isVisible() ? left->mapTo(&g, QPoint(0, 0)) : origin;
        x = o.x();
        for (int c = 0; c < col; ++c)
            x += g.ColHidden(c) ? 0 : TwipsToPixels(g.ColWidth(c));
        w = g.ColHidden(col) ? 0 : TwipsToPixels(g.ColWidth(col));
    } else {
        const int mc = col - g.FixedCols();
        x = origin.x() + top->sectionViewportPosition(mc);
        w = top->sectionSize(mc);
    }
    if (row < g.FixedRows()) {
        const QPoint o = top->isVisible() ? top->mapTo(&g, QPoint(0, 0)) : origin;
        y = o.y();
        for (int r = 0; r < row; ++r)
            y += g.RowHidden(r) ? 0 : TwipsToPixels(g.RowHeight(r));
        h = g.RowHidden(row) ? 0 : TwipsToPixels(g.RowHeight(row));
    } else {
        const int mr = row - g.FixedRows();
        y = origin.y() + left->sectionViewportPosition(mr);
        h = left->sectionSize(mr);
    }
    return QRect(x, y, w, h);
}

QString Grid::TextMatrix(int row, int col) const
{
    CheckCell(row, col);
    return rows_[std::size_t(row)].String(std::size_t(col));
}

detail::CellText Grid::CellText(int row, int col) const
{
    CheckCell(row, col);
    return TextAt(row, col);
}

void Grid::ColsHolding(int row, std::string_view set, std::vector<int> &cols) const
{
    CheckRow(row);
    // The row's own function adds to the list, so it is emptied here for each call.
    cols.clear();
    rows_[std::size_t(row)].ColsHolding(set, cols);
}

// Packing lasts from a large SetRows during a build until redraw comes back or the grid goes. The
// early return makes a second call harmless.
void Grid::EndPacking()
{
    if (!packing_)
        return;
    packing_ = false;
    detail::RowMemory::Seal();
}

void Grid::SetTextMatrix(int row, int col, const QString &text)
{
    CheckCell(row, col);
    // Packing counts for the widget's own thread alone; a text set from another thread goes into
    // ordinary memory.
    const detail::Packing packing(packing_ && QThread::currentThread() == thread());
    rows_[std::size_t(row)].SetText(std::size_t(col), text);
    CellsChanged(row, col, row, col);
}

// As the other form, with the exact figure behind the shown text, which ExactValue and cpValue
// give back in place of reading the text.
void Grid::SetTextMatrix(int row, int col, const QString &text, double exact)
{
    CheckCell(row, col);
    const detail::Packing packing(packing_ && QThread::currentThread() == thread());
    detail::Row &line = rows_[std::size_t(row)];
    line.Put(std::size_t(col), text, exact);
    CellsChanged(row, col, row, col);
}

void Grid::SetRowTexts(int row, std::span<const int> cols, std::span<const QString> texts,
                       std::span<const double> exact)
{
    CheckRow(row);
    // The three lists are read side by side up to the shortest. A negative column or an empty text
    // skips its entry.
    const std::size_t n = std::min({cols.size(), texts.size(), exact.size()});
    std::size_t room = 0;
    // These start the wrong way round on purpose: if nothing is written they stay so, and
    // CellsChanged returns at once.
    int first = Cols(), last = -1;
    // Each figure worked out once for its room and its write; a row of more cells works the rest out twice.
    std::array<detail::Figure, 64> figures;
    const auto figureOf = [&](std::size_t i) { return i < figures.size() ? figures[i] : detail::Figure::Of(exact[i]); };
    // The first pass checks the columns and adds up the room, so a bad column raises its error
    // before anything is written and the row's block grows once instead of once a cell.
    for (std::size_t i = 0; i < n; ++i)
        if (cols[i] >= 0 && !texts[i].isEmpty()) {
            CheckCol(cols[i]);
            const detail::Figure figure = detail::Figure::Of(exact[i]);
            if (i < figures.size())
                figures[i] = figure;
            room += detail::Row::Room(texts[i], figure);
            first = std::min(first, cols[i]);
            last = std::max(last, cols[i]);
        }
    detail::Row &line = rows_[std::size_t(row)];
    const bool here = QThread::currentThread() == thread();
    const detail::Packing packing(packing_ && here);
    line.MakeRoom(room);
    // Tested before it is set, so that many threads filling rows do not keep writing to the same
    // place in memory.
    if (!here && !writtenElsewhere_.load(std::memory_order_relaxed))
        writtenElsewhere_.store(true, std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i)
        if (cols[i] >= 0 && !texts[i].isEmpty())
            line.Put(std::size_t(cols[i]), texts[i], figureOf(i));
    // Touches widgets unless redraw is off, so another thread may fill rows only while it is, and
    // no two threads may fill the same row.
    CellsChanged(row, first, row, last);
}

void Grid::SetText(const QString &text)
{
    SetTextMatrix(row_, col_, text);
}

QVariant Grid::Cell(int setting, int row1, int col1) const
{
    // A negative row or column means the current one.
    const int r = row1 < 0 ? row_ : row1;
    const int c = col1 < 0 ? col_ : col1;
    CheckCell(r, c);
    const CellStyle *st = StyleOf(r, c);
    switch (setting) {
    case cpText: return rows_[std::size_t(r)].String(std::size_t(c));
    case cpAlignment: return EffectiveAlignment(r, c);
    case cpPicture: return st ? QVariant(st->picture) : QVariant(QPixmap());
    case cpPictureAlignment: return st && st->pictureAlignment >= 0 ? st->pictureAlignment : int(alignLeftCenter);
    // 0 when the column holds no check boxes, 1 for checked, 2 for not checked.
    case cpChecked:
        if (cols_[std::size_t(c)].dataType != dtBoolean)
            return 0;
        return IsChecked(r, c) ? 1 : 2;
    // A colour set on the cell comes back as the number it was given; otherwise it is the one the
    // cell is shown in, as red, green and blue.
    case cpBackColor: return qlonglong(st && st->back != kNoColor ? st->back : FromQColor(CellBack(r, c)));
    case cpForeColor: return qlonglong(st && st->fore != kNoColor ? st->fore : FromQColor(CellFore(r, c)));
    case cpFontName: return CellFont(r, c).family();
    case cpFontSize: return CellFont(r, c).pointSizeF();
    case cpFontBold: return CellFont(r, c).bold();
    case cpFontItalic: return CellFont(r, c).italic();
    case cpFontUnderline: return CellFont(r, c).underline();
    case cpFontStrikethru: return CellFont(r, c).strikeOut();
    case cpValue: {
        // The exact figure wins over the text, which may be rounded for show. Without one the text
        // is read as a number, and a text that is none counts as 0.
        if (const auto exact = ExactValue(r, c))
            return *exact;
        double v = 0;
        return detail::ReadNumber(TextAt(r, c).view(), v) ? v : 0.0;
    }
    case cpTextDisplay: return TextDisplay(r, c);
    case cpData: return st ? st->data : QVariant();
    case cpCustomFormat: return st ? st->format : QString();
    case cpLeft:
    case cpTop:
    case cpWidth:
    case cpHeight: {
        const QRect px = CellRectPx(*this, r, c, view_);
        return PixelsToTwips(setting == cpLeft    ? px.x()
                             : setting == cpTop   ? px.y()
                             : setting == cpWidth ? px.width()
                                                  : px.height());
    }
    default: zv::Raise(zv::err::InvalidCall, QStringLiteral("Cell setting %1 is not supported").arg(setting));
    }
}

// Works on a cell standing alone as well as on one in the grid; SharedRestyle uses it that way to
// make a changed style. Nothing is redrawn here, so the caller must report the change.
void Grid::SetCellValue(detail::Cell &cell, int setting, const QVariant &value)
{
    switch (setting) {
    case cpAlignment: WritableStyle(cell).alignment = value.toInt(); return;
    case cpPicture: {
        QPixmap pm;
        if (value.canConvert<QPixmap>())
            pm = value.value<QPixmap>();
        // Taking the picture from a cell that has none must not give it an empty style.
        if (pm.isNull() && (!cell.style || cell.style->picture.isNull()))
            return;
        detail::HoldPicture(heldPictures_, pm);
        WritableStyle(cell).picture = pm;
        return;
    }
    case cpPictureAlignment: WritableStyle(cell).pictureAlignment = value.toInt(); return;
    case cpBackColor: WritableStyle(cell).back = long(value.toLongLong()); return;
    case cpForeColor: WritableStyle(cell).fore = long(value.toLongLong()); return;
    case cpFontName: WritableStyle(cell).fontName = value.toString(); return;
    case cpFontSize: WritableStyle(cell).fontSize = value.toDouble(); return;
    // Three states: 0 and 1 force the setting off or on, and a negative number, as CellFont reads
    // it, leaves it to the view's font.
    case cpFontBold: WritableStyle(cell).bold = value.toBool() ? 1 : 0; return;
    case cpFontItalic: WritableStyle(cell).italic = value.toBool() ? 1 : 0; return;
    case cpFontUnderline: WritableStyle(cell).underline = value.toBool() ? 1 : 0; return;
    case cpFontStrikethru: WritableStyle(cell).strike = value.toBool() ? 1 : 0; return;
    case cpData: WritableStyle(cell).data = value; return;
    case cpCustomFormat: WritableStyle(cell).format = value.toString(); return;
    default: zv::Raise(zv::err::InvalidCall, QStringLiteral("Cell setting %1 cannot be set").arg(setting));
    }
}

namespace {

// A setting whose values are cheap to compare and that many cells are given alike; a cell's data is its
// own, and a picture is the same picture when its cache key is.
bool SharedAlike(int setting, const QVariant &value)
{
    if (setting == cpData)
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QPixmap: return true;
    default: return false;
    }
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    // The types must match first, so the number 1 as an integer and as a double count as
    // different. That costs one more style and nothing else.
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::QPixmap)
        return a.value<QPixmap>().cacheKey() == b.value<QPixmap>().cacheKey();
    return a == b;
}

constexpr std::size_t kRestylesKept = 16;

} // namespace

const detail::StylePtr *Grid::RecentRestyle(const detail::StylePtr &from, int setting, const QVariant &value)
{
    // The newest changes are looked at first, as rows set one by one repeat the last ones. The
    // pointer given back lies in the list and holds until the next RememberRestyle.
    for (auto it = restyled_.rbegin(); it != restyled_.rend(); ++it)
        if (it->setting == setting && it->from.get() == from.get() && SameValue(it->value, value)) {
            // Cells given it may be let go on a worker: the grid holds its picture.
            if (!it->to->picture.isNull())
                detail::HoldPicture(heldPictures_, it->to->picture);
            return &it->to;
        }
    return nullptr;
}

void Grid::RememberRestyle(const detail::StylePtr &from, int setting, const QVariant &value, const detail::StylePtr &to)
{
    // The oldest entry makes way for the new one. An entry counts as a holder of both its styles,
    // so WritableStyle copies them instead of changing them and the remembered pair stays true.
    if (restyled_.size() >= kRestylesKept)
        restyled_.erase(restyled_.begin());
    restyled_.push_back({setting, value, from, to});
}

// Cells that shared a style before share the changed one after: a whole row set at once costs one
// style, not one per cell; and the grid remembers its last few changes, so rows set one by one share
// too. The fixed cells (a layout's) keep to the first rule alone. The old styles are held to the end, so
// the address of one freed on the way cannot come back as another's and be taken for it.
class Grid::SharedRestyle {
public:
    SharedRestyle(Grid &grid, int setting, const QVariant &value)
        : grid_(grid), setting_(setting), value_(value), alike_(SharedAlike(setting, value))
    {}
    void Apply(detail::Cell &cell, bool fixed)
    {
        const bool remember = alike_ && !fixed;
        // Cells without a style have no address to look up, so their result has a place of its
        // own, one for remembered changes and one for the rest.
        detail::StylePtr *target = &fromPlain_[remember];
        if (cell.style) {
            // A column or a row set at once meets the same style cell after cell.
            if (cell.style.get() == lastOld_ && remember == lastRemember_ && *lastNew_) {
                cell.style = *lastNew_;
                return;
            }
            // The old style's address is the key, together with whether the change may be
            // remembered. The entry's first half holds the old style, the second the changed one,
            // still empty on the first meeting.
            auto &entry = remap_[{cell.style.get(), remember}];
            if (!entry.first)
                entry.first = cell.style;
            lastOld_ = cell.style.get();
            lastRemember_ = remember;
            // May point into the map: an unordered_map keeps its elements in place when it grows.
            lastNew_ = &entry.second;
            target = &entry.second;
        }
        if (*target) {
            cell.style = *target;
            return;
        }
        if (remember) {
            if (const detail::StylePtr *recent = grid_.RecentRestyle(cell.style, setting_, value_)) {
                *target = *recent;
                cell.style = *target;
                return;
            }
        }
        // The change is tried on a loose cell with a copy of the style, so the shared original is
        // not touched. If no style comes of it, as when a picture is cleared where there was none,
        // the cell stays as it is.
        detail::Cell probe;
        probe.style = cell.style ? detail::StylePtr::Make(*cell.style) : nullptr;
        grid_.SetCellValue(probe, setting_, value_);
        if (!probe.style)
            return;
        if (remember)
            grid_.RememberRestyle(cell.style, setting_, value_, probe.style);
        *target = probe.style;
        cell.style = *target;
    }
    bool SharesAlike() const { return alike_; }

private:
    struct OldHash {
        std::size_t operator()(const std::pair<const CellStyle *, bool> &k) const
        {
            return std::hash<const CellStyle *>()(k.first) ^ std::size_t(k.second);
        }
    };
    Grid &grid_;
    int setting_;
    // Kept by reference, so the object must not outlive the call whose value it was given.
    const QVariant &value_;
    bool alike_;
    std::unordered_map<std::pair<const CellStyle *, bool>, std::pair<detail::StylePtr, detail::StylePtr>, OldHash>
        remap_;
    detail::StylePtr fromPlain_[2];
    const CellStyle *lastOld_ = nullptr;
    bool lastRemember_ = false;
    detail::StylePtr *lastNew_ = nullptr;
};

void Grid::SetCell(int setting, int row1, int col1, int row2, int col2, const QVariant &value)
{
    // Negative numbers fall back step by step: the first corner to the current cell, the second to
    // the first. Corners given the wrong way round are swapped.
    if (row1 < 0)
        row1 = row_;
    if (col1 < 0)
        col1 = col_;
    if (row2 < 0)
        row2 = row1;
    if (col2 < 0)
        col2 = col1;
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    // Both corners are checked before anything changes, and every cell between them lies in the
    // grid then too.
    CheckCell(row1, col1);
    CheckCell(row2, col2);
    if (setting == cpText || setting == cpChecked) {
        // A check box is its cell's text.
        const QString text = setting == cpText    ? value.toString()
                             : value.toInt() == 1 ? QStringLiteral("True")
                                                  : QStringLiteral("False");
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                rows_[std::size_t(r)].SetText(std::size_t(c), text);
        CellsChanged(row1, col1, row2, col2);
        return;
    }
    if (setting == cpValue) {
        // Nothing shown changes: the text stays what the cell shows.
        bool ok = false;
        const double exact = value.toDouble(&ok);
        // A value that is no number is written as NaN, which takes the figures away.
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                rows_[std::size_t(r)].SetValue(std::size_t(c), ok ? exact : std::numeric_limits<double>::quiet_NaN());
        return;
    }
    SharedRestyle restyle(*this, setting, value);
    // A single cell goes this way when it is fixed or its value is not worth comparing, such as
    // its data. Another single cell goes through the sharing below, so that a loop over single
    // cells still ends in few styles.
    if (row1 == row2 && col1 == col2 && (IsFixedCell(row1, col1) || !restyle.SharesAlike())) {
        // One cell: its own style changes in place, a shared one is copied first.
        SetCellValue(CellAt(row1, col1), setting, value);
        CellsChanged(row1, col1, row2, col2);
        return;
    }
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            restyle.Apply(CellAt(r, c), IsFixedCell(r, c));
    CellsChanged(row1, col1, row2, col2);
}

void Grid::SetCells(int setting, const std::vector<std::pair<int, int>> &cells, const QVariant &value)
{
    if (cells.empty())
        return;
    // A text or figure lives in its row and not in a style, so the sharing used here has nothing
    // to offer it.
    if (setting == cpText || setting == cpChecked || setting == cpValue)
        zv::Raise(zv::err::InvalidCall,
                  QStringLiteral("Cell setting %1 cannot be set on scattered cells").arg(setting));
    // All cells are checked before the first one changes. The view is told of the smallest
    // rectangle that holds them, so some cells between them are redrawn too.
    int row1 = cells.front().first, row2 = row1, col1 = cells.front().second, col2 = col1;
    for (const auto &[r, c] : cells) {
        CheckCell(r, c);
        row1 = std::min(row1, r);
        row2 = std::max(row2, r);
        col1 = std::min(col1, c);
        col2 = std::max(col2, c);
    }
    SharedRestyle restyle(*this, setting, value);
    for (const auto &[r, c] : cells)
        restyle.Apply(CellAt(r, c), IsFixedCell(r, c));
    CellsChanged(row1, col1, row2, col2);
}

// Gives what the cell shows, from the stored text. A check box shows no text; a key shows the text
// its list has for it; a date or number is written by the format that applies; and what cannot be
// read that way shows as it was stored.
QString Grid::TextDisplay(int row, int col) const
{
    CheckCell(row, col);
    const detail::Row &line = rows_[std::size_t(row)];
    const detail::Cell &cell = line.cells[std::size_t(col)];
    const Column &column = cols_[std::size_t(col)];
    const bool fixed = IsFixedCell(row, col);
    if ((!fixed && column.dataType == dtBoolean) || !line.HasText(std::size_t(col)))
        return QString();
    const bool keyed = !fixed && column.comboList.startsWith(QLatin1Char('#'));
    const bool ownFormat = cell.style && !cell.style->format.isEmpty();
    // The cell's own format goes before the column's, and a fixed cell does not take the column's,
    // so a heading is not formatted like the figures under it.
    const QString &format = ownFormat ? cell.style->format : fixed ? QString() : column.format;
    if (!keyed && format.isEmpty())
        return line.String(std::size_t(col));
    const detail::CellText held = line.Text(std::size_t(col));
    const QStringView text = held.view();
    if (keyed) {
        // With the list "#1;Open|#2;Closed" the text "2" shows as "Closed". A key that is not in
        // the list shows as it is.
        for (const auto &item : detail::ParseComboList(column.comboList))
            if (item.key == text)
                return item.text;
        return held.toString();
    }
    // In a date column the text is read as a date and as nothing else, so a plain text there stays
    // as it is.
    if (column.dataType == dtDate) {
        double serial = 0;
        if (detail::ReadDate(text, serial))
            return detail::FormatDateSerial(serial, format);
        return held.toString();
    }
    double v = 0;
    // "17.01.2027" also reads as a number grouped by points: under a date picture it is the date.
    if (ownFormat && detail::IsDatePicture(format) && detail::ReadDate(text, v))
        return detail::FormatDateSerial(v, format);
    if (detail::ReadNumber(text, v))
        return detail::FormatNumber(v, format);
    // A cell's own format shows its date among cells of other kinds, as a date column shows its dates.
    if (ownFormat && detail::ReadDate(text, v))
        return detail::FormatDateSerial(v, format);
    return held.toString();
}

QPixmap Grid::CellPicture(int row, int col) const
{
    CheckCell(row, col);
    const CellStyle *st = StyleOf(row, col);
    return st ? st->picture : QPixmap();
}

long Grid::CellBackColor(int row, int col) const
{
    CheckCell(row, col);
    const CellStyle *st = StyleOf(row, col);
    return st ? st->back : kNoColor;
}

long Grid::CellForeColor(int row, int col) const
{
    CheckCell(row, col);
    const CellStyle *st = StyleOf(row, col);
    return st ? st->fore : kNoColor;
}

bool Grid::SamePicture(const QPixmap &a, const QPixmap &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Copies of one pixmap share the key; two pixmaps loaded apart count as different even if they
    // look the same.
    return a.cacheKey() == b.cacheKey();
}

// ---------------------------------------------------------------- current cell and selection

void Grid::SetRow(int row)
{
    // The selection shrinks to the one cell, since Select is called without a second corner.
    // SetRowSel and SetColSel stretch it instead, without moving the current cell.
    CheckRow(row);
    Select(row, col_);
}

void Grid::SetCol(int col)
{
    CheckCol(col);
    Select(row_, col);
}

void Grid::SetRowSel(int row)
{
    CheckRow(row);
    rowSel_ = row;
    SyncCurrent();
    emit SelChange();
}

void Grid::SetColSel(int col)
{
    CheckCol(col);
    colSel_ = col;
    SyncCurrent();
    emit SelChange();
}

void Grid::Select(int row, int col, int rowSel, int colSel)
{
    CheckCell(row, col);
    if (rowSel < 0)
        rowSel = row;
    if (colSel < 0)
        colSel = col;
    CheckCell(rowSel, colSel);
    // LeaveCell comes while Row and Col still give the old cell, RowColChange and EnterCell when
    // they give the new one. While syncing_ is raised these stay silent, but SelChange is raised
    // either way.
    const bool moved = row != row_ || col != col_;
    if (moved && !syncing_)
        emit LeaveCell();
    row_ = row;
    col_ = col;
    rowSel_ = rowSel;
    colSel_ = colSel;
    SyncCurrent();
    if (moved && !syncing_) {
        emit RowColChange();
        emit EnterCell();
    }
    emit SelChange();
}

int Grid::CellLeft() const
{
    return PixelsToTwips(CellRectPx(*this, row_, col_, view_).x());
}
int Grid::CellTop() const
{
    return PixelsToTwips(CellRectPx(*this, row_, col_, view_).y());
}
int Grid::CellWidth() const
{
    return PixelsToTwips(CellRectPx(*this, row_, col_, view_).width());
}
int Grid::CellHeight() const
{
    return PixelsToTwips(CellRectPx(*this, row_, col_, view_).height());
}

void Grid::SetMousePointer(int pointer)
{
    mousePointer_ = pointer;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (pointer) {
    case mpCross: shape = Qt::CrossCursor; break;
    case mpIBeam: shape = Qt::IBeamCursor; break;
    case mpHourglass: shape = Qt::WaitCursor; break;
    case mpNoDrop: shape = Qt::ForbiddenCursor; break;
    case mpArrowHourglass: shape = Qt::BusyCursor; break;
    case mpHand: shape = Qt::PointingHandCursor; break;
    default: break;
    }
    if (pointer == mpDefault)
        view_->viewport()->unsetCursor();
    else
        view_->viewport()->setCursor(shape);
}

// ---------------------------------------------------------------- columns and rows

QString Grid::ColKey(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].key;
}
void Grid::SetColKey(int col, const QString &key)
{
    CheckCol(col);
    cols_[std::size_t(col)].key = key;
}

// Keys need not differ: the first column with the key is given, and -1 when there is none.
int Grid::ColIndex(const QString &key) const
{
    for (int c = 0; c < Cols(); ++c)
        if (cols_[std::size_t(c)].key == key)
            return c;
    return -1;
}

bool Grid::ColHidden(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].hidden;
}

void Grid::SetColHidden(int col, bool hidden)
{
    CheckCol(col);
    cols_[std::size_t(col)].hidden = hidden;
    // While redraw is off the flag is just stored; the rebuild at the end reads it.
    if (Batching())
        return;
    if (col >= fixedCols_) {
        // Hiding a section resizes it, and without syncing_ that would be taken for a drag by the
        // user. A fixed column is no section of the header, so it needs the full layout, which
        // also changes the left header's width.
        syncing_ = true;
        view_->setColumnHidden(col - fixedCols_, hidden);
        syncing_ = false;
    } else {
        Relayout();
    }
}

int Grid::ColDataType(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].dataType;
}
void Grid::SetColDataType(int col, int type)
{
    CheckCol(col);
    cols_[std::size_t(col)].dataType = type;
    CellsChanged(0, col, Rows() - 1, col);
}

int Grid::ColAlignment(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].alignment;
}
void Grid::SetColAlignment(int col, int alignment)
{
    CheckCol(col);
    cols_[std::size_t(col)].alignment = alignment;
    CellsChanged(0, col, Rows() - 1, col);
}

int Grid::ColWidth(int col) const
{
    CheckCol(col);
    // A negative width means none was set and stands for 64 pixels. Widths are kept in twips, and
    // the ones with Px in the name give pixels.
    const int w = cols_[std::size_t(col)].width;
    return w < 0 ? PixelsToTwips(kDefaultColPx) : w;
}

void Grid::SetColWidth(int col, int twips)
{
    CheckCol(col);
    // Any negative number is stored as -1, back to the default width.
    cols_[std::size_t(col)].width = twips < 0 ? -1 : twips;
    if (Batching())
        return;
    if (col >= fixedCols_) {
        syncing_ = true;
        topHeader_->resizeSection(col - fixedCols_, ColWidthPx(col));
        syncing_ = false;
    } else {
        Relayout();
    }
}

void Grid::WidenColumnsToText(int rows, bool unsizedOnly)
{
    // The first rows, and the grand totals wherever they stand.
    std::vector<int> measured;
    // A subtotal row with a level below 0 is measured wherever it is; with it go the fixed rows
    // and the first `rows` after them.
    for (int r = 0; r < Rows(); ++r)
        if (r < fixedRows_ + std::max(0, rows) || (rows_[std::size_t(r)].subtotal && rows_[std::size_t(r)].level < 0))
            measured.push_back(r);
    // A text that equals its neighbour's in a merging row is spread over several columns, so it
    // must not widen one of them for its whole length.
    auto merged = [this](int r, int c, const QString &text) {
        if (mergeCells_ == 0 || !MergeRow(r))
            return false;
        return (c > 0 && TextDisplay(r, c - 1) == text) || (c + 1 < Cols() && TextDisplay(r, c + 1) == text);
    };
    // Most cells of a column share a font: its metrics are made once for a run of them.
    QFont font;
    std::optional<QFontMetrics> metricsOf;
    int lineSpacing = 0, maxWidth = 0;
    // A column repeats its texts (an account, a system, a broker on every row): a text measured in the
    // column in the same font and row height can widen it no further.
    QSet<std::pair<QString, int>> measuredTexts;
    // Left alone are hidden columns, columns set to width 0 and, when just the unsized ones are
    // wanted, columns that have a width.
    const auto widens = [&](int c) {
        const int width = cols_[std::size_t(c)].width;
        return !cols_[std::size_t(c)].hidden && width != 0 && !(unsizedOnly && width >= 0);
    };
    // A figure is read whole wherever it stands, below the first rows too.
    std::vector<int> figureColumns;
    for (int c = 0; c < Cols(); ++c)
        if (widens(c) && cols_[std::size_t(c)].dataType != dtDate && cols_[std::size_t(c)].dataType != dtBoolean)
            figureColumns.push_back(c);
    const std::vector<int> figureWidths = WidestFigures(figureColumns);
    // Both lists run in column order, so one counter walking along finds each column's figure
    // width.
    for (int c = 0, figure = 0; c < Cols(); ++c) {
        if (!widens(c))
            continue;
        int widest = 0;
        if (figure < int(figureColumns.size()) && figureColumns[std::size_t(figure)] == c)
            widest = figureWidths[std::size_t(figure++)];
        // The outline column's texts stand clear of the outline's buttons, on every row.
        const int indent = detail::OutlineIndent(*this, fixedRows_, c);
        measuredTexts.clear();
        for (const int r : measured) {
            if (RowHidden(r) || !CellPicture(r, c).isNull())
                continue;
            const QString text = TextDisplay(r, c);
            if (text.isEmpty() || merged(r, c, text))
                continue;
            const QFont cellFont = CellFont(r, c);
            // What was measured in another font says nothing about this one, so the list of texts
            // seen starts again with the metrics.
            if (!metricsOf || cellFont != font) {
                font = cellFont;
                metricsOf.emplace(font);
                lineSpacing = metricsOf->lineSpacing();
                maxWidth = metricsOf->maxWidth();
                measuredTexts.clear();
            }
            const int rowPx = RowHeightPx(r);
            if (measuredTexts.contains({text, rowPx}))
                continue;
            measuredTexts.insert({text, rowPx});
            const QFontMetrics &metrics = *metricsOf;
            // A wrapping grid spreads a text over the lines its row holds, breaking between words.
            const int height = rowPx - 2;
            const bool wraps = wordWrap_ && height >= 2 * lineSpacing;
            // A text that fits even in its font's widest letters needs no measuring (letters of
            // other scripts may come from another font, so only Latin ones are judged so).
            if (!wraps && text.size() * maxWidth + 8 + indent <= std::max(widest + 8 + indent, ColWidthPx(c)) &&
                std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x100; }))
                continue;
            if (wraps) {
                static const QRegularExpression spaces(QStringLiteral("\\s+"));
                // Starts with the longest word, which cannot be broken, and widens by two pixels
                // until the wrapped text fits the row's height or the width of the text on one
                // line is reached.
                int needs = 0;
                for (const QString &word : text.split(spaces))
                    needs = std::max(needs, metrics.horizontalAdvance(word));
                while (metrics.boundingRect(QRect(0, 0, needs, 1 << 16), Qt::TextWordWrap, text).height() > height &&
                       needs < metrics.horizontalAdvance(text))
                    needs += 2;
                widest = std::max(widest, needs);
                continue;
            }
            if (!text.contains(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(text));
            else
                for (const QString &line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        // The style keeps three pixels either side of a cell's text, and the grid line takes one.
        const int needs = widest > 0 ? widest + 8 + indent : 0;
        // Columns are widened and not narrowed: a text of 100 pixels needs 108, so a column of 64
        // grows and one of 120 stays.
        if (needs > ColWidthPx(c))
            SetColWidth(c, needs * kTwipsPerPixel);
    }
}

// Gives, for each column asked for and in the same order, the pixel width of its widest figure, or
// 0 when it has none. It reads the rows once to pick a few candidates for each column and then
// measures those alone.
std::vector<int> Grid::WidestFigures(const std::vector<int> &columns) const
{
    const zv::RegionalSettings &rs = zv::RegionalSettings::Current();
    const QChar symbolStart = rs.currencySymbol.isEmpty() ? QChar() : rs.currencySymbol.front();
    const QChar decimalStart = rs.decimal.isEmpty() ? QChar() : rs.decimal.front();
    // Words are told from figures by their first character before anything is read.
    const auto isFigure = [&](QStringView text) {
        text = text.trimmed();
        if (text.isEmpty())
            return false;
        // A first character that starts no figure turns a word away at once. The digit test after
        // it turns away a lone sign or currency symbol before the costly reading.
        const QChar first = text.front();
        if (!first.isDigit() && first != QLatin1Char('-') && first != QLatin1Char('(') && first != QLatin1Char('+') &&
            first != symbolStart && first != decimalStart)
            return false;
        if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isDigit(); }))
            return false;
        double value = 0;
        return detail::ReadNumber(text, value);
    };
    const bool viewBold = view_->font().bold();

    // A column's widest figure is among its longest: for the plain and the bold font (the highlighted rows),
    // the first figure of each length is kept, and those of the two greatest lengths are measured. A length
    // whose texts were no figure again and again (dates, codes) is not read further. The rows are read one
    // after another, as they lie in memory.
    constexpr qsizetype kLongest = 64;
    constexpr int kTries = 8;
    // A figure shown through a format is as wide as its size and sign make it: the greatest and the least
    // of each font are measured, never formatted one by one.
    struct Found {
        std::array<std::array<int, kLongest + 1>, 2> first; // by font and length: the row, -1 none
        std::array<std::array<int, kLongest + 1>, 2> failed;
        qsizetype longest = 0;
        bool asStored = false; // its texts are shown as they are kept
        std::array<int, 2> greatest{-1, -1}, least{-1, -1}; // by font: the rows of the formatted figures
        std::array<double, 2> high{}, low{};
    };
    std::vector<Found> found(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        for (auto &lengths : found[i].first)
            lengths.fill(-1);
        for (auto &lengths : found[i].failed)
            lengths.fill(0);
        const Column &column = cols_[std::size_t(columns[i])];
        // A column with a format or a keyed list shows something other than the stored text, so
        // the stored length says nothing about its width.
        found[i].asStored = column.format.isEmpty() && !column.comboList.startsWith(QLatin1Char('#'));
    }
    for (int r = fixedRows_; r < Rows(); ++r) {
        const detail::Row &line = rows_[std::size_t(r)];
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            if (!line.HasText(std::size_t(c)))
                continue;
            Found &f = found[i];
            const CellStyle *st = line.cells[std::size_t(c)].style.get();
            // 0 is the plain font and 1 the bold; a cell that sets neither follows the view's
            // font.
            const std::size_t font = (st && st->bold >= 0) ? (st->bold > 0) : viewBold;
            if (!f.asStored || (st && !st->format.isEmpty())) {
                double value = 0;
                // Formatted figures are compared by value: in either font the rows with the
                // highest and the lowest are noted, and the lowest brings the minus sign in.
                if (!detail::ReadNumber(line.Text(std::size_t(c)).view(), value))
                    continue;
                if (f.greatest[font] < 0 || value > f.high[font])
                    f.greatest[font] = r, f.high[font] = value;
                if (f.least[font] < 0 || value < f.low[font])
                    f.least[font] = r, f.low[font] = value;
                continue;
            }
            // A kept text's length is read without copying it.
            const qsizetype size = line.TextSize(std::size_t(c));
            // With a longest figure of 9 characters so far, one of 8 is still taken and one of 7
            // is not. The one shorter by a single character counts because a point or a comma is
            // narrower than a digit.
            if (size + 1 < f.longest || size > kLongest)
                continue;
            int &first = f.first[font][std::size_t(size)];
            int &failed = f.failed[font][std::size_t(size)];
            // One figure of each length and font is enough, and after 8 failures a length is given
            // up.
            if (first >= 0 || failed >= kTries)
                continue;
            if (!isFigure(line.Text(std::size_t(c)).view())) {
                ++failed;
                continue;
            }
            first = r;
            f.longest = std::max(f.longest, size);
        }
    }

    // Metrics are made once a font: making them is most of the time a measure takes.
    std::vector<std::pair<QFont, QFontMetrics>> metrics;
    const auto metricsOf = [&metrics](const QFont &font) -> const QFontMetrics & {
        // The reference given back holds until the next font is added, so it is used at once and
        // not kept.
        auto it = std::find_if(metrics.begin(), metrics.end(), [&](const auto &m) { return m.first == font; });
        if (it == metrics.end())
            it = metrics.insert(metrics.end(), {font, QFontMetrics(font)});
        return it->second;
    };
    std::vector<int> widest(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const Found &f = found[i];
        // Unfilled places hold -1 and are passed over when measuring. The lengths are those within
        // one of the longest found in the end, as the longest may have grown after shorter ones
        // were noted.
        std::vector<int> measured(f.greatest.begin(), f.greatest.end());
        measured.insert(measured.end(), f.least.begin(), f.least.end());
        for (const auto &lengths : f.first)
            for (qsizetype size = f.longest; size >= std::max<qsizetype>(0, f.longest - 1); --size)
                measured.push_back(lengths[std::size_t(size)]);
        for (const int r : measured)
            if (r >= 0)
                widest[i] = std::max(widest[i], metricsOf(CellFont(r, c)).horizontalAdvance(TextDisplay(r, c)));
    }
    return widest;
}

QString Grid::ColFormat(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].format;
}
void Grid::SetColFormat(int col, const QString &format)
{
    CheckCol(col);
    cols_[std::size_t(col)].format = format;
    CellsChanged(0, col, Rows() - 1, col);
}

QString Grid::ColComboList(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].comboList;
}
void Grid::SetColComboList(int col, const QString &list)
{
    CheckCol(col);
    cols_[std::size_t(col)].comboList = list;
    CellsChanged(0, col, Rows() - 1, col);
}

QString Grid::BuildComboList(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    for (const auto &[key, text] : items) {
        // The bar separates the entries of the list, so one within a text would split it: key 1
        // with "A|B" becomes "#1;A B".
        QString t = text;
        t.replace(QLatin1Char('|'), QLatin1Char(' '));
        parts << QLatin1Char('#') + key + QLatin1Char(';') + t;
    }
    return parts.join(QLatin1Char('|'));
}

QVariant Grid::ColData(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].data;
}
void Grid::SetColData(int col, const QVariant &data)
{
    CheckCol(col);
    cols_[std::size_t(col)].data = data;
}

bool Grid::MergeCol(int col) const
{
    CheckCol(col);
    return cols_[std::size_t(col)].merge;
}
void Grid::SetMergeCol(int col, bool merge)
{
    CheckCol(col);
    cols_[std::size_t(col)].merge = merge;
    // Which cells join depends on this flag, but not what they hold, so working the spans out
    // again is enough.
    ScheduleSpans();
}

// Moves the column's settings, its cell in each row and the numbers of the current and selected
// columns together, within one reset, so the view does not see them apart.
void Grid::SetColPosition(int col, int position)
{
    CheckCol(col);
    CheckCol(position);
    if (col == position)
        return;
    Reshape([&] {
        Column moved = std::move(cols_[std::size_t(col)]);
        cols_.erase(cols_.begin() + col);
        cols_.insert(cols_.begin() + position, std::move(moved));
        for (auto &r : rows_) {
            // Only the cells between the two places turn: with column 1 moved to 3, a b c d e
            // becomes a c d b e. The texts stay where they are in the block, as each cell carries
            // the place of its entry.
            detail::Cell *cells = r.cells.begin();
            if (col < position)
                std::rotate(cells + col, cells + col + 1, cells + position + 1);
            else
                std::rotate(cells + position, cells + col, cells + col + 1);
        }
        // The current cell stays with its column. When 1 moves to 3, a current column of 1 becomes
        // 3, and 2 and 3 become 1 and 2.
        auto follow = [&](int &c) {
            if (c == col)
                c = position;
            else if (col < position && c > col && c <= position)
                --c;
            else if (col > position && c >= position && c < col)
                ++c;
        };
        follow(col_);
        follow(colSel_);
    });
}

int Grid::RowHeight(int row) const
{
    CheckRow(row);
    // A negative height means none was set; the header's default, made from the grid's font,
    // stands in and is turned into twips.
    const int h = rows_[std::size_t(row)].height;
    return h < 0 ? PixelsToTwips(leftHeader_->defaultSectionSize()) : h;
}

void Grid::SetRowHeight(int row, int twips)
{
    CheckRow(row);
    rows_[std::size_t(row)].height = twips < 0 ? -1 : twips;
    if (Batching())
        return;
    if (row >= fixedRows_) {
        syncing_ = true;
        leftHeader_->resizeSection(row - fixedRows_, RowHeightPx(row));
        syncing_ = false;
    } else {
        Relayout();
    }
}

bool Grid::RowHidden(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].hidden;
}
void Grid::SetRowHidden(int row, bool hidden)
{
    CheckRow(row);
    rows_[std::size_t(row)].hidden = hidden;
    // A row may be hidden by this flag or by a folded group, so SyncHidden works both out
    // together. A fixed row is drawn by the header, whose height changes with it.
    if (row < fixedRows_)
        Relayout();
    else
        SyncHidden();
}

bool Grid::MergeRow(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].merge;
}
void Grid::SetMergeRow(int row, bool merge)
{
    CheckRow(row);
    rows_[std::size_t(row)].merge = merge;
    ScheduleSpans();
}

QVariant Grid::RowData(int row) const
{
    CheckRow(row);
    return rows_[std::size_t(row)].data.Get();
}
void Grid::SetRowData(int row, const QVariant &data)
{
    CheckRow(row);
    rows_[std::size_t(row)].data.Set(data);
}

// A row shows when neither its own flag nor a folded group hides it. The outline is worked out for
// the whole grid on each call, so a loop over many rows does better with RowsShown.
bool Grid::RowIsVisible(int row) const
{
    CheckRow(row);
    if (rows_[std::size_t(row)].hidden)
        return false;
    std::vector<char> hidden;
    ComputeOutlineHidden(hidden);
    return !hidden[std::size_t(row)];
}

std::vector<char> Grid::RowsShown() const
{
    std::vector<char> folded;
    ComputeOutlineHidden(folded);
    // Turns the list of folded rows, in place, into the list of rows on show.
    for (std::size_t r = 0; r < rows_.size(); ++r)
        folded[r] = !(folded[r] || rows_[r].hidden);
    return folded;
}

int Grid::RowHeightPx(int row) const
{
    const int h = rows_[std::size_t(row)].height;
    return h < 0 ? leftHeader_->defaultSectionSize() : TwipsToPixels(h);
}

int Grid::ColWidthPx(int col) const
{
    CheckCol(col);
    const int w = cols_[std::size_t(col)].width;
    return w < 0 ? kDefaultColPx : TwipsToPixels(w);
}

// ---------------------------------------------------------------- grid-wide settings

void Grid::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    view_->setWordWrap(wrap);
    view_->viewport()->update();
    topHeader_->viewport()->update();
}

void Grid::SetExplorerBar(int setting)
{
    explorerBar_ = setting;
    ApplyHeaderModes();
}

void Grid::SetSelectionMode(int mode)
{
    selectionMode_ = mode;
    switch (mode) {
    case selByRow:
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case selByColumn:
        view_->setSelectionBehavior(QAbstractItemView::SelectColumns);
        view_->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case selListBox:
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    default:
        view_->setSelectionBehavior(QAbstractItemView::SelectItems);
        view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
        break;
    }
    // The selection is made again, since the same corners mean whole rows, whole columns or a
    // block depending on the mode.
    SyncCurrent();
}

void Grid::SetFocusRect(int setting)
{
    focusRect_ = setting;
    view_->viewport()->update();
}

void Grid::SetMergeCells(int setting)
{
    mergeCells_ = setting;
    ScheduleSpans();
}

void Grid::SetMergeCompare(int setting)
{
    mergeCompare_ = setting;
    ScheduleSpans();
}

// Turning redraw off opens a model reset that stays open, and turning it on closes it and lays the
// view out anew. Changes made between cost just the storage. Going from one drawing setting to
// another only stores the number.
void Grid::SetRedraw(int setting)
{
    const bool wasBatching = Batching();
    if (wasBatching && setting != redrawNone) {
        EndPacking();
        // Copied now, because Relayout ends by writing the view's own position into both.
        const int top = lastTop_, left = lastLeft_;
        // Must change before Relayout, which does next to nothing while the grid still counts as
        // batching.
        redraw_ = setting;
        model_->EndReset();
        view_->setUpdatesEnabled(true);
        Relayout();
        // Scrolling back to the noted place is not the user's doing, so ScrollChanged must not
        // raise its signals for it. The two are then read back, as the view may not have been able
        // to go so far.
        syncing_ = true;
        SetTopRow(top);
        SetLeftCol(left);
        syncing_ = false;
        lastTop_ = TopRow();
        lastLeft_ = LeftCol();
        // A grid not shown is never drawn: nothing to hold a release for.
        if (!view_->isVisible())
            LetReleaseGo();
        return;
    }
    if (!wasBatching && setting == redrawNone) {
        // Read while the view still answers; from the reset on, TopRow and LeftCol give these.
        lastTop_ = TopRow();
        lastLeft_ = LeftCol();
        view_->setUpdatesEnabled(false);
        model_->BeginReset();
    }
    redraw_ = setting;
}

void Grid::SetToolTipText(const QString &text)
{
    toolTip_ = text;
    view_->viewport()->setToolTip(text);
    topHeader_->viewport()->setToolTip(text);
    leftHeader_->viewport()->setToolTip(text);
}

void Grid::SetAllowUserResizing(int setting)
{
    allowUserResizing_ = setting;
    ApplyHeaderModes();
}

void Grid::SetEditable(int setting)
{
    editable_ = setting;
    // Without triggers the view starts no edit by itself. The other settings add the keys first
    // and then the mouse.
    if (setting == edNone)
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    else if (setting == edKbd)
        view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    else
        view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
}

// The header's abilities depend on two settings, so both setters come through here and it works
// from the stored numbers.
void Grid::ApplyHeaderModes()
{
    topHeader_->setSectionsMovable(explorerBar_ & ebMove);
    topHeader_->setSectionsClickable(explorerBar_ & ebSort);
    topHeader_->setSectionResizeMode((allowUserResizing_ & resizeColumns) ? QHeaderView::Interactive
                                                                          : QHeaderView::Fixed);
    leftHeader_->setSectionResizeMode((allowUserResizing_ & resizeRows) ? QHeaderView::Interactive
                                                                        : QHeaderView::Fixed);
}

// ---------------------------------------------------------------- editing

bool Grid::TryStartEdit(int row, int col)
{
    // The result says whether an editor should open. The cell is made current first, so handlers
    // of BeforeEdit find it as Row and Col; either signal can call the edit off.
    if (editable_ == edNone || IsFixedCell(row, col))
        return false;
    if (row != row_ || col != col_)
        Select(row, col);
    bool cancel = false;
    emit BeforeEdit(row, col, cancel);
    if (cancel)
        return false;
    if (cols_[std::size_t(col)].dataType == dtBoolean) {
        // A check box has no editor: the edit is the toggle.
        const QString text = IsChecked(row, col) ? QStringLiteral("False") : QStringLiteral("True");
        // The toggle happens here, between BeforeEdit and AfterEdit, and the false returned means
        // just that no editor is needed. StartEdit and ValidateEdit are not raised for a check
        // box.
        SetTextMatrix(row, col, text);
        emit AfterEdit(row, col);
        return false;
    }
    cancel = false;
    emit StartEdit(row, col, cancel);
    if (cancel)
        return false;
    editRow_ = row;
    editCol_ = col;
    return true;
}

void Grid::FinishEdit(int row, int col, const QString &text)
{
    bool cancel = false;
    // The handler still finds the edit's cell noted, and the old text in the grid. A cancelled
    // edit ends all the same: the notes are cleared and the typed text is dropped.
    emit ValidateEdit(row, col, cancel);
    editRow_ = editCol_ = -1;
    comboList_.clear();
    if (cancel)
        return;
    SetTextMatrix(row, col, text);
    emit AfterEdit(row, col);
}

// True means that the cell is a check box and the event is dealt with, even if a handler called
// the toggle off.
bool Grid::ToggleCheck(int row, int col)
{
    if (IsFixedCell(row, col) || cols_[std::size_t(col)].dataType != dtBoolean)
        return false;
    TryStartEdit(row, col);
    return true;
}

void Grid::EditCell()
{
    if (IsFixedCell(row_, col_) || Batching())
        return;
    const QModelIndex idx = view_->ModelIndex(row_, col_);
    view_->setCurrentIndex(idx);
    if (editable_ == edNone) {
        // EditCell starts an edit even on a grid the user cannot edit, as the windows' code asks for it.
        const int saved = editable_;
        // TryStartEdit refuses while the grid is not editable, so the setting is lifted for this
        // one call and put back right after.
        editable_ = edKbdMouse;
        view_->EditByProgram(idx);
        editable_ = saved;
        return;
    }
    view_->EditByProgram(idx);
}

void Grid::EditCellWith(const QString &typed)
{
    EditCell();
    // The edit may have been called off, or may have been a check box's toggle.
    if (!IsEditing())
        return;
    // A closing editor is hidden, the open one not.
    for (auto *editor : view_->viewport()->findChildren<QLineEdit *>(QStringLiteral("gridEditor")))
        if (!editor->isHidden()) {
            editor->setText(typed);
            break;
        }
}

bool Grid::IsEditing() const
{
    return view_->Editing();
}

// Reads the open line edit or combo box; with no edit, or an editor of another kind, the text is
// empty.
QString Grid::EditText() const
{
    if (!IsEditing())
        return QString();
    QWidget *editor = view_->indexWidget(view_->currentIndex());
    if (!editor)
        editor = view_->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    return QString();
}

// ---------------------------------------------------------------- display rules

int Grid::EffectiveAlignment(int row, int col) const
{
    // The cell's own alignment goes first, then left and centred for a fixed cell, then the
    // column's.
    const CellStyle *st = StyleOf(row, col);
    if (st && st->alignment >= 0)
        return st->alignment;
    if (IsFixedCell(row, col))
        return alignLeftCenter;
    return cols_[std::size_t(col)].alignment;
}

Qt::Alignment Grid::QtAlignment(int row, int col) const
{
    int a = EffectiveAlignment(row, col);
    Qt::Alignment h;
    // The general alignments put numbers to the right and the rest to the left, judged by the
    // stored text. What is left after the subtraction is the vertical part.
    if (a >= alignGeneralTop) {
        double v = 0;
        h = detail::ReadNumber(TextAt(row, col).view(), v) ? Qt::AlignRight : Qt::AlignLeft;
        a -= alignGeneralTop;
    } else {
        // The fixed ones count down the rows within left, centre and right: 7 is 7 / 3 = 2, right,
        // and 7 % 3 = 1, centred in height.
        h = a / 3 == 0 ? Qt::AlignLeft : a / 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight;
        a %= 3;
    }
    const Qt::Alignment v = a == 0 ? Qt::AlignTop : a == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    return h | v;
}

QFont Grid::CellFont(int row, int col) const
{
    QFont f = view_->font();
    const CellStyle *st = StyleOf(row, col);
    if (!st)
        return f;
    if (!st->fontName.isEmpty())
        f.setFamily(st->fontName);
    if (st->fontSize > 0)
        f.setPointSizeF(st->fontSize);
    if (st->bold >= 0)
        f.setBold(st->bold);
    if (st->italic >= 0)
        f.setItalic(st->italic);
    if (st->underline >= 0)
        f.setUnderline(st->underline);
    if (st->strike >= 0)
        f.setStrikeOut(st->strike);
    return f;
}

QColor Grid::CellBack(int row, int col) const
{
    const CellStyle *st = StyleOf(row, col);
    if (st && st->back != kNoColor)
        return ToQColor(st->back);
    return IsFixedCell(row, col) ? ToQColor(syscolor::ButtonFace) : ToQColor(syscolor::WindowBackground);
}

QColor Grid::CellFore(int row, int col) const
{
    const CellStyle *st = StyleOf(row, col);
    const QColor fore = st && st->fore != kNoColor ? ToQColor(st->fore)
                        : IsFixedCell(row, col)    ? ToQColor(syscolor::ButtonText)
                                                   : ToQColor(syscolor::WindowText);
    // A cell without colours of its own keeps the palette's text colour as it is. Once a text or
    // back colour is set, the pair is checked and the text may turn black or white to be readable,
    // so the colour shown can differ from the one set.
    if (!st || (st->fore == kNoColor && st->back == kNoColor))
        return fore; // the palette's own pair
    return ReadableOn(fore, CellBack(row, col));
}

std::optional<double> Grid::ExactValue(int row, int col) const
{
    CheckCell(row, col);
    const double v = rows_[std::size_t(row)].Value(std::size_t(col));
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

bool Grid::IsChecked(int row, int col) const
{
    return detail::ReadsTrue(TextAt(row, col).view());
}

bool Grid::Comparable(QStringView a, QStringView b) const
{
    // Two empty cells join only under mcIncludeNulls, and an empty one does not join a filled one.
    // With two texts that setting compares exactly, like the default.
    if (a.isEmpty() || b.isEmpty())
        return mergeCompare_ == mcIncludeNulls && a.isEmpty() && b.isEmpty();
    switch (mergeCompare_) {
    case mcNoCase: return a.compare(b, Qt::CaseInsensitive) == 0;
    case mcTrimNoCase: return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    default: return a == b;
    }
}

// ---------------------------------------------------------------- keeping the view in step

void Grid::KeepWithinGrid()
{
    // Brings the fixed counts, the current cell and the selection back within the new size. It has
    // to run as part of each change of size, before the model's change ends and the view asks
    // again. In a grid without rows the current row is 0.
    fixedRows_ = std::min(fixedRows_, Rows());
    fixedCols_ = std::min(fixedCols_, Cols());
    const int lastRow = std::max(0, Rows() - 1), lastCol = std::max(0, Cols() - 1);
    row_ = std::min(row_, lastRow);
    rowSel_ = std::min(rowSel_, lastRow);
    col_ = std::min(col_, lastCol);
    colSel_ = std::min(colSel_, lastCol);
    if (outlineCol_ >= Cols())
        outlineCol_ = 0;
}

void Grid::ChangeRows(bool insert, int first, int count, const std::function<void()> &change)
{
    // Rows among the fixed ones move the model's first row: it starts over.
    if (Batching() || first < fixedRows_) {
        Reshape(change);
        return;
    }
    // With one fixed row, three rows put in at grid row 5 are model rows 4 to 6.
    const int from = first - fixedRows_, to = from + count - 1;
    syncing_ = true;
    if (insert)
        model_->BeginInsert(from, to);
    else
        model_->BeginRemove(from, to);
    // Qt wants the row count to change between the begin and end calls, so the storage changes
    // here and not earlier.
    change();
    KeepWithinGrid();
    if (insert) {
        model_->EndInsert();
        // The header gives new rows its default height, so just those with a height of their own
        // are set.
        for (int r = first; r < first + count; ++r)
            if (rows_[std::size_t(r)].height >= 0)
                leftHeader_->resizeSection(r - fixedRows_, RowHeightPx(r));
    } else {
        model_->EndRemove();
    }
    syncing_ = false;
    if (insert)
        SyncHidden();
    ScheduleSpans();
    // The view's current cell moved with its row, or went with it; the grid's stays at its number.
    if (!insert || first <= std::max(row_, rowSel_))
        SyncCurrent();
}

// Runs a change that alters the grid's shape inside a full model reset and then puts back what the
// reset loses: sizes, hidden flags, spans, the current cell and the scroll position. Relayout
// calls it with an empty change to get the second part alone.
void Grid::Reshape(const std::function<void()> &change)
{
    if (Batching()) {
        // The model is starting over already.
        change();
        KeepWithinGrid();
        return;
    }
    const int top = TopRow(), left = LeftCol();
    syncing_ = true;
    model_->BeginReset();
    change();
    KeepWithinGrid();
    model_->EndReset();
    syncing_ = false;
    // The reset gives the headers fresh sections, so their sizes and hidden flags come again from
    // the storage. syncing_ is lowered before this because SyncCurrent below returns at once while
    // it is raised.
    SyncSizes();
    SyncHidden();
    SyncSpans();
    // A header with nothing to show is hidden, which CellRectPx and MapPoint test before they use
    // it.
    topHeader_->setVisible(topHeader_->sizeHint().height() > 0);
    leftHeader_->setVisible(leftHeader_->sizeHint().width() > 0);
    topHeader_->updateGeometry();
    leftHeader_->updateGeometry();
    view_->RefreshGeometry();
    topHeader_->viewport()->update();
    leftHeader_->viewport()->update();
    SyncCurrent();
    syncing_ = true;
    // A top row or left column that the change took away is ignored here; the view's own place is
    // then noted.
    SetTopRow(top);
    SetLeftCol(left);
    syncing_ = false;
    lastTop_ = TopRow();
    lastLeft_ = LeftCol();
}

void Grid::CellsChanged(int row1, int col1, int row2, int col2)
{
    // A turned range means that nothing changed; SetRowTexts relies on this.
    if (Batching() || row2 < row1 || col2 < col1)
        return;
    // Fixed cells are not in the model and are repainted directly, all of them, as they are few.
    if (row1 < fixedRows_ || col1 < fixedCols_) {
        topHeader_->viewport()->update();
        leftHeader_->viewport()->update();
        if (corner_)
            corner_->update();
    }
    // Cuts the range down to the model's part: with one fixed row, grid rows 0 to 3 become model
    // rows 0 to 2. A range wholly among the fixed cells ends before it starts and tells the model
    // nothing.
    const int mr1 = std::max(row1, fixedRows_) - fixedRows_, mr2 = row2 - fixedRows_;
    const int mc1 = std::max(col1, fixedCols_) - fixedCols_, mc2 = col2 - fixedCols_;
    if (mr1 <= mr2 && mc1 <= mc2)
        model_->Changed(mr1, mc1, mr2, mc2);
    if (mergeCells_ != mergeNever)
        ScheduleSpans();
}

void Grid::Relayout()
{
    Reshape([] {});
}

void Grid::SyncSizes()
{
    syncing_ = true;
    for (int c = fixedCols_; c < Cols(); ++c) {
        topHeader_->resizeSection(c - fixedCols_, ColWidthPx(c));
        topHeader_->setSectionHidden(c - fixedCols_, cols_[std::size_t(c)].hidden);
    }
    // Rows without a height of their own keep the header's default, which spares a call for each
    // row of a long list.
    for (int r = fixedRows_; r < Rows(); ++r)
        if (rows_[std::size_t(r)].height >= 0)
            leftHeader_->resizeSection(r - fixedRows_, RowHeightPx(r));
    syncing_ = false;
}

// Marks the rows that folded groups hide. Each group adds its marks and takes none away, so a row
// in an open group within a folded one stays hidden. A row's own hidden flag is not looked at
// here.
void Grid::ComputeOutlineHidden(std::vector<char> &hidden) const
{
    hidden.assign(rows_.size(), 0);
    const int n = Rows();
    for (int r = fixedRows_; r < n; ++r) {
        const detail::Row &row = rows_[std::size_t(r)];
        if (!row.subtotal || row.collapsed == outlineExpanded)
            continue;
        const int step = subtotalPosition_ == stBelow ? -1 : 1;
        const int edge = GroupEdge(r);
        // A collapsed group hides all its rows. In the state that is neither expanded nor
        // collapsed, the inner subtotal rows stay and only the rows between them go.
        for (int k = r + step; k != edge; k += step)
            if (row.collapsed == outlineCollapsed || !rows_[std::size_t(k)].subtotal)
                hidden[std::size_t(k)] = 1;
    }
}

int Grid::GroupEdge(int row) const
{
    // A subtotal row's group runs up to the next subtotal row of the same or an outer level.
    const int step = subtotalPosition_ == stBelow ? -1 : 1;
    const int level = rows_[std::size_t(row)].level;
    // Gives the first row that is no longer part of the group, in the direction it runs. For a
    // level 1 row, a level 2 subtotal is passed over and the next level 1 or 0 ends it. Without
    // such a row the result is one past the last row, or the last fixed row when counting upwards.
    int k = row + step;
    while (k >= fixedRows_ && k < Rows() && !(rows_[std::size_t(k)].subtotal && rows_[std::size_t(k)].level <= level))
        k += step;
    return k;
}

void Grid::SyncHidden()
{
    if (Batching())
        return;
    std::vector<char> folded;
    ComputeOutlineHidden(folded);
    syncing_ = true;
    for (int r = fixedRows_; r < Rows(); ++r) {
        const bool hide = rows_[std::size_t(r)].hidden || folded[std::size_t(r)];
        const int mr = r - fixedRows_;
        // Rows already right cost just this test and not a new layout of the header.
        if (view_->isRowHidden(mr) != hide)
            view_->setRowHidden(mr, hide);
    }
    syncing_ = false;
}

void Grid::ScheduleSpans()
{
    if (Batching() || spansPending_)
        return;
    // Many cells changed in one go lead to one rebuild, when the event loop next runs. If Reshape
    // has rebuilt the spans by then, the flag is down and the timer does nothing.
    spansPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (spansPending_)
            SyncSpans();
    });
}

void Grid::SyncSpans()
{
    spansPending_ = false;
    if (Batching())
        return;
    // Spans are made anew from the texts each time, since one changed text can split a span or
    // join two.
    view_->clearSpans();
    if (mergeCells_ == mergeNever)
        return;
    const bool across = mergeCells_ == mergeFree || mergeCells_ == mergeRestrictRows || mergeCells_ == mergeRestrictAll;
    const bool down =
        mergeCells_ == mergeFree || mergeCells_ == mergeRestrictColumns || mergeCells_ == mergeRestrictAll;
    const int n = Rows(), m = Cols();
    // Notes the cells joined across, so that joining down leaves them out: the spans of a table
    // view must not overlap.
    std::vector<char> spanned;
    if (across)
        spanned.assign(std::size_t(n) * std::size_t(m), 0);
    if (across) {
        for (int r = fixedRows_; r < n; ++r) {
            if (!rows_[std::size_t(r)].merge)
                continue;
            // Finds the longest run of cells equal to its first one: A A B gives a span of two and
            // goes on at B.
            for (int c = fixedCols_; c < m;) {
                int e = c;
                while (e + 1 < m && Comparable(TextAt(r, c).view(), TextAt(r, e + 1).view()))
                    ++e;
                if (e > c) {
                    view_->setSpan(r - fixedRows_, c - fixedCols_, 1, e - c + 1);
                    for (int k = c; k <= e; ++k)
                        spanned[std::size_t(r) * std::size_t(m) + std::size_t(k)] = 1;
                }
                c = e + 1;
            }
        }
    }
    if (down) {
        for (int c = fixedCols_; c < m; ++c) {
            if (!cols_[std::size_t(c)].merge)
                continue;
            for (int r = fixedRows_; r < n;) {
                int e = r;
                auto free = [&](int k) {
                    return spanned.empty() || !spanned[std::size_t(k) * std::size_t(m) + std::size_t(c)];
                };
                // A subtotal row neither starts nor joins a span downwards, so groups with the
                // same text stay apart.
                if (free(r) && !rows_[std::size_t(r)].subtotal)
                    while (e + 1 < n && free(e + 1) && !rows_[std::size_t(e + 1)].subtotal &&
                           Comparable(TextAt(r, c).view(), TextAt(e + 1, c).view()))
                        ++e;
                if (e > r)
                    view_->setSpan(r - fixedRows_, c - fixedCols_, e - r + 1, 1);
                r = e + 1;
            }
        }
    }
}

// Brings the view's current cell and selection in line with the grid's numbers. syncing_ stops
// this from coming back as a move by the user.
void Grid::SyncCurrent()
{
    if (Batching() || syncing_)
        return;
    syncing_ = true;
    QItemSelectionModel *sel = view_->selectionModel();
    if (row_ >= fixedRows_ && col_ >= fixedCols_ && row_ < Rows() && col_ < Cols()) {
        const QModelIndex cur = view_->ModelIndex(row_, col_);
        // The current cell is moved without touching the selection, which is then set in one step
        // below.
        sel->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
        // The selection's far corner may lie among the fixed cells, which the view cannot select,
        // so it is drawn back to the first cell after them.
        const int r2 = std::max(fixedRows_, std::min(rowSel_, Rows() - 1));
        const int c2 = std::max(fixedCols_, std::min(colSel_, Cols() - 1));
        QItemSelection range(cur, view_->ModelIndex(r2, c2));
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (selectionMode_ == selByRow || selectionMode_ == selListBox)
            flags |= QItemSelectionModel::Rows;
        else if (selectionMode_ == selByColumn)
            flags |= QItemSelectionModel::Columns;
        sel->select(range, flags);
    } else {
        // A current cell among the fixed ones has no place in the model, so the view shows none.
        sel->clearSelection();
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
}

void Grid::ColumnDragged(int logical, int oldVisual, int newVisual)
{
    if (syncing_)
        return;
    // The header only moved its picture of the column: put it back and move the column itself, so
    // the column's index, key and cells follow the user's drag.
    syncing_ = true;
    topHeader_->moveSection(newVisual, oldVisual);
    syncing_ = false;
    // The header is put back after each drag, so a section's logical number still gives the
    // column's place.
    const int col = logical + fixedCols_;
    int position = newVisual + fixedCols_;
    emit BeforeMoveColumn(col, position);
    // Looked at after BeforeMoveColumn, so a position changed there is checked too. A column
    // cannot be dragged among the fixed ones.
    if (position < fixedCols_ || position >= Cols() || position == col)
        return;
    SetColPosition(col, position);
    emit AfterMoveColumn(position, position);
}

void Grid::ScrollChanged()
{
    if (syncing_ || Batching())
        return;
    const int top = TopRow(), left = LeftCol();
    // The bars also report moves that leave the first row and column the same; those raise
    // nothing.
    if (top == lastTop_ && left == lastLeft_)
        return;
    bool cancel = false;
    emit BeforeScroll(lastTop_, lastLeft_, top, left, cancel);
    if (cancel) {
        // The view has already scrolled by the time the handler is asked, so refusing means
        // scrolling back, silently.
        syncing_ = true;
        ScrollToSection(view_, view_->verticalScrollBar(), leftHeader_, lastTop_ - fixedRows_);
        ScrollToSection(view_, view_->horizontalScrollBar(), topHeader_, lastLeft_ - fixedCols_);
        syncing_ = false;
        return;
    }
    const int oldTop = lastTop_, oldLeft = lastLeft_;
    // The new place is noted before AfterScroll, so a handler that scrolls again starts from the
    // right one.
    lastTop_ = top;
    lastLeft_ = left;
    emit AfterScroll(oldTop, oldLeft, top, left);
}

// ---------------------------------------------------------------- mouse

void Grid::MapPoint(const QPoint &p, int &row, int &col) const
{
    // Finds the cell under a point given in the grid's coordinates. Over a header the fixed rows
    // or columns are found by adding up their sizes, elsewhere the view is asked. Both numbers are
    // set or both are -1.
    row = col = -1;
    const QPoint vp = view_->viewport()->mapFrom(this, p);
    const QRect vr = view_->viewport()->rect();
    int y = -1, x = -1;
    bool inTop = false, inLeft = false;
    if (topHeader_->isVisible()) {
        const QPoint hp = topHeader_->mapFrom(this, p);
        if (hp.y() >= 0 && hp.y() < topHeader_->height()) {
            inTop = true;
            y = hp.y();
        }
    }
    if (leftHeader_->isVisible()) {
        const QPoint hp = leftHeader_->mapFrom(this, p);
        if (hp.x() >= 0 && hp.x() < leftHeader_->width()) {
            inLeft = true;
            x = hp.x();
        }
    }
    if (inTop) {
        // With shown fixed rows of 20 and 18 pixels, a y of 25 is past the first sum of 20 and
        // below the second of 38, so it is row 1. Hidden rows take no room.
        int acc = 0;
        for (int r = 0; r < fixedRows_; ++r) {
            if (rows_[std::size_t(r)].hidden)
                continue;
            acc += RowHeightPx(r);
            if (y < acc) {
                row = r;
                break;
            }
        }
    } else if (vp.y() >= 0 && vp.y() < vr.height()) {
        const int mr = view_->rowAt(vp.y());
        if (mr >= 0)
            row = mr + fixedRows_;
    }
    if (inLeft) {
        int acc = 0;
        for (int c = 0; c < fixedCols_; ++c) {
            if (cols_[std::size_t(c)].hidden)
                continue;
            acc += ColWidthPx(c);
            if (x < acc) {
                col = c;
                break;
            }
        }
    } else if (vp.x() >= 0 && vp.x() < vr.width()) {
        const int mc = view_->columnAt(vp.x());
        if (mc >= 0)
            col = mc + fixedCols_;
    }
    if (row < 0 || col < 0)
        row = col = -1;
}

void Grid::UpdateMouse(const QPoint &gridPos)
{
    MapPoint(gridPos, mouseRow_, mouseCol_);
}

void Grid::ToggleOutlineAt(int row)
{
    detail::Row &r = rows_[std::size_t(row)];
    // Any state but expanded opens, so a partly folded group opens at the first click.
    const int state = r.collapsed == outlineExpanded ? outlineCollapsed : outlineExpanded;
    bool cancel = false;
    emit BeforeCollapse(row, state, cancel);
    if (cancel)
        return;
    r.collapsed = state;
    SyncHidden();
    emit AfterCollapse(row, state);
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *w = qobject_cast<QWidget *>(watched);
    const bool isViewport = watched == view_->viewport();
    const bool isTop = watched == topHeader_->viewport();
    const bool isLeft = watched == leftHeader_->viewport();
    const bool isCorner = watched == corner_;
    if (!w || !(isViewport || isTop || isLeft || isCorner))
        return QWidget::eventFilter(watched, event);

    // The corner holds the cells that are fixed both ways. They are painted here like other cells,
    // and true keeps the button from painting over them.
    if (isCorner && event->type() == QEvent::Paint) {
        QPainter p(corner_);
        int y = 0;
        for (int r = 0; r < fixedRows_; ++r) {
            if (rows_[std::size_t(r)].hidden)
                continue;
            const int h = RowHeightPx(r);
            int x = 0;
            for (int c = 0; c < fixedCols_; ++c) {
                if (cols_[std::size_t(c)].hidden)
                    continue;
                const int cw = ColWidthPx(c);
                detail::PaintCell(*this, p, QRect(x, y, cw, h), r, c, true);
                x += cw;
            }
            y += h;
        }
        return true;
    }

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Each of the four widgets has its own origin, so points are brought to the grid's before
        // the cell is looked up and the signals are raised.
        const QPoint gp = w->mapTo(this, me->position().toPoint());
        UpdateMouse(gp);
        const int button = ButtonFromQt(me->button());
        const int shift = ShiftFromQt(me->modifiers());
        const double x = PixelsToTwips(gp.x()), y = PixelsToTwips(gp.y());
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click raises DblClick and no MouseDown. pressRow_ stays -1 from the release
            // before it, so the release that follows does not toggle a check box again.
            emit DblClick();
            return QWidget::eventFilter(watched, event);
        }
        bool cancel = false;
        emit BeforeMouseDown(button, shift, x, y, cancel);
        // True keeps the press from the view, so the current cell does not move and no edit
        // starts.
        if (cancel)
            return true;
        emit MouseDown(button, shift, x, y);
        pressRow_ = mouseRow_;
        pressCol_ = mouseCol_;
        if ((isTop || isLeft) && me->button() == Qt::LeftButton) {
            const Qt::CursorShape shape = w->cursor().shape();
            // The header shows a split cursor over the line between two sections, which tells a
            // drag of that line from a click on the heading.
            if (shape == Qt::SplitHCursor || shape == Qt::SplitVCursor) {
                const QPoint hp = me->position().toPoint();
                int r = -1, c = -1;
                if (isTop) {
                    // The line can be taken from a few pixels on either side; looking 4 pixels
                    // back finds the section before it, which is the one resized.
                    int logical = topHeader_->logicalIndexAt(hp.x() - 4);
                    c = logical < 0 ? -1 : logical + fixedCols_;
                } else {
                    int logical = leftHeader_->logicalIndexAt(hp.y() - 4);
                    r = logical < 0 ? -1 : logical + fixedRows_;
                }
                bool refuse = false;
                emit BeforeUserResize(r, c, refuse);
                if (refuse)
                    return true;
            }
        }
        if (isViewport && me->button() == Qt::LeftButton && mouseRow_ >= fixedRows_ && mouseCol_ >= fixedCols_ &&
            outlineBar_ != outlineBarNone && rows_[std::size_t(mouseRow_)].subtotal && mouseCol_ == outlineCol_) {
            const QModelIndex idx = view_->ModelIndex(mouseRow_, mouseCol_);
            const QRect box = detail::OutlineButtonRect(*this, view_->visualRect(idx), mouseRow_, mouseCol_);
            // The button may be missed by 2 pixels on each side. The click then folds or opens the
            // group and goes no further, so it does not move the current cell.
            if (box.adjusted(-2, -2, 2, 2).contains(me->position().toPoint())) {
                ToggleOutlineAt(mouseRow_);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint gp = w->mapTo(this, me->position().toPoint());
        UpdateMouse(gp);
        emit MouseUp(ButtonFromQt(me->button()), ShiftFromQt(me->modifiers()), PixelsToTwips(gp.x()),
                     PixelsToTwips(gp.y()));
        if (me->button() == Qt::LeftButton) {
            // The toggle needs the press and the release on one cell, so dragging off a check box
            // leaves it as it was. Click is raised after it and sees the new state.
            const bool sameCell = pressRow_ == mouseRow_ && pressCol_ == mouseCol_ && mouseRow_ >= 0;
            pressRow_ = pressCol_ = -1;
            // The view made the pressed cell current on the press, so Click sees it as Row and Col.
            if (isViewport && sameCell && !IsFixedCell(mouseRow_, mouseCol_) &&
                cols_[std::size_t(mouseCol_)].dataType == dtBoolean && editable_ != edNone)
                ToggleCheck(mouseRow_, mouseCol_);
            emit Click();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint gp = w->mapTo(this, me->position().toPoint());
        UpdateMouse(gp);
        emit MouseMove(ButtonFromQt(me->buttons()), ShiftFromQt(me->modifiers()), PixelsToTwips(gp.x()),
                       PixelsToTwips(gp.y()));
        break;
    }
    case QEvent::Leave: mouseRow_ = mouseCol_ = -1; break;
    default: break;
    }
    // The events looked at above go on to the widget, so the view still selects, scrolls and edits
    // as usual.
    return QWidget::eventFilter(watched, event);
}

void Grid::MenuKey()
{
    const QModelIndex index = view_->ModelIndex(row_, col_);
    if (!index.isValid())
        return;
    view_->scrollTo(index);
    QWidget *viewport = view_->viewport();
    const QRect cell = view_->visualRect(index);
    // The part of the cell on show, since a wide or tall cell can reach past the view after
    // scrolling.
    const QRect shown = cell.intersected(viewport->rect());
    if (shown.isEmpty())
        return;
    // A right click at the middle of the current cell, with its menu below the cell.
    const QPoint gp = viewport->mapTo(this, shown.center());
    mouseRow_ = row_;
    mouseCol_ = col_;
    menuPlace_ = viewport->mapToGlobal(QPoint(shown.left(), std::min(cell.bottom() + 1, viewport->height() - 1)));
    const double x = PixelsToTwips(gp.x()), y = PixelsToTwips(gp.y());
    // Raised only around the two signals: a menu opened by their handler appears below the cell,
    // any other at the mouse.
    menuByKey_ = true;
    bool cancel = false;
    emit BeforeMouseDown(mbRight, 0, x, y, cancel);
    if (!cancel)
        emit MouseDown(mbRight, 0, x, y);
    menuByKey_ = false;
}

QPoint Grid::MenuPlace() const
{
    return menuByKey_ ? menuPlace_ : QCursor::pos();
}

void Grid::PopupMenu(QMenu *menu)
{
    // Returns when the menu has closed.
    if (menu)
        menu->exec(MenuPlace());
}

} // namespace zv::controls

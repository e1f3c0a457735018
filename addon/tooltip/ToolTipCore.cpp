/*
 * Decides when a tooltip appears and ends, and works out its place and picture. Machine acts
 * through the callbacks in a_: MouseMove starts the timer, and Tick counts towards showing the tip
 * and later towards removing it, both doing nothing unless Arm has turned watching on. For the
 * picture, Measure gives the content's size, Place turns it into a rectangle and offsets,
 * BalloonOutline builds the shape from those same offsets, and Compose paints with all of them.
 * BlendWithScreen then mixes the picture with the pixels behind it.
 */
#include "tooltip/ToolTipCore.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zvaddon::tooltip {

namespace {
int RoundEven(double v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

bool Machine::Arm()
{
    watching_ = false;
    watchingTip_ = false;
    // With a tip up, the call just takes it down and leaves watching off; another call is needed
    // to start again.
    if (tip_) {
        a_.stopTimer();
        a_.destroy();
        tip_ = false;
        return false;
    }
    inside_ = false;
    shown_ = false;
    watching_ = true;
    alive = true;
    return true;
}

void Machine::Destroy()
{
    if (!tip_)
        return;
    a_.destroy();
    tip_ = false;
    // While alive is false, Tick creates no tip; Arm and Activate set it again.
    if (watchingTip_)
        alive = false; // the tooltip window's end, as the watched window reports it
    watchingTip_ = false;
}

void Machine::MouseMove(bool ownerUnderCursor)
{
    if (!watching_)
        return;
    // Only the move that enters the owner starts the timer. Leaving just clears the flag; Tick
    // does the cleaning up when it finds the cursor elsewhere.
    if (ownerUnderCursor && !inside_) {
        inside_ = true;
        a_.startTimer();
    } else if (!ownerUnderCursor) {
        inside_ = false;
    }
}

void Machine::Tick(QPoint cursor, bool ownerUnderCursor)
{
    if (!watching_)
        return;
    if (inside_ && !shown_) {
        previous_ = current_;
        current_ = cursor;
        // Waiting phase: a tick counts when the cursor is where the previous tick saw it, and a
        // move starts the count again. With delayTime 5, the sixth still tick in a row creates the
        // tip.
        if (previous_ == current_) {
            if (++count_ > delayTime) {
                count_ = 0;
                if (alive) {
                    tip_ = a_.create();
                    watchingTip_ = tip_;
                    // Set even if create reports no tip, so a failed attempt is not repeated on
                    // every tick. It is cleared when a tick finds the cursor off the owner, or by
                    // Arm.
                    shown_ = true;
                }
            }
            return;
        }
        count_ = 0;
    }
    if (!ownerUnderCursor) {
        a_.stopTimer();
        Destroy();
        inside_ = false;
        shown_ = false;
        // Once the tip is shown, count_ measures its life: with killTime 3 the next three ticks
        // raise it to 3 and the fourth removes the tip. The tip does not return while the cursor
        // stays, because shown_ remains set.
        a_.resetProperties();
    } else if (count_ >= killTime) {
        Destroy();
        a_.resetProperties();
    } else if (inside_ && tip_) {
        ++count_;
    }
}

void Machine::Activate()
{
    if (!watching_)
        return;
    a_.stopTimer();
    Destroy();
    // Clearing inside_ lets the next move over the owner start the timer again. shown_ is left as
    // it is, so a tip already shown waits until a tick has seen the cursor away.
    inside_ = false;
    a_.resetProperties();
    alive = true;
}

Placement Place(QPoint tip, QSize content, QSize screen, bool balloon)
{
    const int W = content.width();
    const int H = content.height();
    Placement p;
    int refX, refY;
    // Opens to the right of the tip point if the width fits on the screen, else to the left. For a
    // balloon 200 wide on a 1920 screen, x 100 gives a left edge of 101 - 17 = 84, and x 1900
    // gives 1700 + 17 = 1717.
    if (screen.width() >= tip.x() + W) {
        p.hOffset = 17;
        refX = tip.x() + 1;
    } else {
        p.hOffset = -17;
        refX = tip.x() - W;
    }
    // Above is preferred whenever the height plus 20 fits there. For a balloon, y 500 and height
    // 60 give top 440 - 17 = 423 and a total height of 77, so it ends right at the point.
    if (screen.height() < tip.y() + H || tip.y() - H - 20 >= 0) {
        p.vOffset = -17;
        refY = tip.y() - H;
    } else {
        p.vOffset = 17;
        refY = tip.y() + 1;
    }
    // Cleared only after the side is chosen: a plain box keeps the chosen corner but has no stem,
    // and BalloonOutline then gets no stem rows.
    if (!balloon)
        p.hOffset = p.vOffset = 0;
    p.topLeft = QPoint(refX - p.hOffset, refY + p.vOffset);
    p.size = QSize(W, H + std::abs(p.vOffset));
    return p;
}

Outline BalloonOutline(int W, int H, int hOffset, int vOffset)
{
    const int total = H + std::abs(vOffset);
    const int bodyTop = vOffset > 0 ? 17 : 0;
    Outline o;
    // Pixels cut from the left and right of body row k to round the corners. With W 100, row 0
    // runs from x 5 to 94.
    auto cuts = [H](int k) -> std::pair<int, int> {
        if (k == 0 || k == H - 1)
            return {5, 5};
        if (k == 1)
            return {4, 3};
        if (k == H - 2)
            return {3, 3};
        if (k == 2 || k == H - 3)
            return {2, 2};
        if (k == 3 || k == 4 || k == H - 5 || k == H - 4)
            return {1, 1};
        return {0, 0};
    };
    for (int r = 0; r < total; ++r) {
        const int k = r - bodyTop;
        if (k >= 0 && k < H) {
            const auto [l, rt] = cuts(k);
            if (W - rt > l)
                o.shape += QRect(l, r, W - rt - l, 1);
            continue;
        }
        // Stem rows: d counts from the tip (0) to the row next to the body (16).
        const int d = vOffset > 0 ? r : 16 - (r - (bodyTop + H));
        const int from = hOffset > 0 ? 18 : W - 18 - d;
        o.shape += QRect(from, r, d + 1, 1);
    }
    // The frame follows the outline before the last cut: two of the last body row's right pixels remain.
    o.frame = o.shape + QRect(W - 5, bodyTop + H - 1, 2, 1);
    return o;
}

Content Measure(const QString &title, const QString &text, const QIcon &icon, const Look &look)
{
    Content c{title, text, icon, 0, 0, 0};
    QFont bold = look.font;
    bold.setBold(true);
    const int flags = Qt::AlignLeft | Qt::TextExpandTabs;
    // An empty title is measured as one blank, so it still adds a line's height and gives Compose
    // a titleHeightRegular to work from.
    const QString measuredTitle = title.isEmpty() ? QStringLiteral(" ") : title;
    const QRect t = QFontMetrics(bold).boundingRect(QRect(), flags, measuredTitle);
    c.height += t.height();
    c.width = std::max(c.width, t.width());
    if (!icon.isNull()) {
        // The icon widens the title alone, so this must precede the comparison with the text:
        // title 80 and icon 32 give 137, a text of 150 wins, and the margin makes it 170.
        c.width += look.iconSize + 25;
        c.height += look.iconSize;
    }
    const QRect x = QFontMetrics(look.font).boundingRect(QRect(), flags, text);
    c.height += x.height();
    c.width = std::max(c.width, x.width());
    if (!title.trimmed().isEmpty())
        c.height += 13;
    c.width += 20;
    c.titleHeightRegular = QFontMetrics(look.font).boundingRect(QRect(), flags, measuredTitle).height();
    return c;
}

QImage Compose(const Content &c, const Look &look, const Placement &p, const Outline &outline)
{
    const int w = p.size.width();
    const int h = p.size.height();
    QImage img(w, h, QImage::Format_RGB32);
    // The background covers the whole rectangle, corners and stem surroundings included; cutting
    // to outline.shape is left to the caller. Black remains where style 4 has no picture.
    img.fill(Qt::black);
    QPainter g(&img);
    // Background.
    switch (look.backStyle) {
    case 1: g.fillRect(img.rect(), look.back); break;
    case 4:
        if (!look.picture.isNull())
            g.drawTiledPixmap(img.rect(), look.picture);
        break;
    default: {
        const bool across = look.backStyle == 2;
        const int span = across ? w : h;
        const QColor s = look.gradientStart, e = look.gradientEnd;
        for (int i = 0; i <= span; ++i) {
            auto comp = [&](int a, int b) {
                return std::clamp(RoundEven(static_cast<float>(a) + static_cast<float>(i) * static_cast<float>(b - a) /
                                                                        static_cast<float>(std::max(span, 1))),
                                  0, 255);
            };
            g.setPen(QColor(comp(s.red(), e.red()), comp(s.green(), e.green()), comp(s.blue(), e.blue())));
            if (across)
                g.drawLine(i, 0, i, h);
            else
                g.drawLine(0, i, w, i);
        }
        break;
    }
    }
    // Frame: the outline's pixels that touch the outside.
    const QRegion frame = look.balloon ? outline.frame : QRegion(0, 0, w, h);
    // A pixel belongs to the frame when it lies in the region and at least one of its four
    // neighbours does not.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (frame.contains(QPoint(x, y)) &&
                (!frame.contains(QPoint(x - 1, y)) || !frame.contains(QPoint(x + 1, y)) ||
                 !frame.contains(QPoint(x, y - 1)) || !frame.contains(QPoint(x, y + 1))))
                img.setPixelColor(x, y, look.text);
    // A stem on top pushes the icon, title and text down by its 17 rows.
    const int sPlus = p.vOffset > 0 ? 17 : 0;
    const bool hasIcon = !c.icon.isNull();
    // QIcon may return a pixmap smaller than asked for, so it is scaled to the size Measure
    // counted on.
    if (hasIcon)
        g.drawPixmap(12, 8 + sPlus, c.icon.pixmap(look.iconSize, look.iconSize).scaled(look.iconSize, look.iconSize));
    QFont bold = look.font;
    bold.setBold(true);
    g.setPen(look.text);
    g.setFont(bold);
    const QPoint titleAt =
        hasIcon ? QPoint(look.iconSize + 20, 1 + RoundEven(look.iconSize / 2.0) + sPlus) : QPoint(10, 6 + sPlus);
    // The rectangle serves as an anchor; with TextDontClip, text may run past it.
    g.drawText(QRect(titleAt, QSize(w, h)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs,
               c.title);
    g.setFont(look.font);
    // With a regular title height of 16, no icon and no stem, the text starts at 5 + 16 + 3 = 24
    // below a title, and at 5 + 3 = 8 without one.
    const int textTop = !c.title.trimmed().isEmpty()
                            ? 5 + sPlus + c.titleHeightRegular + (hasIcon ? look.iconSize : 3)
                            : 5 + RoundEven(c.titleHeightRegular / 2.0 - 5 + sPlus) + (hasIcon ? look.iconSize : 0);
    g.drawText(QRect(QPoint(10, textTop), QSize(w, h)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs, c.text);
    return img;
}

BlendTables::BlendTables()
{
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b)
            sum_[a][b] = static_cast<std::uint8_t>(std::min(a + b, 255));
        for (int p = 0; p <= 100; ++p)
            percent_[a][p] = static_cast<std::uint8_t>(RoundEven(a * p / 100.0));
    }
}

QImage BlendWithScreen(const QImage &tip, const QImage &screen, int opacity)
{
    opacity = std::clamp(opacity, 0, 100);
    if (opacity == 100 || screen.isNull())
        return tip;
    // Built once, at the first call that really blends, and shared by later calls.
    static const BlendTables tables;
    // Both images are brought to 32-bit pixels so that their lines can be read as QRgb. Where the
    // screen image is smaller, the tip's remaining pixels stay as they were.
    QImage out = tip.convertToFormat(QImage::Format_RGB32);
    const QImage back = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height() && y < back.height(); ++y) {
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *s = reinterpret_cast<const QRgb *>(back.constScanLine(y));
        for (int x = 0; x < out.width() && x < back.width(); ++x)
            o[x] = qRgb(
                tables.Blend(static_cast<std::uint8_t>(qRed(s[x])), static_cast<std::uint8_t>(qRed(o[x])), opacity),
                tables.Blend(static_cast<std::uint8_t>(qGreen(s[x])), static_cast<std::uint8_t>(qGreen(o[x])), opacity),
                tables.Blend(static_cast<std::uint8_t>(qBlue(s[x])), static_cast<std::uint8_t>(qBlue(o[x])), opacity));
    }
    return out;
}

} // namespace zvaddon::tooltip

/*
 * Checks how the picture scroller turns picture and control sizes into scroll ranges, moves the
 * picture, and switches between scrolling and stretching. Sizes are given in twips and converted
 * to pixels, while the scroll bars themselves count in twips. The tests separate the assignment
 * that lays out, sets the changed flag and signals from the one that only stores the picture.
 */
#include "shell/ImgScroller.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr int Tw = ImgScroller::TwipsPerPixel;

// A picture of the given size in twips: 1.5 device pixels to a logical pixel, so 10000 twips is exact.
QPixmap pictureTwips(int widthTwips, int heightTwips)
{
    // One device pixel stands for 10 twips, so 10000 twips is 1000 device pixels, or about 666.7
    // logical ones at 15 twips each.
    QPixmap pm(widthTwips / 10, heightTwips / 10);
    pm.fill(Qt::darkCyan);
    pm.setDevicePixelRatio(1.5);
    return pm;
}

struct Scroller {
    Scroller()
    {
        // The bars are made 255 twips (17 pixels) thick before the control is sized, so its layout
        // works with that thickness.
        s.VScroll->resize(255 / Tw, s.VScroll->height());
        s.HScroll->resize(s.HScroll->width(), 255 / Tw);
        s.resize(4800 / Tw, 3600 / Tw);
        // isVisible is true only when the parent is shown as well.
        s.show();
    }
    ImgScroller s;
};

} // namespace

TEST(ImgScrollerTest, MaximaFollowThePictureWithTheirMargins)
{
    // Across, the range is picture - 4545 + 100, so 10000 gives 5555; down, it is picture - 3600 +
    // 300, so 10000 gives 6700. A negative result becomes 0: 3000 - 4545 + 100 is -1445.
    struct Case {
        int picW, picH, hMax, vMax;
    } const cases[] = {
        {3000, 2000, 0, 0}, // smaller both ways
        {10000, 2000, 5555, 0}, // bar 4800 - 255 = 4545 wide
        {3000, 10000, 0, 6700}, // bar the full 3600 high, margin 300
        {100000, 2000, 100000 - 4545 + 100, 0}, // beyond 16-bit ranges
        {3000, 100000, 0, 100000 - 3600 + 300},
    };
    for (const Case &c : cases) {
        Scroller f;
        f.s.SetPicture(pictureTwips(c.picW, c.picH));
        EXPECT_EQ(f.s.HScroll->width() * Tw, 4545);
        EXPECT_EQ(f.s.HScroll->maximum(), c.hMax) << c.picW;
        EXPECT_EQ(f.s.VScroll->maximum(), c.vMax) << c.picH;
        // The bars stay visible even when the range is 0.
        EXPECT_TRUE(f.s.HScroll->isVisible());
        EXPECT_TRUE(f.s.VScroll->isVisible());
        EXPECT_EQ(f.s.HScroll->singleStep(), 100);
        EXPECT_EQ(f.s.HScroll->pageStep(), 200);
    }
}

TEST(ImgScrollerTest, ScrollingMovesThePictureUnderAFixedViewport)
{
    Scroller f;
    f.s.SetPicture(pictureTwips(10000, 10000));
    f.s.HScroll->setValue(f.s.HScroll->maximum());
    f.s.VScroll->setValue(3000);
    EXPECT_EQ(f.s.imgPic->x(), -370); // -5555 twips
    EXPECT_EQ(f.s.imgPic->y(), -3000 / Tw);
    // A resize lays out again and brings the picture back to the corner.
    f.s.resize(f.s.width() + 10, f.s.height());
    EXPECT_EQ(f.s.imgPic->pos(), QPoint(0, 0));
}

TEST(ImgScrollerTest, AssignmentByValueLeavesRangesAndFlag)
{
    Scroller f;
    QSignalSpy spy(&f.s, &ImgScroller::PropertyChanged);
    // Stores the picture without layout, flag or signal, so the range is still 0.
    f.s.SetPictureValue(pictureTwips(10000, 10000));
    EXPECT_EQ(f.s.HScroll->maximum(), 0);
    EXPECT_FALSE(f.s.Datachanged());
    EXPECT_EQ(spy.count(), 0);
    f.s.SetPicture(pictureTwips(10000, 10000));
    EXPECT_EQ(f.s.HScroll->maximum(), 5555);
    EXPECT_TRUE(f.s.Datachanged());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("PICTURE"));
    // Clear keeps the old ranges until the next layout.
    f.s.Clear();
    EXPECT_TRUE(f.s.Picture().isNull());
    EXPECT_EQ(f.s.HScroll->maximum(), 5555);
    f.s.Refresh();
    EXPECT_EQ(f.s.HScroll->maximum(), 0);
}

TEST(ImgScrollerTest, StretchingHidesTheBarsAndFillsTheControl)
{
    Scroller f;
    f.s.SetPicture(pictureTwips(10000, 10000));
    // Scrolled away from the corner first, so the position check after unstretching proves a
    // reset.
    f.s.HScroll->setValue(1000);
    f.s.SetStretchIt(true);
    EXPECT_FALSE(f.s.HScroll->isVisible());
    EXPECT_FALSE(f.s.VScroll->isVisible());
    EXPECT_EQ(f.s.imgPic->geometry(), f.s.rect());
    EXPECT_EQ(f.s.HScroll->maximum(), 0);
    f.s.SetStretchIt(false);
    EXPECT_TRUE(f.s.HScroll->isVisible());
    EXPECT_EQ(f.s.imgPic->pos(), QPoint(0, 0));
    EXPECT_EQ(f.s.imgPic->width(), qRound(10000.0 / Tw));
    EXPECT_EQ(f.s.HScroll->maximum(), 5555);
}

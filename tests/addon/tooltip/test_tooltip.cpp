/*
 * Tests the tooltip from the inside out. First comes the machine that turns ticks, moves and
 * clicks into showing and hiding, with counters in place of a window; then the functions for
 * placing, outlining, measuring and painting; last the finished object on a real widget. The
 * machine has to be armed and then told of a mouse move before ticks count. While the cursor
 * rests, the count runs up to the delay, the window is created, and a second span ends it.
 */
#include "TempDir.h"
#include "addon/tooltip/ToolTipCore.h"
#include "addon/tooltip/ToolTipInterface.h"
#include "com/Com.h"
#include "registry/Registry.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

namespace tt = zvaddon::tooltip;

// A machine whose window side only counts what it is asked to do.
struct Recorder {
    int starts = 0, stops = 0, creates = 0, destroys = 0, resets = 0;
    // What the create action reports back; false plays a window that could not be made.
    bool createWorks = true;
    // The lambdas hold a pointer to this Recorder, so it must stay where it was made: copying it
    // would leave the copy's machine counting into the original.
    tt::Machine machine{tt::Actions{[this] { ++starts; }, [this] { ++stops; },
                                    [this] {
                                        ++creates;
                                        return createWorks;
                                    },
                                    [this] { ++destroys; }, [this] { ++resets; }}};
    // Still ticks at `at` until a tooltip is created; the number of ticks it took, or -1.
    int TicksUntilShown(QPoint at, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            // Create calls are watched, not tipExists(), so that an attempt that fails also ends
            // the loop.
            const int before = creates;
            machine.Tick(at, true);
            if (creates > before)
                return i;
        }
        return -1;
    }
    int TicksUntilGone(QPoint at, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            machine.Tick(at, true);
            if (!machine.tipExists())
                return i;
        }
        return -1;
    }
};

// Brings the machine to the point where ticks count. It has no text of its own, so the time on
// screen is worked out here: 20 characters give 80 ticks.
void ArmAndEnter(Recorder &r, int textLength)
{
    r.machine.killTime = 4 * textLength;
    ASSERT_TRUE(r.machine.Arm());
    r.machine.MouseMove(true);
}

TEST(ToolTipTicks, ShowsAfterMoreThanTheDelayAndStaysFourTicksPerCharacter)
{
    Recorder r;
    ArmAndEnter(r, 20);
    // Arming alone does not account for this start; the pair of Arm and MouseMove gives exactly
    // one.
    EXPECT_EQ(r.starts, 1);
    // The first tick finds the cursor moved from where the object last saw it; then 51 still ticks.
    EXPECT_EQ(r.TicksUntilShown({40, 40}), 52);
    EXPECT_TRUE(r.machine.tipExists());
    // 80 ticks on screen, gone on the next.
    EXPECT_EQ(r.TicksUntilGone({40, 40}), 81);
    // Running out of time resets the look and ends alive, so the tooltip has to be armed or
    // clicked before it can show again.
    EXPECT_EQ(r.resets, 1);
    EXPECT_FALSE(r.machine.alive);
}

TEST(ToolTipTicks, AnyMovementWhileWaitingRestartsTheCount)
{
    Recorder r;
    ArmAndEnter(r, 5);
    // The first of these ticks counts as a movement, so the count stands at 39 afterwards, short
    // of the 51 needed.
    for (int i = 0; i < 40; ++i)
        r.machine.Tick({10, 10}, true);
    r.machine.Tick({11, 10}, true);
    EXPECT_EQ(r.machine.count(), 0);
    // One less than for a fresh machine, because the tick before has already told it this
    // position.
    EXPECT_EQ(r.TicksUntilShown({11, 10}), 51);
}

TEST(ToolTipTicks, LeavingOrClickingTakesItDown)
{
    struct Case {
        const char *name;
        std::function<void(Recorder &)> act;
        bool aliveAfter;
    };
    // Both ways out destroy the window, stop the ticks and reset the look once. They differ in
    // alive: leaving ends it, while a click keeps it, so the tooltip can come back.
    const Case cases[] = {
        {"leave",
         [](Recorder &r) {
             // The second argument says whether the cursor is still over the owner; the far
             // position alone would only count as a movement.
             r.machine.Tick({500, 500}, false);
         },
         false},
        {"click", [](Recorder &r) { r.machine.Activate(); }, true},
    };
    for (const Case &c : cases) {
        Recorder r;
        ArmAndEnter(r, 10);
        ASSERT_GT(r.TicksUntilShown({3, 3}), 0);
        c.act(r);
        EXPECT_FALSE(r.machine.tipExists()) << c.name;
        EXPECT_EQ(r.destroys, 1) << c.name;
        EXPECT_EQ(r.stops, 1) << c.name;
        EXPECT_EQ(r.resets, 1) << c.name;
        EXPECT_EQ(r.machine.alive, c.aliveAfter) << c.name;
    }
}

TEST(ToolTipTicks, AfterATimeOutNoneShowsUntilArmedAgainOrClicked)
{
    Recorder r;
    ArmAndEnter(r, 2);
    ASSERT_GT(r.TicksUntilShown({7, 7}), 0);
    // Two characters give 4 * 2 = 8 ticks on screen, and the ninth takes it down.
    ASSERT_EQ(r.TicksUntilGone({7, 7}), 9);
    EXPECT_EQ(r.TicksUntilShown({7, 7}, 300), -1); // shown stays set for this visit
    r.machine.Tick({900, 900}, false); // leave
    r.machine.MouseMove(true); // and come back
    EXPECT_EQ(r.TicksUntilShown({8, 8}, 300), -1); // not alive any more
    // The click makes the machine alive again, and the move after it starts a new watch.
    r.machine.Activate();
    r.machine.MouseMove(true);
    EXPECT_GT(r.TicksUntilShown({8, 8}), 0);
}

TEST(ToolTipTicks, ArmingWhileOnScreenOnlyTakesItDown)
{
    Recorder r;
    ArmAndEnter(r, 4);
    ASSERT_GT(r.TicksUntilShown({1, 1}), 0);
    // The refused call takes the window down but does not start over, so a caller who wants the
    // new tooltip has to arm once more, as the last line does.
    EXPECT_FALSE(r.machine.Arm());
    EXPECT_EQ(r.destroys, 1);
    EXPECT_TRUE(r.machine.alive); // left as it was
    EXPECT_FALSE(r.machine.watching());
    r.machine.MouseMove(true);
    EXPECT_EQ(r.TicksUntilShown({1, 1}, 200), -1);
    EXPECT_TRUE(r.machine.Arm());
}

TEST(ToolTipTicks, AWindowThatCannotBeMadeStillCountsAsShownForTheVisit)
{
    Recorder r;
    r.createWorks = false;
    ArmAndEnter(r, 4);
    // The attempt is made after the usual wait, and its failure leaves tipExists() false.
    ASSERT_GT(r.TicksUntilShown({1, 1}), 0);
    EXPECT_FALSE(r.machine.tipExists());
    // Just one attempt is made for each visit, so a failing window is not tried again on every
    // tick.
    EXPECT_EQ(r.TicksUntilShown({1, 1}, 300), -1);
}

TEST(ToolTipPlacement, BalloonGoesAboveUnlessThereIsNoRoomAndLeftNearTheRightEdge)
{
    struct Case {
        QPoint tip;
        QSize screen;
        bool balloon;
        QPoint topLeft;
        QSize size;
        // The signs tell where the stem is: h is positive near the left end and negative near the
        // right, v is negative below the body and positive above it. Both are 0 without a balloon.
        int h, v;
    };
    const QSize screen(1000, 800);
    // The stem adds 17 to the height of 50. The first balloon sits at x = 100 - 16 = 84 and y =
    // 400 - 67 = 333. With the cursor at 30 that would be -37, so it moves below, to 30 + 18 = 48.
    // At 900 the width of 200 would pass 1000, so x becomes 900 - 200 + 17 = 717.
    const Case cases[] = {
        {{100, 400}, screen, true, {84, 333}, {200, 67}, 17, -17},
        {{100, 30}, screen, true, {84, 48}, {200, 67}, 17, 17}, // no room above: below, stem on top
        {{900, 400}, screen, true, {717, 333}, {200, 67}, -17, -17}, // right edge: extends to the left
        {{100, 30}, {1000, 60}, true, {84, -37}, {200, 67}, 17, -17}, // room neither way: above
        {{100, 400}, screen, false, {101, 350}, {200, 50}, 0, 0},
        {{900, 30}, screen, false, {700, 31}, {200, 50}, 0, 0},
    };
    for (const Case &c : cases) {
        // A plain tooltip has no stem and sits next to the cursor: 100 + 1 and 400 - 50 = 350. In
        // the last case it is turned both ways, to 900 - 200 = 700 and 30 + 1 = 31.
        const tt::Placement p = tt::Place(c.tip, {200, 50}, c.screen, c.balloon);
        EXPECT_EQ(p.topLeft, c.topLeft) << c.tip.x() << "," << c.tip.y();
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.hOffset, c.h);
        EXPECT_EQ(p.vOffset, c.v);
    }
}

TEST(ToolTipOutline, RoundedBodyAndAStemPointingAtTheCursor)
{
    // Stem below the body, at the left: body rows 0..39, stem rows 40..56.
    const tt::Outline below = tt::BalloonOutline(100, 40, 17, -17);
    struct Row {
        int y, from, to; // kept columns [from, to]
    };
    // Each row is probed at both ends and one pixel beyond them. The corners are not quite
    // mirrored: row 1 loses four pixels on the left and three on the right. The stem is 17 pixels
    // wide in row 40, from 18 to 34, and has narrowed to one pixel in row 56.
    for (const Row &r : {Row{0, 5, 94}, Row{1, 4, 96}, Row{2, 2, 97}, Row{3, 1, 98}, Row{20, 0, 99}, Row{36, 1, 98},
                         Row{37, 2, 97}, Row{38, 3, 96}, Row{39, 5, 94}, Row{40, 18, 34}, Row{56, 18, 18}}) {
        EXPECT_FALSE(below.shape.contains(QPoint(r.from - 1, r.y))) << r.y;
        EXPECT_TRUE(below.shape.contains(QPoint(r.from, r.y))) << r.y;
        EXPECT_TRUE(below.shape.contains(QPoint(r.to, r.y))) << r.y;
        EXPECT_FALSE(below.shape.contains(QPoint(r.to + 1, r.y))) << r.y;
    }
    EXPECT_EQ(below.shape.boundingRect(), QRect(0, 0, 100, 57));
    // The frame still has two of the pixels cut from the right end of the last body row.
    EXPECT_TRUE(below.frame.contains(QPoint(95, 39)));
    // The shape ends at column 94 in this row, so columns 95 and 96 belong to the frame alone.
    EXPECT_TRUE(below.frame.contains(QPoint(96, 39)));
    EXPECT_FALSE(below.frame.contains(QPoint(97, 39)));

    // Stem above, at the right: the tip is row 0 at column W - 18.
    const tt::Outline above = tt::BalloonOutline(100, 40, -17, 17);
    EXPECT_TRUE(above.shape.contains(QPoint(82, 0)));
    EXPECT_FALSE(above.shape.contains(QPoint(81, 0)));
    // The stem grows to the left on its way down: 16 rows below the tip at column 82 it reaches 82
    // - 16 = 66. The body then starts at row 17 with the same cut corner as row 0 above.
    EXPECT_TRUE(above.shape.contains(QPoint(66, 16)));
    EXPECT_TRUE(above.shape.contains(QPoint(5, 17)));
    EXPECT_FALSE(above.shape.contains(QPoint(4, 17)));
}

TEST(ToolTipMeasure, AnEmptyTitleAddsNoGapButStillALine)
{
    tt::Look look;
    // Measure and the expected values must use the same font, so it is fixed here and not left to
    // the default look.
    look.font = QFont(QApplication::font().family(), 9);
    QFont bold = look.font;
    bold.setBold(true);
    // An empty title is measured as one blank, which gives it a line's height but no text.
    const int blank = QFontMetrics(bold).boundingRect(QRect(), Qt::AlignLeft, " ").height();
    const int title = QFontMetrics(bold).boundingRect(QRect(), Qt::AlignLeft, "Stop").height();
    // This form of boundingRect honours the line break, so the height covers two lines.
    const QRect text = QFontMetrics(look.font).boundingRect(QRect(), Qt::AlignLeft, "line one\nline two");
    const tt::Content none = tt::Measure("", "line one\nline two", QIcon(), look);
    EXPECT_EQ(none.height, blank + text.height());
    EXPECT_EQ(none.width, text.width() + 20);
    const tt::Content titled = tt::Measure("Stop", "line one\nline two", QIcon(), look);
    // The 13 pixels of gap come only with a real title. The 20 pixels of side margin are there in
    // both cases.
    EXPECT_EQ(titled.height, title + text.height() + 13);
    QPixmap px(16, 16);
    px.fill(Qt::red);
    const tt::Content withIcon = tt::Measure("Stop", "x", QIcon(px), look);
    // Only a lower bound, since the icon's 16 pixels, the 25 beside it and the margin of 20 leave
    // out the title's own width.
    EXPECT_GE(withIcon.width, 16 + 25 + 20);
}

TEST(ToolTipPicture, BackgroundFrameAndBlend)
{
    tt::Look look;
    // Without the balloon there are no cut corners, so the frame can be checked at the picture's
    // outermost pixels.
    look.balloon = false;
    look.back = QColor(255, 255, 225);
    look.text = QColor(0, 0, 0);
    look.font = QFont(QApplication::font().family(), 9);
    // Empty texts leave the middle free, so the pixel at 30, 15 shows pure background.
    const tt::Content c = tt::Measure("", "", QIcon(), look);
    const tt::Placement p = tt::Place({100, 300}, {60, 30}, {1000, 800}, false);
    const QImage plain = tt::Compose(c, look, p, {});
    EXPECT_EQ(plain.size(), QSize(60, 30));
    EXPECT_EQ(plain.pixelColor(0, 0), look.text);
    EXPECT_EQ(plain.pixelColor(59, 29), look.text);
    EXPECT_EQ(plain.pixelColor(30, 15), look.back);

    look.backStyle = 2; // left to right
    look.gradientStart = QColor(0, 0, 0);
    look.gradientEnd = QColor(200, 100, 60);
    const QImage across = tt::Compose(c, look, p, {});
    // A column's colour is start + x * (end - start) / 60, rounded, so column 30 is exactly
    // halfway. Column 1 is the first one probed because column 0 belongs to the frame.
    EXPECT_EQ(across.pixelColor(1, 15), QColor(3, 2, 1)); // 1 * 200 / 60 = 3.3, 1.7, 1
    EXPECT_EQ(across.pixelColor(30, 15), QColor(100, 50, 30));

    const tt::BlendTables tables;
    // The percentage is the share of the second value: 100 gives it alone, 0 gives the first.
    EXPECT_EQ(tables.Blend(10, 200, 100), 200);
    EXPECT_EQ(tables.Blend(10, 200, 0), 10);
    EXPECT_EQ(tables.Blend(200, 100, 50), 150);
    // Each share is rounded before they are added, 127.5 up to 128, so the sum of 256 has to be
    // held.
    EXPECT_EQ(tables.Blend(255, 255, 50), 255); // 128 + 128 held at 255
    QImage screen(60, 30, QImage::Format_RGB32);
    screen.fill(qRgb(0, 0, 0));
    EXPECT_EQ(tt::BlendWithScreen(plain, screen, 100), plain);
    EXPECT_EQ(tt::BlendWithScreen(plain, screen, 250), plain); // above the tables' range: opaque
    // A negative percentage is treated as 0, which leaves just the black screen.
    EXPECT_EQ(tt::BlendWithScreen(plain, screen, -3).pixel(30, 15), qRgb(0, 0, 0));
}

class ToolTipObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::reg::SetRoot(store.path());
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
        tip = zv::com::CreateObject<_clsToolTip>(zv::com::CLSID_clsToolTip);
    }
    void TearDown() override
    {
        // The object is released while the store it was created from is still the root.
        tip.Reset();
        zv::reg::SetRoot(QString());
    }
    zvtest::TempDir store;
    zv::com::ComPtr<_clsToolTip> tip;
};

TEST_F(ToolTipObject, StartsWithItsDefaultsAndArmsWithTheTextsLength)
{
    EXPECT_EQ(tip->ToolTipStyle(), TTBalloon);
    EXPECT_EQ(tip->BackStyle(), TTNrml);
    // With the top bit set the value would be negative as a signed number, so it is cast to
    // compare with the unsigned literal.
    EXPECT_EQ(static_cast<std::uint32_t>(tip->BackColor()), 0x80000018u);
    EXPECT_EQ(static_cast<std::uint32_t>(tip->GradientColorStart()), 0x80000018u);
    EXPECT_EQ(static_cast<std::uint32_t>(tip->GradientColorEnd()), 0x80000001u);
    EXPECT_EQ(static_cast<std::uint32_t>(tip->TextColor()), 0x80000012u);
    EXPECT_EQ(tip->IconSize(), TTIcon16);
    EXPECT_TRUE(tip->Shadow());
    EXPECT_EQ(tip->DelayTime(), 50);
    EXPECT_EQ(tip->KillTime(), 500);
    EXPECT_FALSE(tip->Alive());
    EXPECT_EQ(tip->Font().pointSize(), 9);

    QWidget owner;
    tip->ShowToolTip(&owner, "Stop loss", "Twenty characters..", TTI_INFO);
    EXPECT_TRUE(tip->Alive());
    // The text has 19 characters in spite of what it says, so 4 * 19 = 76. The title does not
    // count.
    EXPECT_EQ(tip->KillTime(), 76);
    // Without tracking, Qt reports moves only while a button is held, and a resting cursor would
    // never be noticed.
    EXPECT_TRUE(owner.hasMouseTracking());
}

TEST_F(ToolTipObject, RestingOnTheOwnerShowsAShapedWindowThatGoesWhenTheMouseLeaves)
{
    QWidget owner;
    owner.setGeometry(200, 300, 300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QCursor::setPos(350, 400);
    // Some platforms ignore setPos, and another window may cover the owner. In both cases the
    // cursor would not be seen resting on it, so the test is skipped.
    if (QCursor::pos() != QPoint(350, 400) || QApplication::widgetAt(350, 400) != &owner)
        GTEST_SKIP() << "this platform has no settable cursor";
    tip->SetDelayTime(3);
    tip->ShowToolTip(&owner, "Target", "Sell at 4.20", TTI_WARNING, 100);
    // The same point twice: 350, 400 on the screen is 150, 100 inside an owner placed at 200, 300.
    // The event is sent by hand to start the watch without relying on the platform to report the
    // moved cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 100), QPointF(350, 400), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&owner, &move);
    // Waiting runs the event loop, which the ticks need; a plain sleep would hold them up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->ToolTipWindow() != nullptr; }, 5000));
    QWidget *w = tip->ToolTipWindow();
    EXPECT_EQ(w->windowTitle(), "BalloonTipWindow");
    EXPECT_FALSE(w->mask().isEmpty());
    // Above the cursor with the stem below, starting 16 pixels left of it.
    EXPECT_EQ(w->geometry().bottom(), 399);
    // The stem is 16 pixels in from the left edge, so 350 - 16 = 334. The bottom at 399 is the
    // last row above the cursor's 400.
    EXPECT_EQ(w->geometry().left(), 334);

    // Well outside the owner, which begins at 200, 300. The window pointer must not be used from
    // here on, as the object takes the window down.
    QCursor::setPos(10, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->ToolTipWindow() == nullptr; }, 5000));
    EXPECT_EQ(tip->KillTime(), 500); // the look went back to its defaults
}

} // namespace

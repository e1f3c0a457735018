#include "AppEnvironment.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "ui/TestBackend.h"

#include "QStringPrinter.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class frmSample : public QWidget {
public:
    explicit frmSample(const QString &name = QStringLiteral("frmTrade")) { Forms::Enter(this, name); }
};

class PlacementTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (QWidget *w : Forms::Loaded())
            delete w;
    }
    QString stored(const char *value) { return Settings().GetSetting("Window Startup\\frmTrade", value, "(none)"); }
    void store(const char *value, const QString &text)
    {
        Settings().SaveSetting("Window Startup\\frmTrade", value, text);
    }
    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
};

void restore(QWidget *w, bool all = true)
{
    StartupWindowpos(w, false, all, all, all, all, 10650, 6645);
}

void save(QWidget *w, bool useState = true)
{
    StartupWindowpos(w, true, true, true, true, useState, 0, 0);
}

// The main menu docked at the left edge of `area`, `width` wide and the area's full height.
QMdiSubWindow *DockedMenu(QMdiArea &area, int width)
{
    auto *menu = new frmSample(QStringLiteral("frmMenu"));
    QMdiSubWindow *frame = area.addSubWindow(menu);
    frame->setGeometry(0, 0, width, area.viewport()->height());
    frame->show();
    modWindows::SetDockedPanel(menu);
    return frame;
}

} // namespace

TEST_F(PlacementTest, AWindowNeverStoredOpensTopLeftWithItsDefaultSize)
{
    frmSample w;
    w.move(300, 200);
    restore(&w);
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    EXPECT_EQ(w.size(), QSize(710, 443)); // 10650 x 6645 twips
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
    EXPECT_FALSE(w.isVisible()); // "Visible" defaults to what the window is: still loading
}

TEST_F(PlacementTest, ANormalWindowRoundTripsInTwips)
{
    QPoint outer; // the place of the window with its frame, which is what is kept
    {
        frmSample w;
        w.setGeometry(40, 60, 500, 300);
        w.show();
        outer = w.pos();
        save(&w);
    }
    EXPECT_EQ(stored("Top"), QString::number(outer.y() * 15));
    EXPECT_EQ(stored("Left"), QString::number(outer.x() * 15));
    EXPECT_EQ(stored("Width"), "7500");
    EXPECT_EQ(stored("Height"), "4500");
    EXPECT_EQ(stored("State"), "0");
    EXPECT_EQ(stored("Visible"), "True");

    frmSample again;
    restore(&again);
    EXPECT_EQ(again.geometry(), QRect(40, 60, 500, 300));
    EXPECT_TRUE(again.isVisible());
}

TEST_F(PlacementTest, AMaximisedWindowStoresOnlyItsStateAndOpensMaximisedAtItsLastNormalPlace)
{
    store("Top", "1500");
    store("Left", "3000");
    store("Width", "6000");
    store("Height", "4500");
    {
        frmSample w;
        w.setGeometry(10, 10, 300, 200);
        w.show();
        w.setWindowState(Qt::WindowMaximized);
        save(&w);
    }
    EXPECT_EQ(stored("State"), "2");
    EXPECT_EQ(stored("Top"), "1500");
    EXPECT_EQ(stored("Width"), "6000");
    EXPECT_EQ(stored("Visible"), "True");

    frmSample again;
    again.resize(123, 45); // its design size
    restore(&again);
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    again.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(again.pos(), QPoint(200, 100));
    EXPECT_EQ(again.size(), QSize(123, 45)); // a maximised window cannot be sized
}

TEST_F(PlacementTest, AMinimisedWindowWithoutStateWritesNothing)
{
    store("Top", "150");
    store("Left", "300");
    {
        frmSample w;
        w.setGeometry(100, 100, 300, 200);
        w.show();
        w.setWindowState(Qt::WindowMinimized);
        StartupWindowpos(&w, true, true, true, false, false, 0, 0);
    }
    EXPECT_EQ(stored("Top"), "150");
    EXPECT_EQ(stored("Width"), "(none)");
    EXPECT_EQ(stored("State"), "(none)");
    frmSample again;
    restore(&again, false);
    EXPECT_EQ(again.pos(), QPoint(20, 10));
}

TEST_F(PlacementTest, AStoredTextThatIsNotANumberLeavesOnlyThatValueUndone)
{
    store("Top", "lots");
    store("Left", "450");
    store("Width", "");
    store("Height", "3000");
    frmSample w;
    w.setGeometry(5, 7, 111, 99);
    restore(&w);
    EXPECT_EQ(w.pos(), QPoint(30, 7));
    EXPECT_EQ(w.size(), QSize(111, 200));
}

TEST_F(PlacementTest, APlaceOutOfSightIsBroughtBackOntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QString top, left;
    };
    for (const Case &c :
         {Case{"-90000", "600"}, Case{"600", "300000"}, Case{"99999999", "-99999999"}, Case{"600", "-7000"}}) {
        SCOPED_TRACE((c.top + " " + c.left).toStdString());
        store("Top", c.top);
        store("Left", c.left);
        store("Width", "6000");
        store("Height", "3000");
        frmSample w;
        restore(&w);
        EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size()))) << w.x() << "," << w.y();
    }
    // Partly off the edge but still reachable: left as stored.
    store("Top", "300");
    store("Left", QString::number((screen.right() - 100) * 15));
    frmSample partly;
    restore(&partly);
    EXPECT_EQ(partly.pos(), QPoint(screen.right() - 100, 20));
}

// Kept on a larger screen, the window opens inside the smaller one; one that fits keeps its place and size.
TEST_F(PlacementTest, APlacementLargerThanTheScreenIsFittedToIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    store("Top", "300");
    store("Left", "450");
    store("Width", QString::number((screen.width() + 233) * 15));
    store("Height", QString::number((screen.height() + 189) * 15));
    frmSample big;
    restore(&big);
    EXPECT_TRUE(screen.contains(big.frameGeometry()))
        << big.x() << "," << big.y() << " " << big.width() << "x" << big.height();
    EXPECT_EQ(big.size(), screen.size());

    store("Width", "6000");
    store("Height", "3000");
    frmSample fits;
    restore(&fits);
    EXPECT_EQ(QRect(fits.pos(), fits.size()), QRect(30, 20, 400, 200));
}

TEST_F(PlacementTest, ADocumentWindowKeepsItsPlaceInsideTheDocumentArea)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto *child = new frmSample;
    QMdiSubWindow *frame = area.addSubWindow(child);
    frame->setGeometry(30, 45, 400, 250);
    frame->show();
    save(child);
    EXPECT_EQ(stored("Top"), "675");
    EXPECT_EQ(stored("Left"), "450");

    auto *again = new frmSample;
    QMdiSubWindow *frame2 = area.addSubWindow(again);
    restore(again);
    EXPECT_EQ(frame2->geometry(), QRect(30, 45, 400, 250));

    store("Left", "45000"); // 3000 pixels: beyond the area
    store("Top", "-3000");
    restore(again);
    EXPECT_TRUE(area.viewport()->rect().contains(frame2->geometry())) << frame2->x() << "," << frame2->y();
}

TEST_F(PlacementTest, AFirstOpeningFitsTheDocumentAreaAndAChosenSizeIsKept)
{
    QMdiArea area;
    area.resize(600, 400); // smaller than the default 710 x 443
    area.show();
    auto *child = new frmSample;
    QMdiSubWindow *frame = area.addSubWindow(child);
    restore(child);
    const QSize room = area.viewport()->size();
    EXPECT_EQ(frame->size(), room);

    store("Width", "15000"); // 1000 x 800 pixels, chosen by the user
    store("Height", "12000");
    restore(child);
    EXPECT_EQ(frame->size(), QSize(1000, 800));
}

namespace {

class LayoutTest : public PlacementTest {
protected:
    void SetUp() override
    {
        for (const char *name : {"frmWatchList", "frmViewTrade", "frmCharts"})
            Forms::registerForm(name, [name] { return new frmSample(name); });
        Forms::registerForm("frmClosesItself", [] {
            auto *w = new frmSample("frmClosesItself");
            Forms::Unload(w);
            return w;
        });
        Forms::registerForm("frmRefuses364", []() -> QWidget * { zv::Raise(364, "Object was unloaded"); });
        Forms::registerForm("frmFails", []() -> QWidget * { zv::Raise(5); });
        AppLog = std::make_unique<capplog>();
    }
    void TearDown() override
    {
        AppLog.reset();
        PlacementTest::TearDown();
        for (const char *name :
             {"frmWatchList", "frmViewTrade", "frmCharts", "frmClosesItself", "frmRefuses364", "frmFails"})
            Forms::unregisterForm(name);
    }
    void layout(const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i)
            Settings().SaveSetting("Layout", QString("Form%1").arg(i), names[i]);
    }
    QStringList open()
    {
        QStringList out;
        for (QWidget *w : Forms::Loaded())
            if (w->isVisible())
                out << Forms::DesignName(w);
        return out;
    }
};

} // namespace

TEST_F(LayoutTest, ReopensTheWindowsInTheStoredOrder)
{
    layout({"frmViewTrade", "frmCharts", "frmWatchList"});
    OpenLayouts();
    EXPECT_EQ(open(), (QStringList{"frmViewTrade", "frmCharts", "frmWatchList"}));
}

TEST_F(LayoutTest, AnEmptyOrMissingSectionOpensNothing)
{
    OpenLayouts();
    Settings().SaveSetting("Layout", "x", "");
    Settings().DeleteSetting("Layout", "x");
    OpenLayouts();
    EXPECT_TRUE(Forms::Loaded().isEmpty());
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(LayoutTest, WindowsThatCloseThemselvesOrDoNotExistArePassedOver)
{
    layout({"frmClosesItself", "frmCharts", "frmRefuses364", "frmNotBuiltYet", "frmWatchList"});
    OpenLayouts();
    EXPECT_EQ(open(), (QStringList{"frmCharts", "frmWatchList"}));
    EXPECT_EQ(AppLog->LastErrNumber(), 0);
}

TEST_F(LayoutTest, AnyOtherFailureIsLoggedAndStopsTheRest)
{
    layout({"frmCharts", "frmFails", "frmWatchList"});
    OpenLayouts();
    EXPECT_EQ(open(), QStringList{"frmCharts"});
    EXPECT_EQ(AppLog->LastErrNumber(), 5);
    EXPECT_EQ(AppLog->HistoryLog(), "Module  MODFUNCTIONS  OPENLAYOUTS  Run-Time Error  \r\n");
}

TEST_F(PlacementTest, AFirstOpeningGoesBesideTheDockedPanelAndNoWiderThanTheRoomLeft)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    QMdiSubWindow *menuFrame = DockedMenu(area, 322);
    QWidget *menu = menuFrame->widget();

    struct Case {
        const char *what;
        QRect menu; // where the panel is; empty: hidden
        int expectLeft; // where a window never placed before opens
    };
    const int room = area.viewport()->width();
    for (const Case &c : {Case{"docked", QRect(0, 0, 322, 600), 322}, Case{"moved away", QRect(200, 50, 322, 400), 0},
                          Case{"hidden", QRect(), 0}}) {
        SCOPED_TRACE(c.what);
        menuFrame->setVisible(!c.menu.isNull());
        if (!c.menu.isNull()) {
            menuFrame->setGeometry(c.menu);
        }
        auto *child = new frmSample;
        QMdiSubWindow *frame = area.addSubWindow(child);
        restore(child);
        EXPECT_EQ(frame->pos(), QPoint(c.expectLeft, 0));
        EXPECT_EQ(frame->width(), qMin(710, room - c.expectLeft));
        if (c.expectLeft > 0) {
            EXPECT_FALSE(frame->geometry().intersects(menuFrame->geometry()));
        }
        delete child;
    }
    // The panel itself opens at the area's left edge.
    restore(menu);
    EXPECT_EQ(menuFrame->pos(), QPoint(0, 0));

    // A stored place is kept, under the panel or not.
    menuFrame->setGeometry(0, 0, 322, 600);
    menuFrame->show();
    store("Left", "1500");
    store("Top", "300");
    auto *placed = new frmSample;
    QMdiSubWindow *placedFrame = area.addSubWindow(placed);
    restore(placed);
    EXPECT_EQ(placedFrame->pos(), QPoint(100, 20));
    modWindows::SetDockedPanel(nullptr);
}

TEST_F(PlacementTest, ClosingAWindowReactivatesTheOneItWasOpenedFrom)
{
    QMdiArea area;
    modWindows::SetDocumentArea(&area);
    area.resize(900, 600);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QList<QMdiSubWindow *> frames;
    for (const char *name : {"frmMenu", "frmViewTrade", "frmCloseTrade"}) {
        auto *w = new frmSample(QLatin1String(name));
        modWindows::Dock(w);
        frames << qobject_cast<QMdiSubWindow *>(modWindows::PlacementFrame(w));
        modWindows::ShowInFront(w);
    }
    // The trade view, then a dialog opened from it, then the dialog closes.
    area.setActiveSubWindow(frames[1]);
    area.setActiveSubWindow(frames[2]);
    delete frames[2]; // as an unloaded window goes
    EXPECT_EQ(area.activeSubWindow(), frames[1]);
    modWindows::SetDocumentArea(nullptr);
}

// A window already open behind another, called up again by a key or a menu, becomes the active one on top,
// with the keyboard: the one that had it does not come back over it.
TEST_F(PlacementTest, AWindowCalledUpAgainComesToTheFrontAndTakesTheKeyboard)
{
    QMdiArea area;
    modWindows::SetDocumentArea(&area);
    area.resize(900, 600);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    auto *setup = new frmSample(QStringLiteral("frmSetup"));
    auto *trades = new frmSample(QStringLiteral("frmViewTrade"));
    for (frmSample *w : {setup, trades}) {
        modWindows::Dock(w);
        modWindows::ShowInFront(w);
    }
    auto *setupFrame = qobject_cast<QMdiSubWindow *>(modWindows::PlacementFrame(setup));
    ASSERT_EQ(area.activeSubWindow(), modWindows::PlacementFrame(trades));
    modWindows::ShowInFront(setup);
    EXPECT_EQ(area.activeSubWindow(), setupFrame);
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), setupFrame);
    modWindows::SetDocumentArea(nullptr);
}

TEST_F(PlacementTest, CascadeAndTilesArrangeBesideTheDockedMenuAndLeaveItAsItIs)
{
    QMdiArea area;
    area.resize(957, 701);
    area.show();
    QMdiSubWindow *menuFrame = DockedMenu(area, 260);
    const QRect docked = menuFrame->geometry();
    QList<QMdiSubWindow *> frames;
    for (const char *name : {"frmViewTrade", "frmBanking", "frmReports"}) {
        QMdiSubWindow *frame = area.addSubWindow(new frmSample(QLatin1String(name)));
        frame->setGeometry(0, 0, 400, 300);
        frame->show();
        frames << frame;
    }
    const QRect free(docked.right() + 1, 0, area.viewport()->width() - docked.width(), area.viewport()->height());
    using modWindows::Arrangement;
    for (Arrangement how : {Arrangement::Cascade, Arrangement::TileHorizontal, Arrangement::TileVertical}) {
        SCOPED_TRACE(static_cast<int>(how));
        modWindows::Arrange(how, &area);
        EXPECT_EQ(menuFrame->geometry(), docked);
        EXPECT_TRUE(menuFrame->isVisible());
        for (QMdiSubWindow *frame : frames)
            EXPECT_TRUE(free.contains(frame->geometry()))
                << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
        if (how != Arrangement::Cascade) {
            for (int i = 0; i + 1 < frames.size(); ++i)
                EXPECT_FALSE(frames[i]->geometry().intersects(frames[i + 1]->geometry()));
        } else {
            EXPECT_NE(frames[0]->pos(), frames[1]->pos());
        }
    }
    modWindows::SetDockedPanel(nullptr);
}

// A window too wide for the room beside the docked menu lies over it, and stays above it when the menu, or
// another window, is activated afterwards.
TEST_F(PlacementTest, AWindowThatMustLieOverTheDockedMenuStaysAboveIt)
{
    QMdiArea area;
    area.resize(957, 701);
    area.show();
    modWindows::SetDocumentArea(&area);
    QMdiSubWindow *menuFrame = DockedMenu(area, 260);
    QMdiSubWindow *wide = area.addSubWindow(new frmSample(QStringLiteral("frmLogin")));
    wide->setGeometry(200, 100, 746, 400); // the room beside the menu is 697 wide
    wide->show();
    QMdiSubWindow *other = area.addSubWindow(new frmSample(QStringLiteral("frmTrade")));
    other->setGeometry(300, 50, 300, 200);
    other->show();
    for (QMdiSubWindow *activated : {menuFrame, other, menuFrame}) {
        area.setActiveSubWindow(activated);
        QCoreApplication::processEvents();
        const QObjectList stack = area.viewport()->children();
        EXPECT_GT(stack.indexOf(wide), stack.indexOf(menuFrame));
    }
    modWindows::SetDockedPanel(nullptr);
    modWindows::SetDocumentArea(nullptr);
}

// A window whose form grows, as a report's boxes appear, takes the room it needs and stays inside the
// area, rising from the bottom edge as far as it must.
TEST_F(PlacementTest, AWindowThatGrowsPastTheAreaIsBroughtBackInside)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    modWindows::SetDocumentArea(&area);
    auto *child = new frmSample;
    modWindows::Dock(child);
    QWidget *frame = modWindows::PlacementFrame(child);
    frame->setGeometry(100, 400, 300, 150);
    frame->show();
    QCoreApplication::processEvents();
    const QSize borders = frame->size() - child->size();
    child->setMinimumSize(300, 400);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(300, 400) + borders);
    EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry())) << frame->x() << "," << frame->y();
    EXPECT_EQ(frame->x(), 100);
    modWindows::SetDocumentArea(nullptr);
}

namespace {
// A document window whose form needs 300 x 250 pixels: two buttons its layout keeps apart.
QWidget *FormOfFixedNeeds(const QString &name)
{
    auto *w = new frmSample(name);
    auto *column = new QVBoxLayout(w);
    for (const char *caption : {"&Save", "&Close"}) {
        auto *button = new QPushButton(QLatin1String(caption), w);
        button->setMinimumSize(280, 110);
        column->addWidget(button);
    }
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    return w;
}
} // namespace

// Five windows tiled beside the docked menu of a 957 x 701 area, each needing more than its share: every
// frame takes its own tile and no more, its form whole inside it (cut at the tile's edge, not squeezed);
// Cascade then gives each window back the size it had, and a frame the user moves is its own again.
TEST_F(PlacementTest, TilesLieSideBySideAndCascadeGivesTheSizesBack)
{
    QMdiArea area;
    area.resize(957, 701);
    area.show();
    modWindows::SetDocumentArea(&area);
    QMdiSubWindow *menuFrame = DockedMenu(area, 260);
    const QRect docked = menuFrame->geometry();
    QList<QMdiSubWindow *> frames;
    QList<QWidget *> windows;
    for (const char *name : {"frmViewTrade", "frmBanking", "frmReports", "frmWatchList", "frmNotes"}) {
        QWidget *w = FormOfFixedNeeds(QLatin1String(name));
        modWindows::Dock(w);
        auto *frame = qobject_cast<QMdiSubWindow *>(modWindows::PlacementFrame(w));
        frame->setGeometry(300, 20, 420, 330);
        frame->show();
        frames << frame;
        windows << w;
    }
    QCoreApplication::processEvents();
    const QSize needs(300, 250); // 10 + 280 + 10 across, 10 + 110 + 10 + 110 + 10 down
    const QSize borders = frames[0]->size() - frames[0]->contentsRect().size();
    // The room beside the menu is 697 x 701: fifths of 701 down, fifths of 697 across.
    const QList<QRect> across{
        {260, 0, 697, 140}, {260, 140, 697, 140}, {260, 280, 697, 140}, {260, 420, 697, 140}, {260, 560, 697, 141}};
    const QList<QRect> down{
        {260, 0, 139, 701}, {399, 0, 139, 701}, {538, 0, 140, 701}, {678, 0, 139, 701}, {817, 0, 140, 701}};
    using modWindows::Arrangement;
    for (const auto &[how, tiles] :
         {std::pair{Arrangement::TileHorizontal, across}, std::pair{Arrangement::TileVertical, down}}) {
        SCOPED_TRACE(static_cast<int>(how));
        modWindows::Arrange(how, &area);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(menuFrame->geometry(), docked);
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]->geometry(), tiles[i]) << i;
            EXPECT_TRUE(modWindows::WasArranged(windows[i])) << i;
            // The form keeps what it needs and starts where the frame's title bar ends.
            EXPECT_GE(windows[i]->width(), needs.width()) << i;
            EXPECT_GE(windows[i]->height(), needs.height()) << i;
            EXPECT_EQ(windows[i]->pos(), frames[i]->contentsRect().topLeft()) << i;
            EXPECT_FALSE(frames[i]->geometry().intersects(docked)) << i;
            for (int j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i]->geometry().intersects(frames[j]->geometry())) << i << " and " << j;
        }
    }
    // Right after a tile, each at the size it opened at, a title bar lower than the one before.
    modWindows::Arrange(Arrangement::Cascade, &area);
    QCoreApplication::processEvents();
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]->size(), QSize(420, 330)) << i;
        EXPECT_EQ(windows[i]->size(), QSize(420, 330) - borders) << i;
    }
    EXPECT_LT(frames[0]->y(), frames[1]->y());

    // Tiled again, then moved by the user: it takes the size its form needs again.
    modWindows::Arrange(Arrangement::TileHorizontal, &area);
    QCoreApplication::processEvents();
    frames[2]->move(300, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(modWindows::WasArranged(windows[2]));
    EXPECT_GE(frames[2]->height(), needs.height() + borders.height());
    modWindows::SetDockedPanel(nullptr);
    modWindows::SetDocumentArea(nullptr);
}

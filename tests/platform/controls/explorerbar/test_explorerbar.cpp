#include "controls/explorerbar/ExplorerBar.h"

#include "controls/imagelist/ImageList.h"
#include "runtime/Error.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace zv::controls;

TEST(ExplorerBar, GroupsItemsStatesAndItemClick)
{
    ExplorerBar bar;
    bar.resize(260, 600);
    ImageList icons, titles;
    QPixmap pm(16, 16);
    pm.fill(Qt::green);
    icons.Add(pm);
    titles.Add(pm);
    bar.SetItemImageList(&icons);
    bar.SetTitleImageList(&titles);
    bar.SetRedraw(false);
    ExplorerGroup *trades = bar.AddGroup("1I", "Trades");
    trades->SetTitleColors(RGBColor(255, 255, 255), RGBColor(198, 211, 247));
    trades->SetIconIndex(0);
    trades->SetState(7); // any number reads back as set
    ExplorerItem *entry = trades->AddItem("11I", "Enter a Trade", 0);
    entry->SetDescription("Buy or sell");
    ExplorerGroup *tools = bar.AddGroup("2I", "Tools");
    tools->AddItem("21I", "Calculator");
    tools->SetState(0); // folded
    bar.SetRedraw(true);
    bar.show();
    QApplication::processEvents();

    EXPECT_EQ(bar.GroupCount(), 2);
    EXPECT_EQ(bar.Group(1)->Key(), "2I");
    EXPECT_EQ(bar.Group("1I"), trades);
    EXPECT_EQ(bar.Group("9I"), nullptr);
    EXPECT_EQ(trades->State(), 7);
    EXPECT_EQ(trades->TitleBackColorDark(), RGBColor(198, 211, 247));
    EXPECT_TRUE(trades->IsExpanded());
    EXPECT_FALSE(tools->IsExpanded());
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(tools->Item("21I")->isVisible());
    EXPECT_EQ(entry->Description(), "Buy or sell");
    EXPECT_FALSE(entry->icon().isNull());

    ExplorerItem *clicked = nullptr;
    QObject::connect(&bar, &ExplorerBar::ItemClick, [&](ExplorerItem *item) { clicked = item; });
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_EQ(clicked, entry);
    EXPECT_EQ(clicked->Key(), "11I");

    // A click on the title folds and unfolds; several groups stay open at once.
    tools->SetState(1);
    QTest::mouseClick(trades, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(trades->State(), 0);
    EXPECT_TRUE(tools->IsExpanded());
    QTest::mouseClick(trades, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(trades->State(), 1);

    try {
        bar.AddGroup("1I", "again");
        FAIL() << "a group key used twice";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 457);
    }
}

TEST(ExplorerBar, CaptionsHideTheAccessKeyMarkAndShowDoubledAmpersandsOnce)
{
    const struct {
        const char *caption, *shown;
    } cases[] = {
        {" &Trading", " Trading"},
        {" &Diary && Trading Systems", " Diary & Trading Systems"},
        {"&&", "&"},
        {"&&&x", "&x"},
        {"Save &", "Save "},
        {"No marks", "No marks"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptionText(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;

    // The stored caption keeps its marks.
    ExplorerBar bar;
    EXPECT_EQ(bar.AddGroup("1I", " &Trading")->Caption(), " &Trading");
}

// Titles and items by key alone: from the first title of a bar whose first group starts folded, each
// key leaves the focus where the table says and clicks the items it names.
TEST(ExplorerBar, TitlesAndItemsByKey)
{
    QWidget window;
    auto *bar = new ExplorerBar(&window);
    bar->setGeometry(0, 0, 260, 150);
    ExplorerGroup *pl = bar->AddGroup("1ID", "Profit && Loss");
    ExplorerGroup *trading = bar->AddGroup("2ID", "Trading Reports");
    // Items added once every group stands, as the reports window adds them.
    pl->AddItem("9I", "Profit and Loss")->setObjectName("pl9");
    pl->AddItem("1I", "Income")->setObjectName("pl1");
    trading->AddItem("4I", "Closed Trades")->setObjectName("tr4");
    pl->setObjectName("title1");
    trading->setObjectName("title2");
    pl->SetState(0);
    window.resize(260, 400);
    // Its lines wider than it shows, as a long caption makes them, and fewer than it holds.
    bar->widget()->setMinimumWidth(300);
    window.show();
    QApplication::setActiveWindow(&window);

    QStringList clicks, folds;
    QObject::connect(bar, &ExplorerBar::ItemClick, [&](ExplorerItem *item) { clicks << item->objectName(); });
    QObject::connect(bar, &ExplorerBar::GroupStateChanged,
                     [&](ExplorerGroup *g) { folds << g->objectName() + (g->IsExpanded() ? "+" : "-"); });
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *focus;
        const char *clicked; // items clicked by this key
        const char *folded; // groups folded (-) or opened (+) by this key
    } steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, "title2", "", ""}, // the folded group's items are passed by
        {Qt::Key_Backtab, Qt::ShiftModifier, "title1", "", ""},
        {Qt::Key_Return, Qt::NoModifier, "title1", "", "title1+"},
        {Qt::Key_Tab, Qt::NoModifier, "pl9", "", ""}, // Tab only moves
        {Qt::Key_Up, Qt::NoModifier, "title1", "", ""},
        {Qt::Key_Down, Qt::NoModifier, "pl9", "pl9", ""}, // the arrows choose the item they reach, if set to
        {Qt::Key_Down, Qt::NoModifier, "pl1", "pl1", ""},
        {Qt::Key_Down, Qt::NoModifier, "title2", "", ""},
        {Qt::Key_Down, Qt::NoModifier, "tr4", "tr4", ""},
        {Qt::Key_Down, Qt::NoModifier, "tr4", "", ""}, // the last stop
        {Qt::Key_Enter, Qt::NoModifier, "tr4", "tr4", ""},
        {Qt::Key_Space, Qt::NoModifier, "tr4", "tr4", ""},
        {Qt::Key_Up, Qt::NoModifier, "title2", "", ""},
        {Qt::Key_Space, Qt::NoModifier, "title2", "", "title2-"},
        {Qt::Key_Right, Qt::NoModifier, "title2", "", "title2+"},
        {Qt::Key_Right, Qt::NoModifier, "title2", "", ""}, // open already
        {Qt::Key_Up, Qt::NoModifier, "pl1", "pl1", ""},
        {Qt::Key_Up, Qt::NoModifier, "pl9", "pl9", ""},
        {Qt::Key_Up, Qt::NoModifier, "title1", "", ""},
        {Qt::Key_Left, Qt::NoModifier, "title1", "", "title1-"},
        {Qt::Key_Down, Qt::NoModifier, "title2", "", ""},
    };
    // The steps leave the groups folded and open as they found them.
    for (const bool choose : {true, false}) {
        bar->SetChooseByArrows(choose);
        pl->setFocus();
        for (const auto &s : steps) {
            SCOPED_TRACE(testing::Message()
                         << "choosing by arrows " << choose << ", key " << s.key << " towards " << s.focus);
            clicks.clear();
            folds.clear();
            QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
            ASSERT_TRUE(QApplication::focusWidget());
            EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), s.focus);
            const bool arrow = s.key == Qt::Key_Up || s.key == Qt::Key_Down;
            EXPECT_EQ(clicks.join(",").toStdString(), arrow && !choose ? "" : s.clicked);
            EXPECT_EQ(folds.join(",").toStdString(), s.folded);
            // The stop reached shows, scrolled to up or down, never sideways.
            EXPECT_EQ(bar->horizontalScrollBar()->value(), 0);
            const int top = QApplication::focusWidget()->mapTo(bar->viewport(), QPoint(0, 0)).y();
            EXPECT_GE(top, 0);
            EXPECT_LE(top + 16, bar->viewport()->height());
        }
    }
}

// A caption wider than the bar is cut short: the bar never grows wider than it shows, so each title shows
// whole with its arrow, and a caption that fits shows whole.
TEST(ExplorerBar, ALongCaptionIsCutShortAndTheLinesStayWithinTheBar)
{
    QWidget window;
    auto *bar = new ExplorerBar(&window);
    bar->setGeometry(0, 0, 160, 300);
    ExplorerGroup *trading = bar->AddGroup("2ID", "Trading Reports");
    ExplorerItem *longest = trading->AddItem("9I", "Current Open Positions By Date By Account", 0);
    ExplorerItem *shortest = trading->AddItem("4I", "Trades", 0);
    window.resize(160, 300);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_LE(bar->widget()->width(), bar->viewport()->width());
    EXPECT_LE(trading->geometry().right(), bar->viewport()->width());
    EXPECT_LT(longest->width(), longest->sizeHint().width());
    EXPECT_GE(shortest->width(), shortest->sizeHint().width());
}

#include "controls/explorerbar/ExplorerBar.h"

#include "controls/imagelist/ImageList.h"
#include "runtime/Error.h"

#include <QApplication>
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

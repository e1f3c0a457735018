#include "controls/tabstrip/TabStrip.h"

#include "runtime/Error.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using zv::controls::TabStrip;

TEST(TabStrip, KeysSelectionPanelsAndClicks)
{
    QWidget window;
    window.resize(600, 400);
    TabStrip strip(&window);
    strip.setGeometry(10, 10, 580, 380);
    QWidget grid(&window), layoutFrame(&window);
    const char *keys[] = {"1I", "2I", "3I", "6I"};
    const char *captions[] = {"All", "Strategies", "Open Positions", "Layout"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(strip.Add(keys[i], captions[i], i == 3 ? &layoutFrame : &grid), i);
    strip.SetBoldSelected(true);
    window.show();

    std::vector<QString> clicks;
    QObject::connect(&strip, &TabStrip::TabClick, [&](const TabStrip::Tab &tab, int button, int, double, double) {
        clicks.push_back(tab.key + ":" + QString::number(button) + ":" + strip.SelectedTab().key);
    });
    strip.SetSelected("3I"); // by program: no click event
    EXPECT_EQ(strip.SelectedTab().key, "3I");
    EXPECT_EQ(strip.SelectedTab().caption, "Open Positions");
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(grid.isVisible());
    EXPECT_FALSE(layoutFrame.isVisible());
    EXPECT_EQ(grid.geometry().top(), 10 + strip.Bar()->sizeHint().height()); // the panel fills the page

    QTest::mouseClick(strip.Bar(), Qt::LeftButton, Qt::NoModifier, strip.Bar()->tabRect(3).center());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "6I:1:6I"); // the clicked tab is the selected one when the event runs
    EXPECT_TRUE(layoutFrame.isVisible());
    EXPECT_FALSE(grid.isVisible());

    EXPECT_EQ(strip.IndexOf("2I"), 1);
    EXPECT_EQ(strip.IndexOf("9I"), -1);
    try {
        strip.Add("2I", "again");
        FAIL() << "a key used twice";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 457);
    }
    EXPECT_TRUE(strip.Bar()->styleSheet().contains("bold"));
}

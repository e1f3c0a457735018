#include "controls/tabstrip/TabStrip.h"

#include "runtime/Error.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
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

// A tab chosen by key is reported as a click on it, so the window builds what the tab shows; the tab keys
// of the window work wherever its focus is.
TEST(TabStrip, TabsChosenByKeyAreReportedAsClicks)
{
    struct Case {
        int start; // the selected tab's index before the key
        bool onTabs; // the key pressed on the tabs, else in a box elsewhere in the window
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *clicked; // "" when no tab is reported
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {0, true, Qt::Key_Right, none, "2I"},
        {2, true, Qt::Key_Right, none, "6I"},
        {3, true, Qt::Key_Right, none, ""}, // the last tab: the arrows go no further
        {2, true, Qt::Key_Left, none, "2I"},
        {0, true, Qt::Key_Left, none, ""},
        {1, true, Qt::Key_Space, none, "2I"}, // the selected tab, built again as a click on it builds it
        {1, true, Qt::Key_Return, none, "2I"},
        {0, false, Qt::Key_Tab, ctrl, "2I"},
        {0, false, Qt::Key_PageDown, ctrl, "2I"},
        {3, false, Qt::Key_Tab, ctrl, "1I"}, // round from the last to the first
        {0, false, Qt::Key_Tab, ctrlShift, "6I"},
        {0, false, Qt::Key_PageUp, ctrl, "6I"},
        {2, false, Qt::Key_PageUp, ctrl, "2I"},
        {2, true, Qt::Key_Tab, ctrl, "6I"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from tab " << c.start << " key " << c.key << " mods " << c.mods);
        QWidget window;
        window.resize(600, 400);
        TabStrip strip(&window);
        strip.setGeometry(10, 40, 580, 350);
        QLineEdit box(&window);
        box.setGeometry(10, 5, 100, 25);
        QWidget grid(&window), layoutFrame(&window);
        const char *keys[] = {"1I", "2I", "3I", "6I"};
        for (int i = 0; i < 4; ++i)
            strip.Add(keys[i], keys[i], i == 3 ? &layoutFrame : &grid);
        strip.SetSelectedIndex(c.start);
        window.show();
        QApplication::setActiveWindow(&window);
        QWidget *target = c.onTabs ? static_cast<QWidget *>(strip.Bar()) : &box;
        target->setFocus();

        QStringList clicks;
        QObject::connect(&strip, &TabStrip::TabClick, [&](const TabStrip::Tab &tab, int button, int, double, double) {
            EXPECT_EQ(button, 1);
            EXPECT_EQ(strip.SelectedTab().key, tab.key); // selected by the time it is reported
            clicks << tab.key;
        });
        QTest::keyClick(target, c.key, c.mods);
        EXPECT_EQ(clicks.join(",").toStdString(), c.clicked);
        if (*c.clicked) {
            EXPECT_EQ(layoutFrame.isVisible(), QString::fromLatin1(c.clicked) == "6I");
        }
    }
}

TEST(TabStrip, TheWheelOverTheTabsSelectsNoTab)
{
    QWidget window;
    TabStrip strip(&window);
    strip.resize(400, 200);
    strip.Add("1I", "All");
    strip.Add("2I", "Strategies");
    window.show();
    QWheelEvent wheel(QPointF(10, 5), strip.Bar()->mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip.Bar(), &wheel);
    EXPECT_EQ(strip.SelectedTab().key.toStdString(), "1I");
}

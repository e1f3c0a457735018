#include "common/ctlTopBar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QLabel *part(ctlTopBar &bar, const char *name)
{
    return bar.findChild<QLabel *>(QLatin1String(name));
}

QStringList visibleEntries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        if (a->isVisible())
            out << a->text();
    return out;
}

// A strip laid out along the top of `host`, as windows place theirs.
ctlTopBar *stripAtTheTop(QWidget &host)
{
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new ctlTopBar(&host);
    layout->addWidget(bar);
    layout->addStretch();
    return bar;
}

void closeMenu(ctlTopBar &bar)
{
    bar.PopupMenu()->hide();
}

} // namespace

TEST(ctlTopBar, DefaultsShowHelpOnlyAndReachNoMenu)
{
    ctlTopBar bar;
    bar.resize(400, 100);
    bar.show();
    EXPECT_EQ(bar.Caption(), "");
    EXPECT_TRUE(bar.EnableHelp());
    EXPECT_FALSE(bar.EnablePrint());
    EXPECT_TRUE(bar.EnableMenu());
    EXPECT_TRUE(bar.EnableDisplay());
    EXPECT_TRUE(part(bar, "imgHelp")->isVisible());
    EXPECT_FALSE(part(bar, "imgPrint")->isVisible());
    EXPECT_FALSE(bar.PopupMenu()->isVisible());
}

TEST(ctlTopBar, StaysThirtyPixelsHighAndKeepsTheIconsAtTheRightEnd)
{
    QWidget host;
    ctlTopBar *bar = stripAtTheTop(host);
    bar->setEnablePrint(true);
    host.resize(400, 300); // 6000 twips wide
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->width(), 400);
    EXPECT_EQ(bar->height(), 30); // 450 twips
    EXPECT_EQ(part(*bar, "imgHelp")->x(), 370);
    EXPECT_EQ(part(*bar, "imgPrint")->x(), 340);
    EXPECT_EQ(part(*bar, "imgTop")->width(), 400);
    bar->resize(400, 120);
    EXPECT_EQ(bar->height(), 30);
}

TEST(ctlTopBar, CaptionIsTheLabelText)
{
    ctlTopBar bar;
    bar.setCaption("Enter Trade");
    EXPECT_EQ(part(bar, "lblCaption")->text(), "Enter Trade");
    EXPECT_EQ(bar.property("Caption").toString(), "Enter Trade");
    bar.setProperty("Caption", "Error Report");
    EXPECT_EQ(bar.Caption(), "Error Report");
}

TEST(ctlTopBar, HelpIconRaisesHelpClick)
{
    ctlTopBar bar;
    bar.show();
    QSignalSpy help(&bar, &ctlTopBar::HelpClick);
    QTest::mouseClick(part(bar, "imgHelp"), Qt::LeftButton);
    EXPECT_EQ(help.count(), 1);
}

TEST(ctlTopBar, PrintIconRaisesPrintClickThenOpensThePopup)
{
    struct Case {
        bool enableMenu;
        bool enableDisplay;
        bool menuOpens;
        QStringList entries;
    };
    const Case cases[] = {
        {true, true, true, {"Display", "Print", "Export"}},
        {true, false, true, {"Print", "Export"}},
        {false, true, false, {}},
        {false, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "menu " << c.enableMenu << " display " << c.enableDisplay);
        ctlTopBar bar;
        bar.setEnablePrint(true);
        bar.setEnableMenu(c.enableMenu);
        bar.setEnableDisplay(c.enableDisplay);
        bar.show();
        QSignalSpy print(&bar, &ctlTopBar::PrintClick);
        QTest::mouseClick(part(bar, "imgPrint"), Qt::LeftButton);
        EXPECT_EQ(print.count(), 1);
        EXPECT_EQ(bar.PopupMenu()->isVisible(), c.menuOpens);
        if (c.menuOpens) {
            EXPECT_EQ(visibleEntries(bar.PopupMenu()), c.entries);
        }
        closeMenu(bar);
    }
}

TEST(ctlTopBar, PopupEntriesRaiseTheirEvents)
{
    ctlTopBar bar;
    bar.setEnablePrint(true);
    bar.show();
    QSignalSpy display(&bar, &ctlTopBar::DisplayReport);
    QSignalSpy print(&bar, &ctlTopBar::Printreport);
    QSignalSpy exportSpy(&bar, &ctlTopBar::Exportreport);
    QMenu *menu = bar.PopupMenu();
    for (const char *entry : {"mnuDisplay", "mnuPrint", "mnuExport"}) {
        QTest::mouseClick(part(bar, "imgPrint"), Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        QAction *action = menu->findChild<QAction *>(QLatin1String(entry));
        ASSERT_NE(action, nullptr) << entry;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_FALSE(menu->isVisible());
    }
    EXPECT_EQ(display.count(), 1);
    EXPECT_EQ(print.count(), 1);
    EXPECT_EQ(exportSpy.count(), 1);
    // Dismissing the menu raises nothing.
    QTest::mouseClick(part(bar, "imgPrint"), Qt::LeftButton);
    menu->hide();
    EXPECT_EQ(display.count() + print.count() + exportSpy.count(), 3);
}

// The strip runs its colours from the left edge to the right one at any width, in a fixed-size
// window as in one that grows after it was first laid out.
TEST(ctlTopBar, TheGradientRunsAcrossTheWholeStrip)
{
    for (const int width : {200, 427, 1000}) {
        SCOPED_TRACE(width);
        QWidget host;
        ctlTopBar *bar = stripAtTheTop(host);
        host.resize(300, 200);
        host.show();
        QCoreApplication::processEvents();
        host.setFixedSize(width, 260);
        QCoreApplication::processEvents();
        const QImage strip = bar->grab().toImage();
        ASSERT_EQ(strip.width(), width);
        // A row clear of the caption and the icons: each step along it is lighter than the one before.
        const int y = strip.height() - 2;
        int last = -1;
        for (int x = 0; x < width; x += width / 10) {
            const int blue = strip.pixelColor(x, y).blue();
            EXPECT_GT(blue, last) << "at " << x;
            last = blue;
        }
        const QColor end = strip.pixelColor(width - 1, y);
        EXPECT_NEAR(end.blue(), 230, 8);
        EXPECT_NEAR(end.red(), 90, 8);
    }
}

// A window's title strip is reached by Tab after the window's own boxes and buttons, print icon first;
// Space or Enter on an icon presses it, and the print icon's popup, below the icon, works by the arrows.
TEST(ctlTopBar, TheIconsComeLastInTabOrderAndAnswerSpaceAndEnter)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *bar = new ctlTopBar(&host); // made first, as the windows make theirs
    bar->setEnablePrint(true);
    bar->setEnableDisplay(false);
    auto *box = new QLineEdit(&host);
    box->setObjectName("txtBox");
    auto *button = new QPushButton("Close", &host);
    button->setObjectName("cmdClose");
    layout->addWidget(bar);
    layout->addWidget(box);
    layout->addWidget(button);
    host.resize(400, 200);
    host.show();
    QApplication::setActiveWindow(&host);
    QLabel *print = part(*bar, "imgPrint"), *help = part(*bar, "imgHelp");

    EXPECT_EQ(QApplication::focusWidget(), box); // the window opens on its own first box
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order.join(",").toStdString(), "cmdClose,imgPrint,imgHelp,txtBox");

    QSignalSpy helpClick(bar, &ctlTopBar::HelpClick), printClick(bar, &ctlTopBar::PrintClick),
        printreport(bar, &ctlTopBar::Printreport), exportreport(bar, &ctlTopBar::Exportreport);
    help->setFocus();
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_EQ(helpClick.count(), 1);
    QTest::keyClick(help, Qt::Key_Space);
    EXPECT_EQ(helpClick.count(), 2);

    const struct {
        Qt::Key open;
        int downs;
        int prints, exports;
    } cases[] = {{Qt::Key_Space, 1, 1, 0}, {Qt::Key_Enter, 2, 1, 1}};
    for (const auto &c : cases) {
        print->setFocus();
        QTest::keyClick(print, c.open);
        QMenu *menu = bar->PopupMenu();
        ASSERT_TRUE(menu->isVisible());
        // Below the icon, right edges in line.
        EXPECT_EQ(menu->geometry().top(), print->mapToGlobal(QPoint(0, print->height())).y());
        EXPECT_EQ(menu->geometry().right(), print->mapToGlobal(QPoint(print->width() - 1, 0)).x());
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(printreport.count(), c.prints);
        EXPECT_EQ(exportreport.count(), c.exports);
    }
    EXPECT_EQ(printClick.count(), 2);
}

// The print and export keys press the popup's entries from anywhere in the strip's window, once each;
// a strip without its popup prints on the key as its icon does, and has no export.
TEST(ctlTopBar, PrintAndExportKeysWorkFromAnywhereInTheWindow)
{
    struct Case {
        bool enablePrint, enableMenu;
        QKeyCombination key;
        int printClicks, prints, exports;
    };
    const Case cases[] = {
        {true, true, ctlTopBar::PrintKey, 1, 1, 0},  {true, true, ctlTopBar::ExportKey, 1, 0, 1},
        {true, false, ctlTopBar::PrintKey, 1, 0, 0}, {true, false, ctlTopBar::ExportKey, 0, 0, 0},
        {false, true, ctlTopBar::PrintKey, 0, 0, 0}, {false, true, ctlTopBar::ExportKey, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "print " << c.enablePrint << " menu " << c.enableMenu << " key "
                                        << QKeySequence(c.key).toString().toStdString());
        QWidget host;
        ctlTopBar *bar = stripAtTheTop(host);
        bar->setEnablePrint(c.enablePrint);
        bar->setEnableMenu(c.enableMenu);
        auto *box = new QLineEdit(&host);
        host.layout()->addWidget(box);
        host.show();
        QApplication::setActiveWindow(&host);
        box->setFocus();
        QSignalSpy printClick(bar, &ctlTopBar::PrintClick), printreport(bar, &ctlTopBar::Printreport),
            exportreport(bar, &ctlTopBar::Exportreport);
        QTest::keyClick(box, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(printClick.count(), c.printClicks);
        EXPECT_EQ(printreport.count(), c.prints);
        EXPECT_EQ(exportreport.count(), c.exports);
        EXPECT_FALSE(bar->PopupMenu()->isVisible());
    }
}

TEST(ctlTopBar, TheIconsTooltipsNameTheirKeys)
{
    ctlTopBar bar;
    bar.setEnablePrint(true);
    EXPECT_EQ(part(bar, "imgHelp")->toolTip(), "Get Help on this window (F1)");
    EXPECT_EQ(part(bar, "imgPrint")->toolTip(), "Print (Ctrl+Shift+P), Export (Ctrl+Shift+E)");
    bar.setEnableMenu(false);
    EXPECT_EQ(part(bar, "imgPrint")->toolTip(), "Print (Ctrl+Shift+P)");
}

// A window that makes its boxes after its strip was first shown: coming to the front it opens on its own
// first box, not on the strip's icon; an icon the user reached by Tab keeps the focus.
TEST(ctlTopBar, AWindowThatMadeItsBoxesLateOpensOnItsFirstBox)
{
    QWidget host;
    ctlTopBar *bar = stripAtTheTop(host);
    host.show();
    QApplication::setActiveWindow(&host);
    auto *box = new QLineEdit(&host);
    host.layout()->addWidget(box);
    box->show();
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&host);
    EXPECT_EQ(QApplication::focusWidget(), box);

    QTest::keyClick(box, Qt::Key_Tab);
    QLabel *help = part(*bar, "imgHelp");
    ASSERT_EQ(QApplication::focusWidget(), help);
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&host);
    EXPECT_EQ(QApplication::focusWidget(), help);
}

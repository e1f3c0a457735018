#include "AppEnvironment.h"
#include "CloseMainWindow.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "controls/explorerbar/ExplorerBar.h"
#include "shell/ProductPages.h"
#include "shell/Register.h"
#include "shell/frmMenu.h"
#include "shell/mdiMain.h"
#include "ui/Desktop.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using zv::controls::ExplorerGroup;

namespace {

// A window of another area, registered under its name for the test.
class Fake : public QWidget {
public:
    explicit Fake(const QString &name, bool hideWhenShown = false) : hideWhenShown_(hideWhenShown)
    {
        // Entering under the given name is what lets IsFormLoaded and the count of loaded forms
        // find this window.
        Forms::Enter(this, name);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        ++shown;
        // A modal window answers at once.
        if (hideWhenShown_)
            QTimer::singleShot(0, this, [this] { hide(); });
    }

public:
    // Counts show events, so a test can tell one opening from two.
    int shown = 0;

private:
    bool hideWhenShown_;
};

// Counts the loaded windows whose design name matches, adding 1 for each match. This tells a
// reused window from a second copy, which IsFormLoaded alone cannot.
int loadedCount(const QString &name)
{
    int n = 0;
    for (QWidget *w : Forms::Loaded())
        n += Forms::DesignName(w) == name;
    return n;
}

class MenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        shell::Register();
        for (const char *name : {"frmTrade", "frmViewRules", "frmCalculator", "frmFindNotes", "frmNotes"}) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value because the factory runs long after this loop. Only
            // frmViewRules hides itself when shown, since the menu waits for its answer.
            Forms::registerForm(n, [n] { return new Fake(n, n == QLatin1String("frmViewRules")); });
            registered << n;
        }
        // This global is cleared before and after each test, so a test that enforces the rules
        // does not affect others.
        Enforce_rules = false;
        main = new mdiMain();
        main->resize(1000, 700);
        main->show();
    }
    void TearDown() override
    {
        for (const QString &n : registered)
            Forms::unregisterForm(n);
        CloseMainWindow(main);
        Enforce_rules = false;
        // Some tests install a log of their own; it is dropped last, after the windows that might
        // still write to it are closed.
        AppLog.reset();
    }

    frmMenu *openMenu()
    {
        auto *menu = qobject_cast<frmMenu *>(Forms::LoadForm("frmMenu"));
        modWindows::ShowWindow(menu);
        return menu;
    }
    // Unloads the menu and delivers its pending deletion at once, so that the same test can open a
    // new menu that reads the settings again.
    static void closeMenu(frmMenu *menu)
    {
        Forms::Unload(menu);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives the keys in display order, so a comparison also checks the order and the number of
    // items.
    static QStringList keysOf(ExplorerGroup *g)
    {
        QStringList keys;
        for (int i = 0; i < g->ItemCount(); ++i)
            keys << g->Item(i)->Key();
        return keys;
    }

    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
    QStringList registered;
    mdiMain *main = nullptr;
};

} // namespace

TEST_F(MenuTest, FirstRunShowsFourGroupsOpenAndNoInformationGroup)
{
    frmMenu *menu = openMenu();
    EXPECT_EQ(menu->windowTitle(), "Main Menu");
    // A sub-window as parent shows that the menu was placed in the main window's area and not
    // opened on its own.
    EXPECT_TRUE(qobject_cast<QMdiSubWindow *>(menu->parentWidget()));
    zv::controls::ExplorerBar *bar = menu->ctlExplorerBar;
    ASSERT_EQ(bar->GroupCount(), 4);
    // In Qt a single ampersand marks the access key and a double one shows as one, so the third
    // caption reads "Diary & Trading Systems".
    const QStringList captions = {" &Trading", " &Portfolio", " &Diary && Trading Systems", " &Calculators"};
    const QList<QStringList> items = {
        {"T1", "T6", "T2", "T5"}, {"A1", "A3", "A4", "A5"}, {"D1", "D2"}, {"C1", "C2", "C5"}};
    for (int i = 0; i < 4; ++i) {
        // The key is the position counted from one, followed by I: index 0 gives "1I" and index 3
        // gives "4I".
        EXPECT_EQ(bar->Group(i)->Key(), QString("%1I").arg(i + 1));
        EXPECT_EQ(bar->Group(i)->Caption(), captions[i]);
        // State 1 is an open group and 0 a closed one. On a first run no state is saved, so open
        // is the default.
        EXPECT_EQ(bar->Group(i)->State(), 1);
        EXPECT_EQ(bar->Group(i)->IconIndex(), i);
        EXPECT_EQ(keysOf(bar->Group(i)), items[i]);
    }
    EXPECT_FALSE(bar->Group(0)->Picture().isNull());
    EXPECT_EQ(bar->Group("1I")->Item("T1")->Description(), "Enter a trade into your portfolio");
}

TEST_F(MenuTest, GroupStatesRoundTripThroughSettings)
{
    frmMenu *menu = openMenu();
    menu->ctlExplorerBar->Group("4I")->SetState(0);
    closeMenu(menu);
    // The untouched group is checked along with the changed one, since both states have to be in
    // the settings for the next load.
    EXPECT_EQ(Settings().GetSetting("Settings", "4I"), "0");
    EXPECT_EQ(Settings().GetSetting("Settings", "1I"), "1");
    menu = openMenu();
    EXPECT_EQ(menu->ctlExplorerBar->Group("4I")->State(), 0);
    EXPECT_FALSE(menu->ctlExplorerBar->Group("4I")->IsExpanded());
    EXPECT_EQ(menu->ctlExplorerBar->Group("1I")->State(), 1);
}

TEST_F(MenuTest, AStateThatIsNotANumberStopsTheLoadWithALoggedError)
{
    AppLog = std::make_unique<capplog>();
    AppLog->setLogToFile(false);
    // Queues more answers than are counted, so that whatever messages the failed load raises find
    // one waiting.
    for (int i = 0; i < 5; ++i)
        ui.Reply(zv::ui::result::OK);
    Settings().SaveSetting("Settings", "2I", "open");
    frmMenu *menu = openMenu();
    EXPECT_EQ(AppLog->LastErrNumber(), 13);
    // The count includes "2I" itself: the group is added before its state is read, and the load
    // then stops short of the third.
    EXPECT_EQ(menu->ctlExplorerBar->GroupCount(), 2);
}

TEST_F(MenuTest, InformationLinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        const char *url;
        bool opened;
    } const cases[] = {
        {"https://example.com/news", true}, {"http://example.com/", true},
        {"mailto:desk@example.com", true},  {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},     {"xdg-open https://example.com", false},
        {"/usr/bin/xterm", false},          {"", false},
    };
    Settings().SaveSetting("InfoBar", "Link1", "Market news");
    for (const Case &c : cases) {
        Settings().SaveSetting("InfoBar", "Link1URL", c.url);
        frmMenu *menu = openMenu();
        // The caption alone brings up the fifth group; it is there even when the address is
        // refused or empty.
        ASSERT_EQ(menu->ctlExplorerBar->GroupCount(), 5);
        ExplorerGroup *info = menu->ctlExplorerBar->Group("5I");
        EXPECT_EQ(info->Caption(), " &Trading Information");
        ASSERT_EQ(keysOf(info), QStringList({"INFO1"}));
        EXPECT_EQ(info->Item("INFO1")->Caption(), "Market news");
        // A recorder for each round starts with no requests, so the count below belongs to this
        // click.
        zv::ui::DesktopRecorder desktop;
        QTest::mouseClick(info->Item("INFO1"), Qt::LeftButton);
        ASSERT_EQ(desktop.Requests().size(), c.opened ? 1 : 0) << c.url;
        if (c.opened) {
            EXPECT_EQ(desktop.Requests()[0].url.toString(), QString(c.url));
        }
        // The menu has to be loaded again to take up the next address.
        closeMenu(menu);
    }
    // The second link gets no address at all, and is still listed.
    Settings().SaveSetting("InfoBar", "Link2", "Second");
    frmMenu *menu = openMenu();
    EXPECT_EQ(keysOf(menu->ctlExplorerBar->Group("5I")), QStringList({"INFO1", "INFO2"}));
}

TEST_F(MenuTest, EnterTradeOpensTheChecklistWhenRulesAreEnforced)
{
    frmMenu *menu = openMenu();
    // Set after the menu is open, so the switch has to be read at the click and not at load.
    Enforce_rules = true;
    menu->menuBar_ButtonClick("T1");
    EXPECT_TRUE(IsFormLoaded("frmViewRules"));
    EXPECT_EQ(static_cast<Fake *>(LoadedForm.data())->shown, 1);
    EXPECT_FALSE(IsFormLoaded("frmTrade"));

    Enforce_rules = false;
    menu->menuBar_ButtonClick("T1");
    // The second click must bring back the window of the first, so that the count stays at one.
    menu->menuBar_ButtonClick("T1");
    EXPECT_EQ(loadedCount("frmTrade"), 1);
    ASSERT_TRUE(IsFormLoaded("frmTrade"));
    EXPECT_TRUE(LoadedForm->isVisible());
}

TEST_F(MenuTest, CalculatorsAreNewEachTimeAndTheNotesSearchIsOne)
{
    frmMenu *menu = openMenu();
    menu->menuBar_ButtonClick("C1");
    menu->menuBar_ButtonClick("C1");
    // Unlike the trade window, a calculator is built anew by each click.
    EXPECT_EQ(loadedCount("frmCalculator"), 2);

    Forms::LoadForm("frmNotes")->show();
    menu->menuBar_ButtonClick("D1");
    menu->menuBar_ButtonClick("D1");
    EXPECT_EQ(loadedCount("frmFindNotes"), 1);
    ASSERT_TRUE(IsFormLoaded("frmFindNotes"));
    EXPECT_TRUE(LoadedForm->isVisible());

    // Windows no area has built yet are passed over.
    for (const char *key : {"T6", "T2", "T5", "C2", "C5", "D2", "A1", "A3", "A4", "nothing"})
        menu->menuBar_ButtonClick(key);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(MenuTest, AWindowNotAvailableIsLoggedUnderTheMenuWithItsName)
{
    AppLog = std::make_unique<capplog>();
    frmMenu *menu = openMenu();
    const struct {
        const char *key;
        const char *window;
    } cases[] = {{"T6", "frmWriteOption"}, {"T2", "frmViewTrade"},   {"T5", "frmWatchList"},
                 {"C2", "frmCoveredcall"}, {"C5", "frmOptionPrice"}, {"D2", "frmSystems"},
                 {"A1", "frmCharts"},      {"A3", "frmBanking"},     {"A4", "frmReports"}};
    for (const auto &c : cases) {
        // The log only grows here, so taking its text from this length on gives just what the
        // click added.
        const qsizetype before = AppLog->HistoryLog().size();
        menu->menuBar_ButtonClick(c.key);
        // The description names the window and the entry names the menu's handler, so a reader of
        // the log can trace the missing window to the link.
        EXPECT_EQ(AppLog->LastErrDescription(), QStringLiteral("The window %1 is not available.").arg(c.window))
            << c.key;
        const QString entry = AppLog->HistoryLog().mid(before);
        EXPECT_TRUE(entry.contains("frmMenu", Qt::CaseInsensitive) &&
                    entry.contains("menuBar_ButtonClick", Qt::CaseInsensitive))
            << entry.toStdString();
    }
    // A registered window that opens logs nothing.
    const qsizetype before = AppLog->HistoryLog().size();
    menu->menuBar_ButtonClick("C1");
    EXPECT_EQ(AppLog->HistoryLog().size(), before);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(MenuTest, WebBrowserItemOpensTheProductSite)
{
    frmMenu *menu = openMenu();
    zv::ui::DesktopRecorder desktop;
    menu->menuBar_ButtonClick("A5");
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toString(), ProductPages::WebSite());
}

TEST_F(MenuTest, AWebSiteThatNoProgramOpensIsToldToTheUser)
{
    frmMenu *menu = openMenu();
    {
        // Passing false makes the recorder turn requests down. The inner block ends its life
        // before the accepting recorder is made.
        zv::ui::DesktopRecorder refusing(false);
        ui.Reply(zv::ui::result::OK);
        menu->menuBar_ButtonClick("A5");
        ASSERT_EQ(ui.Messages().size(), 1u);
        // Only the end of the message is compared; its beginning is left open.
        EXPECT_TRUE(
            ui.Messages()[0].text.endsWith(" could not start a program to open " + ProductPages::WebSite() + "."))
            << ui.Messages()[0].text.toStdString();
    }
    zv::ui::DesktopRecorder opening;
    menu->menuBar_ButtonClick("A5");
    // Still the one message from the refusal: a page that opens is not reported.
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(MenuTest, DockMenuTakesTheLeftEdgeAtFullInnerHeight)
{
    frmMenu *menu = openMenu();
    QWidget *frame = modWindows::PlacementFrame(menu);
    // Moves the menu away from the corner first, so that docking has something to change.
    frame->move(200, 50);
    main->resize(1100, 800);
    // The viewport must have its new height before docking takes it over.
    QCoreApplication::processEvents();
    QTest::mouseClick(menu->lblDock, Qt::LeftButton);
    // DockWidth is in twips, at 15 to the pixel.
    EXPECT_EQ(frame->geometry(), QRect(0, 0, frmMenu::DockWidth / 15, main->Area()->viewport()->height()));
}

TEST_F(MenuTest, ALinkOpensWithEnterAsWithSpaceAndCtrlF4LeavesTheMenu)
{
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frmMenu *menu = openMenu();
        QCoreApplication::processEvents(); // a reopened menu shows its links once the loop has run
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        QWidget *link = menu->ctlExplorerBar->Group("1I")->Item("T1");
        link->setFocus(Qt::TabFocusReason);
        // Without this check a key sent to an unfocused link could open the window and hide a
        // focus problem.
        ASSERT_EQ(QApplication::focusWidget(), link);
        QTest::keyClick(link, c.key, c.modifiers);
        ASSERT_TRUE(IsFormLoaded("frmTrade"));
        // Shown exactly once: a key press must not open the window by two routes.
        EXPECT_EQ(static_cast<Fake *>(LoadedForm.data())->shown, 1);
        // Removes the trade window, so that the next key starts from none and the count begins
        // again.
        Forms::Unload(LoadedForm);
        closeMenu(menu);
    }
    // The menu has no close box: Ctrl+F4 on it closes nothing.
    frmMenu *menu = openMenu();
    QCoreApplication::processEvents();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QWidget *link = menu->ctlExplorerBar->Group("1I")->Item("T2");
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(IsFormLoaded("frmMenu"));
    EXPECT_TRUE(menu->isVisible());
}

namespace {

// A window with its title strip, two boxes and a button, as a window of another area.
class FakeWithControls : public Fake {
public:
    FakeWithControls(const QString &name, bool focusOnButton) : Fake(name)
    {
        // The title strip is the first child, so a rule that simply focused the first child would
        // pick it and not the first box.
        auto *strip = new ctlTopBar(this);
        strip->setGeometry(0, 0, 400, 30);
        first = new QLineEdit(this);
        first->setGeometry(10, 40, 100, 24);
        second = new QLineEdit(this);
        second->setGeometry(10, 70, 100, 24);
        button = new QPushButton(QStringLiteral("&Save"), this);
        button->setGeometry(10, 100, 100, 24);
        resize(400, 140);
        // Asked for before the window is shown; Qt remembers it as the window's focus widget until
        // the window becomes active.
        if (focusOnButton)
            button->setFocus();
    }
    QLineEdit *first, *second;
    QPushButton *button;
};

} // namespace

TEST_F(MenuTest, AWindowOpenedFromALinkHasTheFocusOnAControl)
{
    const struct {
        const char *what;
        bool focusOnButton;
    } cases[] = {{"its first control", false}, {"the control it chose itself", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool focusOnButton = c.focusOnButton;
        Forms::registerForm("frmTrade", [focusOnButton] { return new FakeWithControls("frmTrade", focusOnButton); });
        frmMenu *menu = openMenu();
        QCoreApplication::processEvents();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        QWidget *link = menu->ctlExplorerBar->Group("1I")->Item("T1");
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_TRUE(IsFormLoaded("frmTrade"));
        auto *w = static_cast<FakeWithControls *>(LoadedForm.data());
        QCoreApplication::processEvents();
        // A choice the window made itself wins; without one, the focus goes to the first control
        // below the strip.
        EXPECT_EQ(QApplication::focusWidget(), c.focusOnButton ? static_cast<QWidget *>(w->button) : w->first);
        Forms::Unload(w);
        closeMenu(menu);
    }
}

/*
 * Drives the start window inside a live main window and checks its recent-portfolio list, quick
 * links, placement, keyboard use and closing. A test saves the settings it depends on, opens the
 * window by name through the form registry, acts on its controls or handlers, and then reads the
 * outcome from the widgets, the settings, the recorded dialogs or the recorded desktop requests.
 * Replies to dialogs are queued before the action that raises them. After an action that closes
 * windows, pending deletions are delivered before the registry is asked what is still loaded.
 */
#include "AppEnvironment.h"
#include "CloseMainWindow.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "shell/ProductPages.h"
#include "shell/Register.h"
#include "shell/frmLogin.h"
#include "shell/mdiMain.h"
#include "ui/Desktop.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A bare window that enters itself in the form registry as frmOther, so that a test can see
// whether opening a portfolio closes it.
class Other : public QWidget {
public:
    Other() { Forms::Enter(this, QStringLiteral("frmOther")); }
};

class LoginTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Registers the shell's forms first, because the tests build their windows by name through
        // Forms::LoadForm.
        shell::Register();
        main = new mdiMain();
        main->resize(1200, 800);
        main->show();
        // Lets the resize and the show take effect, as the placement tests measure the main
        // window's MDI viewport.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Only one test registers frmOther, but it is removed after each, so that its factory
        // never reaches the next test.
        Forms::unregisterForm("frmOther");
        CloseMainWindow(main);
    }

    // Loads the window by name and shows it through modWindows. The placement tests rely on this
    // call alone to position the frame.
    frmLogin *open()
    {
        auto *w = qobject_cast<frmLogin *>(Forms::LoadForm("frmLogin"));
        modWindows::ShowWindow(w);
        return w;
    }
    // Creates an empty file in the test environment and returns its path. QFile::open makes no
    // folders, so for a name whose folder is absent the caller gets just the path and has to
    // create folder and file.
    QString portfolio(const QString &name)
    {
        const QString path = env.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    // Takes the rows from top to bottom, so comparing the result checks the order and the number
    // of entries as well as their texts.
    static QStringList texts(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // The environment is built before the dialog backend and destroyed after it, and both are
    // still there when TearDown closes the main window.
    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
    mdiMain *main = nullptr;
};

} // namespace

TEST_F(LoginTest, ListsRecentPortfoliosShortenedThenNewAndOpen)
{
    const QString shortPath = portfolio("Short.zvd");
    const QString longPath = portfolio("a-folder-name-long-enough-to-push-the-path-past-seventy/My Long Portfolio.zvd");
    // Makes sure that the nested folder exists, so that the open on the next line can create the
    // file.
    QDir().mkpath(QFileInfo(longPath).path());
    QFile(longPath).open(QIODevice::WriteOnly);
    // The numbered names give the order of the list. The third entry points to a file that is
    // never created, and the expected list below has no row for it.
    Settings().SaveSetting("MRUFiles", "1", longPath);
    Settings().SaveSetting("MRUFiles", "2", shortPath);
    Settings().SaveSetting("MRUFiles", "3", env.file("Gone.zvd"));
    frmLogin *w = open();
    // A path under 70 characters would be listed whole, and the shortening would go untested.
    ASSERT_GE(longPath.size(), 70);
    // A path of 70 characters or more keeps its first 70 less the title's, without a separator at the cut,
    // then "/.../" and its name; whether the short one is cut too depends on the temporary folder.
    auto shown = [](const QString &path, const QString &title) {
        if (path.size() < 70)
            return path;
        // "My Long Portfolio" has 17 characters, so 53 of the path are kept, or 52 when the cut
        // falls just after a separator. With "/.../" and ".zvd" added, the shown text has at most
        // 79 characters.
        QString head = path.left(70 - title.size());
        if (head.endsWith('/'))
            head.chop(1);
        return head + "/.../" + title + ".zvd";
    };
    EXPECT_EQ(texts(w->lstFiles), QStringList({shown(longPath, "My Long Portfolio"), shown(shortPath, "Short"),
                                               "Create New Zorvane Portfolio...", "Open Zorvane Portfolio..."}));
    // The key of a recent row is the full path, so the row still leads to its file when its text
    // is shortened.
    EXPECT_EQ(frmLogin::KeyOf(w->lstFiles, 0), longPath);
    // Two recent files take rows 0 and 1, which puts the fixed entries at 2 and 3. Their keys are
    // words instead of paths.
    EXPECT_EQ(frmLogin::KeyOf(w->lstFiles, 2), "New");
    EXPECT_EQ(frmLogin::KeyOf(w->lstFiles, 3), "Open");
    EXPECT_EQ(texts(w->lstHelp), QStringList({"View what's new in version 4.1", "View the online Zorvane tutorials",
                                              "View the Zorvane help file"}));
    EXPECT_TRUE(w->lblInfo->text().contains("\r\n\r\nYou can also use the quick links"));
}

TEST_F(LoginTest, WithoutRecentPortfoliosOnlyNewAndOpen)
{
    frmLogin *w = open();
    // Nothing is saved under MRUFiles here, so the two fixed entries must move up to the top with
    // no blank rows before them.
    EXPECT_EQ(texts(w->lstFiles), QStringList({"Create New Zorvane Portfolio...", "Open Zorvane Portfolio..."}));
}

TEST_F(LoginTest, ReferralCaptionAndQuickLinksShowWholeInsideTheWindow)
{
    frmLogin *w = open();
    QApplication::processEvents();
    const QLabel *tell = w->lblTell;
    EXPECT_EQ(tell->text(), "Get 6 Months Free Upgrades!");
    // The band spans the window's width and its top 930 twips, converted to pixels. The label has
    // to lie wholly inside it.
    const QRect band(0, 0, w->width(), 930 / modWindows::TwipsPerPixel);
    EXPECT_TRUE(band.contains(tell->geometry())) << tell->geometry().right() << " of " << w->width();
    // Text that wraps is cut off when the label is too low for its width, and text that does not
    // wrap when it is too narrow, so each case needs its own measure.
    if (tell->wordWrap())
        EXPECT_GE(tell->height(), tell->heightForWidth(tell->width()));
    else
        EXPECT_GE(tell->width(), tell->sizeHint().width());

    ASSERT_EQ(w->lstHelp->count(), 3);
    EXPECT_FALSE(w->lstHelp->verticalScrollBar()->isVisible());
    // QRect::bottom is top + height - 1, so the last visible pixel row of the viewport is its
    // height less one. If the third link ends there or above, all three show without scrolling.
    EXPECT_LE(w->lstHelp->visualItemRect(w->lstHelp->item(2)).bottom(), w->lstHelp->viewport()->height() - 1);
    EXPECT_TRUE(w->rect().contains(w->lstHelp->geometry()));
}

TEST_F(LoginTest, IsCentredOrMovedLeftForTwoScreens)
{
    for (const char *dual : {"0", "1"}) {
        // The setting is saved before the window is opened, and each round opens a new one, so
        // both positions come from a fresh placement.
        Settings().SaveSetting("Settings", "Dual", dual);
        frmLogin *w = open();
        const QSize inner = main->Area()->viewport()->size();
        QWidget *frame = modWindows::PlacementFrame(w);
        // With "1" the centre of the frame lies at a quarter of the area's width, the middle of
        // its left half. In an area 1200 wide, a frame of 600 starts at 300 - 300 = 0, otherwise
        // at 600 - 300 = 300.
        const int left =
            QString(dual) == "1" ? inner.width() / 4 - frame->width() / 2 : inner.width() / 2 - frame->width() / 2;
        EXPECT_EQ(frame->pos(), QPoint(left, inner.height() / 2 - frame->height() / 2)) << dual;
        Forms::Unload(w);
        // Deletions asked for with deleteLater wait for the event loop. Delivering them here lets
        // the next round load a new window instead of meeting the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LoginTest, StandsBesideTheDockedMenuWhereItFits)
{
    auto *menu = new QWidget;
    modWindows::Dock(menu);
    QWidget *menuFrame = modWindows::PlacementFrame(menu);
    menuFrame->show();
    modWindows::SetDockedPanel(menu);
    frmLogin *w = open();
    QWidget *frame = modWindows::PlacementFrame(w);
    // Too narrow beside the menu: centred in the whole area as before; wide enough: in the free part.
    for (const int width : {main->width(), 1280}) {
        SCOPED_TRACE(width);
        main->resize(width, main->height());
        QCoreApplication::processEvents();
        const QSize inner = main->Area()->viewport()->size();
        // The frame is sized by hand to a strip 322 pixels wide over the full inner height, the
        // space that the start window has to avoid.
        menuFrame->setGeometry(0, 0, 322, inner.height());
        main->resize(width, main->height() + 1); // the main window places the start centre as it is resized
        QCoreApplication::processEvents();
        const QSize now = main->Area()->viewport()->size();
        // At an inner width of 1280 the free part is 958 wide and starts at 322. A frame of 600
        // would then stand at 322 + 479 - 300 = 501.
        const QRect free(322, 0, now.width() - 322, now.height());
        const QRect in = free.width() >= frame->width() ? free : QRect(QPoint(), now);
        EXPECT_EQ(frame->pos(),
                  QPoint(in.left() + in.width() / 2 - frame->width() / 2, in.height() / 2 - frame->height() / 2));
        // The expectation above also holds for the fallback to the whole area, so at this width
        // the free part is required explicitly.
        if (width == 1280) {
            EXPECT_EQ(in, free);
            EXPECT_FALSE(frame->geometry().intersects(menuFrame->geometry()));
        }
    }
    // The panel is withdrawn before the widget is deleted, so that modWindows keeps no reference
    // to it.
    modWindows::SetDockedPanel(nullptr);
    delete menu;
}

TEST_F(LoginTest, DontShowAgainWritesTheSettingAndHintsOnce)
{
    // ShowLogin holds the state of the "Don't show again" box: "0" is unchecked and "1" is
    // checked, the reverse of what its name suggests.
    Settings().SaveSetting("settings", "ShowLogin", "0");
    frmLogin *w = open();
    EXPECT_FALSE(w->chkShow->isChecked());
    // The answer must be waiting before the click, because the hint is raised while the click is
    // handled.
    ui.Reply(zv::ui::result::OK);
    QTest::mouseClick(w->chkShow, Qt::LeftButton);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Last().text, "To view this screen again select Show Welcome Screen from the help menu.");
    EXPECT_EQ(ui.Last().dontShowKey, "ShowActivate");
    EXPECT_EQ(Settings().GetSetting("Settings", "ShowLogin"), "1");
    QTest::mouseClick(w->chkShow, Qt::LeftButton);
    // Unchecking the box writes the setting back but raises no second hint, so the count stays at
    // one.
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(Settings().GetSetting("Settings", "ShowLogin"), "0");

    // Filling the box at load writes nothing and asks nothing.
    Settings().SaveSetting("settings", "ShowLogin", "1");
    Forms::Unload(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the hint recorded above, so that the last check speaks only of the reopened window.
    ui.Clear();
    w = open();
    EXPECT_TRUE(w->chkShow->isChecked());
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(LoginTest, AClickWithoutASelectionDoesNothing)
{
    frmLogin *w = open();
    w->lstFiles->setCurrentItem(nullptr);
    // The handlers are called directly, since a mouse click on a row would select it first.
    w->lstFiles_Click();
    w->lstHelp_Click();
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(LoginTest, OpenThenCancelClosesOtherWindowsAndKeepsThePortfolio)
{
    Forms::registerForm("frmOther", [] { return new Other(); });
    Forms::LoadForm("frmOther")->show();
    Forms::LoadForm("frmMenu");
    frmLogin *w = open();
    ui.Push(zv::ui::Reply::Cancel());
    // "Open..." is the last row however many recent files there are.
    w->lstFiles->setCurrentRow(w->lstFiles->count() - 1);
    w->lstFiles_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The other windows go before the file dialog is answered, so a cancel does not bring them
    // back. The menu and the start window are exempt.
    EXPECT_FALSE(IsFormLoaded("frmOther"));
    EXPECT_TRUE(IsFormLoaded("frmMenu"));
    EXPECT_TRUE(IsFormLoaded("frmLogin"));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Last().filter, "Zorvane Portfolio Files|*.zvd");
    // The cancelled path must leave no override cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoginTest, HelpAndReferralLinksGoToTheDesktop)
{
    frmLogin *w = open();
    // While the recorder exists, links are recorded as requests and can be read back below.
    zv::ui::DesktopRecorder desktop;
    w->lstHelp->setCurrentRow(1);
    w->lstHelp_Click();
    QTest::mouseClick(w->lblTell, Qt::LeftButton);
    ASSERT_EQ(desktop.Requests().size(), 2);
    EXPECT_EQ(desktop.Requests()[0].url.toString(), ProductPages::TutorialsPage());
    EXPECT_EQ(desktop.Requests()[1].url.toString(), ProductPages::ReferFriendPage());
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsFormLoaded("frmLogin"));
}

TEST_F(LoginTest, TabReachesEveryEntryAndEnterOpensTheOneReached)
{
    const QString recent = portfolio("Recent.zvd");
    Settings().SaveSetting("MRUFiles", "1", recent);
    // Puts a plain widget under the name that "Create New..." opens, so the test needs nothing of
    // the real window but its name.
    Forms::registerForm("frmNewDB", [] {
        auto *w = new QWidget;
        Forms::Enter(w, QStringLiteral("frmNewDB"));
        return w;
    });
    frmLogin *w = open();
    main->activateWindow();
    // QApplication::focusWidget is null while no window of the program is active, so the key steps
    // below need the main window active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_EQ(w->lstFiles->count(), 3);
    // From the check box on: the recent portfolio, "Create New...", "Open...", the three quick links, Close,
    // and round to the check box.
    w->chkShow->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Three files, three links, Close and the check box make eight stops.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        // Within a list the focus widget stays the same from one Tab to the next, so the current
        // row tells which entry was reached.
        if (auto *list = qobject_cast<QListWidget *>(f))
            reached << list->currentItem()->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(f))
            reached << button->text();
        else
            reached << QStringLiteral("?");
    }
    EXPECT_EQ(reached,
              (QStringList{w->lstFiles->item(0)->text(), "Create New Zorvane Portfolio...", "Open Zorvane Portfolio...",
                           w->lstHelp->item(0)->text(), "View the online Zorvane tutorials",
                           "View the Zorvane help file", "Close", "Don't show again"}));
    // Shift+Tab from the Close button comes back to the last quick link.
    w->btnClose->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->btnClose, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->lstHelp);
    // Entering the list backwards lands on its last row, so that Shift+Tab retraces the stops of
    // Tab.
    EXPECT_EQ(w->lstHelp->currentRow(), 2);

    // Enter on a quick link opens that link; on "Create New...", the new-portfolio window.
    zv::ui::DesktopRecorder desktop;
    w->chkShow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->chkShow, Qt::Key_Backtab, Qt::ShiftModifier); // round to Close
    QTest::keyClick(w->btnClose, Qt::Key_Backtab, Qt::ShiftModifier);
    // Moves up inside the list from row 2 to row 1, the tutorials link.
    QTest::keyClick(w->lstHelp, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(w->lstHelp->currentItem()->text(), "View the online Zorvane tutorials");
    QTest::keyClick(w->lstHelp, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toString(), ProductPages::TutorialsPage());
    w->chkShow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->chkShow, Qt::Key_Tab);
    // The first Tab entered the list at the recent portfolio; this one goes on to "Create New...".
    QTest::keyClick(w->lstFiles, Qt::Key_Tab);
    ASSERT_EQ(w->lstFiles->currentItem()->text(), "Create New Zorvane Portfolio...");
    QTest::keyClick(w->lstFiles, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsFormLoaded("frmNewDB"));
    // TearDown removes only frmOther, so this name is taken out here.
    Forms::unregisterForm("frmNewDB");
}

TEST_F(LoginTest, EnterOnTheFocusedCloseAndEscapeCloseIt)
{
    const struct {
        const char *what;
        Qt::Key key;
        bool onClose; // the focus on Close, else in the recent list
    } cases[] = {
        {"Enter on Close", Qt::Key_Return, true},
        {"Escape on Close", Qt::Key_Escape, true},
        {"Escape in the list", Qt::Key_Escape, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has closed the window, so each one starts with a new one.
        frmLogin *w = open();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        // The two controls have different types; the cast gives both branches the common type
        // QWidget.
        QWidget *focus = c.onClose ? static_cast<QWidget *>(w->btnClose) : w->lstFiles;
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, c.key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(IsFormLoaded("frmLogin"));
    }
}

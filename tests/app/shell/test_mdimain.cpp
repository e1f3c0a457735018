/*
 * Drives the main window as a user would and checks what shows in its menus, dialogs, status bar,
 * settings and database. The main-window tests start the program on a freshly made portfolio,
 * queue the answers to coming dialogs in the order they will be asked, trigger a menu or close,
 * and then read back messages, exit codes and stored settings. An answer therefore has to be
 * queued before the call that asks for it, and pending events drained before checking anything
 * that happens late. The splash picture and the recent-file list are also tested alone, without
 * the running program.
 */
#include "ShellFixture.h"

#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "shell/Register.h"
#include "shell/clsMRU.h"
#include "shell/frmMenuFace.h"
#include "shell/frmSplash.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using zv::ui::Reply;
namespace result = zv::ui::result;

namespace {

// A document window of the test's own, registered under a design name.
QWidget *OpenDocument(mdiMain *main, const QString &name)
{
    // Once added, the widget belongs to the sub-window the MDI area wraps around it. That is why
    // tests reach the frame through parentWidget() and may leave the document undeleted.
    auto *w = new QWidget();
    Forms::Enter(w, name);
    main->Area()->addSubWindow(w)->show();
    w->show();
    return w;
}

} // namespace

class MainWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakePortfolio(Working() + "Zvdata/Zvdata.zvd");
        modMain::Startup(path);
        main = mdiMain::Instance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use main
        // without checking it again.
        ASSERT_TRUE(main);
    }

    // Reads through the program's own connection, so it works only while the portfolio is open. A
    // NULL stamp, meaning no backup date yet, comes back as an empty string.
    QString LastBackup()
    {
        zv::db::Recordset rs;
        rs.Open("SELECT LastBackup FROM tblGlobal", *PortfolioConnection);
        const zv::Variant v = rs("LastBackup");
        return v.IsNull() ? QString() : zv::CStr(v);
    }

    QString path;
    mdiMain *main = nullptr;
};

TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndStates)
{
    // The index is the position in mnuFile. Item 8 is left out because its caption changes after
    // the start and is checked in two stages below. isVisible() on an action is its own flag, so
    // no menu has to be open.
    const struct {
        int index;
        const char *caption;
        bool visible;
    } file[] = {{0, "New", true},
                {1, "Open", true},
                {6, "Recently opened portfolios", true},
                {9, "Print setup", true},
                {11, "Setup Wizard", true},
                {13, "Delete Portfolio", false},
                {15, "Backup Portfolio...", true},
                {17, "Restore Portfolio...", true},
                {19, "E&xit", true}};
    for (const auto &f : file) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(main->mnuFile[f.index]->text(), f.caption);
        EXPECT_EQ(main->mnuFile[f.index]->isVisible(), f.visible);
    }
    // The printer is named once the window is up.
    EXPECT_EQ(main->mnuFile[8]->text(), "Print");
    // Before the pending events run, the caption is the bare "Print". Afterwards only the
    // beginning is compared, since the printer's name depends on the machine.
    Drain();
    EXPECT_TRUE(main->mnuFile[8]->text().startsWith("Print ("));
    EXPECT_FALSE(main->mnuFile[8]->isEnabled());
    EXPECT_EQ(main->mnuFile[19]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A doubled ampersand shows as one "&", while a single one marks the shortcut letter, as in
    // "E&xit".
    EXPECT_EQ(main->mnuTradeItem[14]->text(), "Preferences && Setup");
    EXPECT_FALSE(main->mnuTradeItem[2]->isVisible());
    EXPECT_EQ(main->mnuWindowItem[4]->text(), "Close all windows");
    EXPECT_FALSE(main->mnuWindowItem[3]->isVisible());
    EXPECT_EQ(main->mnuAbout->text(), "&About Zorvane...");
    EXPECT_FALSE(main->mnuSuggest->isVisible());
    EXPECT_EQ(main->mnuGridMain->title(), "Grid");
    EXPECT_EQ(main->mnuPrint->actions().size(), 5);
    // The recent-file items count from 1, and the full path is kept in the action's data, apart
    // from the text shown.
    EXPECT_EQ(main->mnuMRUFiles[1]->data().toString(), path);
}

TEST_F(MainWindowTest, WindowListNamesTheOpenWindowsChecksTheActiveOneAndBringsTheChosenOneToTheFront)
{
    main->show();
    QWidget *trades = OpenDocument(main, "frmViewTrade");
    trades->setWindowTitle("Trade view");
    QWidget *notes = OpenDocument(main, "frmNotes");
    notes->setWindowTitle("Notes & Journal");
    QWidget *watch = OpenDocument(main, "frmWatchList");
    watch->setWindowTitle("Watch List");
    // Sets the active window explicitly, so that the check mark is expected on the third entry.
    main->Area()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(watch->parentWidget()));

    // The list is refilled on aboutToShow, so emitting the signal stands in for opening the menu.
    // Each entry is returned with its check state in front of its text.
    auto shown = [&] {
        emit main->mnuWindowList->aboutToShow();
        QStringList items;
        for (QAction *a : main->mnuWindowList->actions())
            items << (a->isChecked() ? "[x] " : "[ ] ") + a->text();
        return items;
    };
    EXPECT_EQ(main->mnuWindowItem[5]->text(), "Window list");
    EXPECT_EQ(main->mnuWindowItem[5]->menu(), main->mnuWindowList);
    // Entries follow the order of opening, and the digit after "&" is the shortcut key. The
    // ampersand in "Notes & Journal" has to be doubled, or it would be taken for a shortcut mark.
    EXPECT_EQ(shown(), (QStringList{"[ ] &1 Trade view", "[ ] &2 Notes && Journal", "[x] &3 Watch List"}));

    // The first window, minimised meanwhile, comes back to the front.
    trades->parentWidget()->showMinimized();
    // Called only to refill the list, so that actions()[0] below is the entry for the minimised
    // trade window.
    shown();
    main->mnuWindowList->actions()[0]->trigger();
    EXPECT_EQ(main->Area()->activeSubWindow()->widget(), trades);
    EXPECT_FALSE(trades->parentWidget()->isMinimized());
    EXPECT_EQ(shown(), (QStringList{"[x] &1 Trade view", "[ ] &2 Notes && Journal", "[ ] &3 Watch List"}));

    // A window closed after the list was filled is passed over.
    delete notes;
    // The list has not been refilled since the deletion, so its second action still stands for the
    // deleted window. Triggering it has to leave the trade view active. The next fill closes the
    // gap, and Watch List moves from &3 to &2.
    main->mnuWindowList->actions()[1]->trigger();
    EXPECT_EQ(main->Area()->activeSubWindow()->widget(), trades);
    EXPECT_EQ(shown(), (QStringList{"[x] &1 Trade view", "[ ] &2 Watch List"}));
}

TEST_F(MainWindowTest, PrintSetupWithoutReportSaysSoAndOpensNoDialog)
{
    ui.Reply(result::OK);
    main->mnuFile_Click(9);
    EXPECT_EQ(Messages(), QStringList{"Please select a report for viewing before setting up the printer preferences."});
}

TEST_F(MainWindowTest, StatusBarOpensThePortfolioFolderThroughTheDesktopOnly)
{
    // Panels 3 and 5 come first, while the request list is still empty, to show that clicking them
    // opens nothing.
    main->stBar_PanelClick(3);
    main->stBar_PanelClick(5);
    EXPECT_TRUE(desktop->Requests().isEmpty());
    main->stBar_PanelClick(1);
    ASSERT_EQ(desktop->Requests().size(), 1);
    EXPECT_EQ(desktop->Requests()[0].kind, zv::ui::DesktopRequest::Kind::Folder);
    // The portfolio is Zvdata/Zvdata.zvd, so the folder asked for is its directory, with the
    // closing slash.
    EXPECT_EQ(desktop->Requests()[0].url.toLocalFile(), Working() + "Zvdata/");
}

TEST_F(MainWindowTest, AStatusLongerThanTheLastPanelIsReadWholeOnItsTip)
{
    const QString end =
        "Update Complete (3 of 4 trades not priced: 2 without a web quote: No quote: Connection refused "
        "(Connection refused); 1 without \"Update Via\")";
    main->show();
    main->SetPanelText(6, end);
    QLabel *panel = main->Panel(6);
    // text() returns the whole string the label holds, whatever part of it fits on the panel, so
    // the tip is checked separately.
    EXPECT_EQ(panel->text(), end);
    EXPECT_EQ(panel->toolTip(), end);
}

TEST_F(MainWindowTest, FileOpenCancelClosesChildrenOnlyAndChoosingOpensTheOther)
{
    QWidget *doc = OpenDocument(main, "frmViewTrade");
    QPointer<QWidget> guard(doc);
    ui.Push(Reply::Cancel());
    main->mnuFile_Click(1);
    Drain();
    // The pointer turns null only when the document is really destroyed, so this shows that the
    // children are closed even though the dialog was cancelled.
    EXPECT_FALSE(guard);
    EXPECT_EQ(PortfolioPath, path);
    EXPECT_EQ(ui.Requests().back().filter, "Zorvane Portfolio Files|*.zvd");

    const QString other = MakePortfolio(File("other.zvd"));
    ui.Push(Reply::File(other));
    main->mnuFile_Click(1);
    EXPECT_EQ(PortfolioPath, other);
    // The newly opened file takes slot 1 and pushes the earlier one to slot 2. The stored list
    // already agrees, without waiting for the exit.
    EXPECT_EQ(main->mnuMRUFiles[1]->data().toString(), other);
    EXPECT_EQ(main->mnuMRUFiles[2]->data().toString(), path);
    EXPECT_EQ(Setting("MRUFiles", "1"), other);
}

TEST_F(MainWindowTest, FileOpenOfAForeignDatabaseSaysSoAndKeepsTheOpenPortfolio)
{
    const QString foreign = MakeForeignDatabase(File("other program.db"));
    // Two answers in the order they are used: the file dialog gets the foreign file, then the
    // message box gets OK.
    ui.Push(Reply::File(foreign)).Reply(result::OK);
    main->mnuFile_Click(1);
    Drain();
    EXPECT_EQ(Messages(), QStringList{"The file " + foreign + " is not a Zorvane portfolio and can not be opened."});
    EXPECT_EQ(PortfolioPath, path);
    // The refusal must leave the earlier portfolio usable: its connection open, its path on the
    // panel, its place at the top of the recent files, and the program running.
    EXPECT_TRUE(PortfolioConnection && PortfolioConnection->IsOpen());
    EXPECT_EQ(main->PanelTag(1), path);
    EXPECT_EQ(Setting("MRUFiles", "1"), path);
    EXPECT_TRUE(exits->Codes().isEmpty());
}

TEST_F(MainWindowTest, FileMenuSeparatorsAreLinesWithoutText)
{
    QMenu *file = main->findChild<QMenu *>("mnuFileMain");
    ASSERT_TRUE(file);
    // Counted so that the test can't pass on a menu in which no separator was found.
    int separators = 0;
    for (QAction *a : file->actions())
        if (a->isSeparator()) {
            ++separators;
            EXPECT_TRUE(a->text().isEmpty()) << a->objectName().toStdString();
        }
    EXPECT_GT(separators, 0);
}

TEST_F(MainWindowTest, MissingRecentFileIsReportedAndDropped)
{
    const QString other = MakePortfolio(File("other.zvd"));
    ui.Push(Reply::File(other));
    main->mnuFile_Click(1);
    // The steps below rely on the first portfolio being in slot 2, so the test stops here if it is
    // not.
    ASSERT_EQ(main->mnuMRUFiles[2]->data().toString(), path);
    QFile::remove(path);
    ui.Clear();
    ui.Reply(result::OK);
    main->mnuMRUFiles_Click(2);
    EXPECT_EQ(Messages(), QStringList{"The file you are trying to open could not be found.\r\n"
                                      "The file may have been moved form this location."});
    EXPECT_EQ(PortfolioPath, other);
    EXPECT_FALSE(main->mnuMRUFiles[2]->isVisible());
    EXPECT_EQ(Setting("MRUFiles", "2"), "<none>");
}

TEST_F(MainWindowTest, ExitWithNoKeepsEverythingAndYesRecordsTheLayout)
{
    // An entry left from an earlier layout. It has to survive the refused exit and be gone after
    // the accepted one, which shows that the layout is replaced and not added to.
    SetSetting("Layout", "frmOld", "frmOld");
    QPointer<QWidget> view = OpenDocument(main, "frmViewTrade");
    OpenDocument(main, "frmNotes");
    QWidget *hidden = OpenDocument(main, "frmCharts");
    // Hides the frame that surrounds the document, so the window is still open but not visible
    // when the layout is recorded.
    modWindows::PlacementFrame(hidden)->hide();

    ui.Reply(result::No);
    main->close();
    Drain();
    EXPECT_TRUE(view);
    EXPECT_EQ(Setting("Layout", "frmOld"), "frmOld");
    EXPECT_TRUE(exits->Codes().isEmpty());
    EXPECT_EQ(LastBackup(), "");

    ui.Reply(result::Yes);
    main->close();
    Drain();
    EXPECT_EQ(Setting("Layout", "frmViewTrade"), "frmViewTrade");
    // Being open is not enough to be recorded: frmNotes is left out although it is visible, and
    // frmCharts is left out while hidden.
    EXPECT_EQ(Setting("Layout", "frmNotes"), "<none>");
    EXPECT_EQ(Setting("Layout", "frmCharts"), "<none>");
    EXPECT_EQ(Setting("Layout", "frmOld"), "<none>");
    EXPECT_EQ(exits->Codes(), QList<int>{0});
    EXPECT_EQ(Messages().size(), 2); // the two exit questions, no backup offer on a first stamp
    // The exit has run by now, so the file is read through a connection of the test's own instead
    // of the program's.
    zv::db::Connection c;
    c.Open(path);
    zv::db::Recordset rs;
    rs.Open("SELECT LastBackup FROM tblGlobal", c);
    // A portfolio without a backup date gets today's on exit, so the waiting period starts from
    // here.
    EXPECT_EQ(zv::CDate(rs("LastBackup")).Serial(), zv::Clock::Today().Serial());
}

// Built on the plain shell fixture because each case needs a portfolio with its own backup date
// before the program starts.
TEST_F(ShellTest, BackupIsOfferedOnlyAfterMoreThanBackupDays)
{
    struct Case {
        int daysAgo;
        const char *backupDays;
        bool offered;
        const char *words;
    };
    // The limit itself does not count: 6 days against 5 brings the offer, 5 against 5 does not.
    // The message spells 5 and 10 as words but gives 30 in digits.
    const Case cases[] = {{6, "5", true, "five"}, {5, "5", false, ""}, {11, "10", true, "ten"}, {40, "30", true, "30"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.daysAgo);
        Global g;
        g.lastBackupDaysAgo = c.daysAgo;
        const QString path = MakePortfolio(Working() + QString("c%1/c.zvd").arg(c.daysAgo), g);
        SetSetting("Settings", "BackupDays", c.backupDays);
        modMain::Startup(path);
        ASSERT_TRUE(mdiMain::Instance());
        // Yes answers the exit question. Where a backup is offered, No declines it, so the
        // messages are the exit question first and the offer second.
        ui.Reply(result::Yes);
        if (c.offered)
            ui.Reply(result::No);
        mdiMain::Instance()->close();
        const QStringList messages = Messages();
        ASSERT_EQ(messages.size(), c.offered ? 2 : 1);
        if (c.offered) {
            EXPECT_EQ(messages[1], QString("It has been more than %1 days since your last backup.\r\n"
                                           "Would you like to backup your portfolio now?")
                                       .arg(c.words));
        }
        EXPECT_EQ(exits->Codes(), QList<int>{0});
        // Restarts the fixture by hand so that no case inherits the window, settings or messages
        // of the one before. The loop ends on SetUp because the framework still runs its own
        // TearDown after the test.
        TearDown();
        ui.Clear();
        SetUp();
    }
}

TEST_F(MainWindowTest, ExitKeepsWhereEveryOpenWindowWas)
{
    // A document window and the main window, both moved before the exit.
    shell::Register();
    QWidget *menu = Forms::LoadForm(frmMenuFace::Name);
    ASSERT_TRUE(menu);
    modWindows::ShowWindow(menu);
    // Reads the registry directly, under a key for each window. A missing value gives an empty
    // string, which matches none of the expected numbers.
    const auto stored = [](const char *window, const char *name) {
        return zv::reg::GetString(zv::reg::Hive::CurrentUser,
                                  QStringLiteral("Software\\Zorvane Software\\Zorvane\\Window Startup\\") +
                                      QLatin1String(window),
                                  QLatin1String(name))
            .value_or(QString());
    };
    // The position is taken from the surrounding frame, not from the form inside it, whose own
    // coordinates are relative to that frame.
    QWidget *frame = modWindows::PlacementFrame(menu);
    frame->move(frame->x() + 30, frame->y() + 20);
    main->resize(main->width() + 40, main->height());
    // Worked out before the unload, while the windows are still there. A frame 40 pixels from the
    // left is stored as 40 * 15 = 600.
    const int menuLeft = frame->x() * 15;
    const int menuTop = frame->y() * 15;
    const int mainWidth = main->width() * 15;

    // Calls the unload handler directly, past close() and its exit question, so no answer is
    // queued.
    main->MDIForm_Unload(0);

    // 15 twips a pixel.
    EXPECT_EQ(stored("frmMenu", "Left"), QString::number(menuLeft));
    EXPECT_EQ(stored("frmMenu", "Top"), QString::number(menuTop));
    EXPECT_EQ(stored("mdiMain", "Width"), QString::number(mainWidth));
}

TEST_F(MainWindowTest, AboutBoxShowsVersionsAndStaysUp)
{
    auto *about = new frmSplash(main);
    about->About();
    EXPECT_EQ(about->windowTitle(), "About Zorvane");
    // With the timer stopped, nothing closes the box by itself.
    EXPECT_FALSE(about->ctlTimer.isActive());
    EXPECT_EQ(about->height(), frmSplash::AboutHeightTwips / 15);
    EXPECT_EQ(about->findChild<QLabel *>("lblDatbaseVersion")->text(), "Portfolio Version 47");
    // One version, the build's: the 4.1 line that portfolios of version 47 belong to.
    EXPECT_EQ(about->findChild<QLabel *>("lblZorvaneVersion")->text(), "Zorvane build " + App::Version());
    EXPECT_TRUE(App::Version().startsWith("4.1.")) << App::Version().toStdString();
    // Without "splash.jpg" the top half still shows the program: a drawn picture fills it.
    const QLabel *logo = about->findChild<QLabel *>("imgLogo");
    ASSERT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(logo->pixmap().size(), logo->size());
    const QString notice = about->findChild<QPlainTextEdit *>("txtCopyRight")->toPlainText();
    EXPECT_TRUE(notice.contains("Qt")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("SQLite"));
    // The notice and the button below the splash's height show in the About box, and the button closes it.
    about->show();
    EXPECT_TRUE(about->findChild<QPlainTextEdit *>("txtCopyRight")->isVisible());
    auto *close = about->findChild<QPushButton *>("cmdClose");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    const QPointer<frmSplash> shown(about);
    close->click();
    // A deferred deletion waits for the event loop, which does not run here. Sending those events
    // by hand destroys the box, and only then does the guarded pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(frmSplash::Current(), nullptr);
}

// The start draws the splash's picture on a thread of its own: it must come out as the one drawn in place
// (the fonts, the icon and the gradient on another thread).
TEST(Splash, TheLogoDrawnBesideIsTheOneDrawnInPlace)
{
    // Started before the first splash exists, so that its LoadLogo can use the picture from the
    // thread while the second splash draws its own.
    frmSplash::StartLogo();
    auto *beside = new frmSplash();
    beside->LoadLogo();
    auto *inPlace = new frmSplash();
    inPlace->LoadLogo();
    const QImage a = beside->findChild<QLabel *>("imgLogo")->pixmap().toImage();
    const QImage b = inPlace->findChild<QLabel *>("imgLogo")->pixmap().toImage();
    // Two null images would compare equal, so the comparison below means something only once this
    // one is known to exist.
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), beside->findChild<QLabel *>("imgLogo")->size());
    EXPECT_TRUE(a == b);
    delete beside;
    delete inPlace;
    frmSplash::AwaitLogo();
}

TEST(RecentFiles, KeepsFiveDistinctPathsMostRecentFirst)
{
    zvtest::TempDir dir;
    // There is no fixture here, so the test points the registry at a temporary folder and sets the
    // global settings object itself. Both are put back at the end.
    zv::reg::SetRoot(dir.file("registry"));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    QStringList paths;
    for (int i = 1; i <= 6; ++i) {
        paths << dir.file(QString("p%1.zvd").arg(i));
        // The files have to exist on disk, because LoadList drops paths that are gone.
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    clsMRU mru;
    for (const QString &p : paths)
        mru.AddFile(p);
    EXPECT_EQ(mru.count(), 5);
    // Six files go into five places: p6, added last, is item 1, p2 is item 5 and p1 has dropped
    // out. Items count from 1 while paths counts from 0, and an item past the end is an empty
    // string.
    EXPECT_EQ(mru.ITem(1), paths[5]);
    EXPECT_EQ(mru.ITem(5), paths[1]);
    EXPECT_EQ(mru.ITem(6), "");
    // This is p4 in capitals. It moves to the front in the spelling just given, and the list stays
    // at five.
    mru.AddFile(paths[3].toUpper());
    EXPECT_EQ(mru.ITem(1), paths[3].toUpper());
    EXPECT_EQ(mru.count(), 5);
    mru.SaveList();

    // Saving two files over the five stored before must also remove the surplus entries, or old
    // paths would return at the next load.
    clsMRU shorter;
    shorter.AddFile(paths[0]);
    shorter.AddFile(paths[1]);
    shorter.SaveList();
    EXPECT_EQ(Settings().GetAllSettings("MRUFiles").size(), 2);

    // The same file under two names, and one that is gone.
    Settings().SaveSetting("MRUFiles", "3", paths[1]);
    Settings().SaveSetting("MRUFiles", "4", dir.file("gone.zvd"));
    // Of the four stored entries, p2 and p1 remain: the third repeats p2 and the fourth has no
    // file.
    clsMRU loaded;
    loaded.LoadList();
    EXPECT_EQ(loaded.count(), 2);
    // Loading also empties the stored list, so it lasts to the next start only if SaveList is
    // called again. The load below therefore finds nothing and gives a count of 0.
    EXPECT_TRUE(Settings().GetAllSettings("MRUFiles").isEmpty());
    EXPECT_EQ(loaded.ITem(1), paths[1]);

    clsMRU empty;
    empty.LoadList();
    EXPECT_EQ(empty.count(), 0);
    AppRegistry.reset();
    zv::reg::SetRoot(QString());
}

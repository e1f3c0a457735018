/*
 * Drives the help object the way a window of the program does: properties such as the file, topic,
 * keyword or popup text are set first, then an HHDisplay call acts on them, and the test looks at
 * the window or popup that results and at the messages shown. Properties keep their values between
 * calls, so later steps in a test build on earlier ones. Widgets are found by object name, because
 * the interface hands out only a plain QWidget. Contents, index and search are filled in the
 * background, so tests wait for them before reading.
 */
#include "HelpFixture.h"

#include "runtime/Error.h"

#include <QApplication>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

// Gives null for a missing window as well as for a window without a page, so callers that use the
// result directly check HelpWindow first.
QTextBrowser *Page(QWidget *window)
{
    return window ? window->findChild<QTextBrowser *>("helpPage") : nullptr;
}

// Needs a window that is not null. The engine is a descendant of the window, so the pointer is
// good only while that window exists.
QHelpEngine *EngineOf(QWidget *window)
{
    return window->findChild<QHelpEngine *>();
}

class HelpWindowTest : public HelpFixture {
protected:
    // Sets the file again on each call, so it also shows that naming the same file repeatedly
    // keeps the open window.
    void ShowTopic(int topic)
    {
        help->SetCHMFile(BuiltHelp());
        help->SetHHWindow("Main");
        help->SetHHTopicID(topic);
        help->HHDisplayTopicID();
    }
};

// Every topic number a window of the program asks for, with the caption of its page.
struct Topic {
    int number;
    // Compared exactly with the document title, and it must also occur in the page's text;
    // renaming a help page means changing it here too.
    const char *title;
};
const Topic kTopics[] = {
    {1, "Reports and the Report Viewer"},
    {4, "Enter Trade"},
    {7, "Watch List"},
    {8, "Notes Search"},
    {10, "Position Size Calculator"},
    {11, "Covered Call Calculator"},
    {12, "Option Pricing"},
    {23, "User Preferences: Personal Details"},
    {24, "User Preferences: Program Settings"},
    {25, "User Preferences: Default Settings"},
    {26, "User Preferences: Money Management"},
    {27, "Accounts"},
    {28, "Finance Providers"},
    {29, "User Preferences: DDE (Price Updates)"},
    {30, "Brokers"},
    {31, "User Preferences: Instruments"},
    {32, "User Preferences: Notifications"},
    {33, "Security Codes"},
    {34, "Trading Rules"},
    {35, "Alarms"},
    {36, "Security Code List"},
    {37, "Code Change"},
    {38, "Portfolio Backup"},
    {46, "Banking and Account Entry"},
    {47, "Performance Charts"},
    {48, "Web Browser"},
    {51, "Finance Costs"},
    {53, "Close Trade"},
    {54, "Exercise or Expire Option"},
    {55, "Split / Consolidation"},
    {56, "Dividends"},
    {58, "View Trades: All"},
    {59, "View Trades: Strategies"},
    {60, "View Trades: Open Positions"},
    {61, "View Trades: Income"},
    {62, "View Trades: Reconcile Trades"},
    {63, "View Trades: Layout"},
    {65, "View Trades: Results"},
    {66, "New Portfolio"},
    {68, "Trade Notes"},
    {69, "Check For Updates"},
    {70, "Screen Shots"},
    {73, "Finance Update"},
};

TEST_F(HelpWindowTest, EveryTopicNumberOpensItsPageInTheOneHelpWindow)
{
    QWidget *first = nullptr;
    for (const Topic &t : kTopics) {
        ShowTopic(t.number);
        QWidget *w = help->HelpWindow();
        ASSERT_NE(w, nullptr) << t.number;
        // The first window is remembered, and each later topic must give the same pointer, not
        // just a window that looks alike.
        if (!first)
            first = w;
        EXPECT_EQ(w, first) << "one window for every topic";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Page(w)->documentTitle(), t.title) << t.number;
        EXPECT_TRUE(Page(w)->toPlainText().contains(t.title)) << t.number;
    }
    // A topic that could not be shown might report by message box, so none may have come up during
    // the whole loop.
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(HelpWindowTest, TheWindowsHelpFileNameAndAnUnknownTopic)
{
    // The program names the help file as "Zorvane.chm" beside it: the collection of that name is meant.
    help->SetCHMFile(ZV_BIN_DIR "/Zorvane.chm");
    // A window name of blanks must not keep the page from opening.
    help->SetHHWindow("  ");
    help->SetHHTopicID(35);
    help->HHDisplayTopicID();
    ASSERT_NE(help->HelpWindow(), nullptr);
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Alarms");

    // An unknown number is reported on the page itself: the window stays and no message box
    // appears.
    help->SetHHTopicID(9999);
    help->HHDisplayTopicID();
    EXPECT_TRUE(Page(help->HelpWindow())->toPlainText().contains("Help topic 9999 is not in this help file."));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(HelpWindowTest, ABareNameIsFoundInTheLibraryFolderAndKeptAsAFullPath)
{
    help->SetCHMFile("Zorvane.chm");
    help->SetHHTopicID(4);
    help->HHDisplayTopicID();
    // The stored name gains the folder but keeps its .chm ending, although the page is read from
    // the collection.
    EXPECT_EQ(help->CHMFile(), ZV_BIN_DIR "/Zorvane.chm");
    ASSERT_NE(help->HelpWindow(), nullptr);
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Enter Trade");
}

TEST_F(HelpWindowTest, MissingOrInvalidHelpFileGivesItsMessageAndNoWindow)
{
    struct Case {
        QString file;
        QString message;
    };
    // The expected texts show which name is reported: a missing .chm is named by its .qhc
    // counterpart, while a file that exists but can't be used is named as given.
    const Case cases[] = {
        {"", " is not a valid HTML Help file."},
        {"/no/such/folder/Zorvane.chm",
         "The file /no/such/folder/Zorvane.qhc does not exist.\nPlease make sure that the help files are installed."},
        {ZV_BIN_DIR "/ZorvaneAddon.so", ZV_BIN_DIR "/ZorvaneAddon.so is not a valid HTML Help file."},
        {store.file("broken.qhc"), store.file("broken.qhc") + " is not a valid HTML Help file."},
    };
    {
        // The table above only holds this path; the file has to exist before the loop reaches it,
        // or the message would be the one for a missing file.
        QFile broken(store.file("broken.qhc"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a help collection");
    }
    for (const Case &c : cases) {
        // Clearing first makes the count of one below apply to this case alone.
        ui.Clear();
        ui.Reply(zv::ui::result::OK);
        help->SetCHMFile(c.file);
        help->SetHHTopicID(35);
        help->HHDisplayTopicID();
        ASSERT_EQ(ui.Messages().size(), 1u) << c.file.toStdString();
        const auto box = ui.Last();
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.icon, zv::ui::icon::Error);
        EXPECT_EQ(box.caption, "Zorvane Help");
        EXPECT_EQ(box.buttons, zv::ui::buttons::OK);
        // A failed display must not leave an empty window behind.
        EXPECT_EQ(help->HelpWindow(), nullptr) << c.file.toStdString();
    }
}

TEST_F(HelpWindowTest, ContentsIndexAndSearchAreFilledFromTheBuiltHelpFile)
{
    help->SetCHMFile(BuiltHelp());
    help->HHDisplayContents();
    QWidget *w = help->HelpWindow();
    ASSERT_NE(w, nullptr);
    auto *tabs = w->findChild<QTabWidget *>("helpTabs");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Contents");
    EXPECT_EQ(Page(w)->documentTitle(), "Zorvane Help");
    QHelpEngine *engine = EngineOf(w);
    QHelpContentModel *contents = engine->contentModel();
    // The model is filled in the background. The row count is tested as well, since a model that
    // has not started yet also says it is not creating anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contents->isCreatingContents() && contents->rowCount() > 0; }, 10000));
    const QModelIndex root = contents->index(0, 0);
    EXPECT_EQ(contents->data(root, Qt::DisplayRole).toString(), "Zorvane Help");
    EXPECT_EQ(contents->rowCount(root), 8); // the eight groups of windows
    EXPECT_EQ(contents->data(contents->index(0, 0, root), Qt::DisplayRole).toString(), "Trading");

    help->HHDisplayIndex();
    // The tab widget found earlier is used again, so this also relies on the display calls
    // switching tabs within the same window.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Index");
    QHelpIndexModel *index = engine->indexModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !index->isCreatingIndex() && index->rowCount() > 0; }, 10000));
    const QStringList keywords = index->stringList();
    // A keyword that merely begins with the word is enough, whatever its case, so "dividend" is
    // also satisfied by a longer entry.
    for (const char *k : {"Alarms", "brokerage", "dividend", "Enter Trade"})
        EXPECT_TRUE(keywords.contains(k, Qt::CaseInsensitive) ||
                    std::any_of(keywords.begin(), keywords.end(),
                                [k](const QString &s) { return s.startsWith(k, Qt::CaseInsensitive); }))
            << k;

    QHelpSearchEngine *search = engine->searchEngine();
    // The spy is connected before the search tab opens, so that a signal sent after that call
    // can't be missed.
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    help->HHDisplaySearch();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Search");
    ASSERT_TRUE(indexed.wait(30000));
    QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
    search->search("franking");
    ASSERT_TRUE(searched.wait(10000));
    // The signal's first argument is the number of hits.
    ASSERT_GE(searched.constFirst().constFirst().toInt(), 1);
    const auto hits = search->searchResults(0, 10);
    ASSERT_FALSE(hits.isEmpty());
    // The order matters here: the dividends page has to be the first hit, not just one of them.
    EXPECT_TRUE(hits.constFirst().url().path().endsWith("pages/dividends.html"));
    // The index lives in the per-user copy, never in the program folder.
    EXPECT_FALSE(QFileInfo::exists(ZV_BIN_DIR "/.Zorvane"));
}

// One index entry per keyword whatever its case; the lower-case spelling still finds the page.
TEST_F(HelpWindowTest, TheIndexListsEachKeywordOnce)
{
    help->SetCHMFile(BuiltHelp());
    help->HHDisplayIndex();
    QHelpIndexModel *index = EngineOf(help->HelpWindow())->indexModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !index->isCreatingIndex() && index->rowCount() > 0; }, 10000));
    // Maps the case-folded keyword to the spelling met first, so a failure can name both
    // spellings.
    QHash<QString, QString> seen;
    for (const QString &k : index->stringList()) {
        const QString folded = k.toCaseFolded();
        // Tested before the insert; afterwards every keyword would find itself.
        EXPECT_FALSE(seen.contains(folded)) << k.toStdString() << " beside " << seen.value(folded).toStdString();
        seen.insert(folded, k);
    }
    for (const char *k : {"accounts", "Alarms", "brokers"}) {
        help->SetHHKeyword(k);
        help->HHDisplayKeyword();
        // Both sides are lowered because "accounts" has to lead to the page titled "Accounts".
        EXPECT_EQ(Page(help->HelpWindow())->documentTitle().toLower(), QString(k).toLower()) << k;
    }
}

TEST_F(HelpWindowTest, KeywordLookupShowsItsPageOrTheFailureTextAndDefaultPage)
{
    help->SetCHMFile(BuiltHelp());
    // A semicolon separates alternatives: the first one finds nothing, and the second still leads
    // to the page without a message.
    help->SetHHKeyword("no such words;Dividend");
    help->HHDisplayKeyword();
    ASSERT_NE(help->HelpWindow(), nullptr);
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Dividends");
    EXPECT_TRUE(ui.Messages().empty());

    // Nothing found and nothing to fall back on: the keyword lookup leaves the start page on show.
    help->SetHHKeyword("zzz");
    help->HHDisplayKeyword();
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Zorvane Help");
    EXPECT_TRUE(ui.Messages().empty());

    // With a message text and a default page set, a failed lookup does both: it shows the box and
    // then leaves the default page open. The keyword lookup above had neither, so it stayed
    // silent.
    ui.Reply(zv::ui::result::OK);
    help->SetHHALink("zzz");
    help->SetHHMsgText("Nothing about that.");
    help->SetHHMsgTitle("Lookup");
    help->SetHHDefaultURL("pages/alarms.html");
    help->HHDisplayALink();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Last().text, "Nothing about that.");
    EXPECT_EQ(ui.Last().caption, "Lookup");
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Alarms");
}

TEST_F(HelpWindowTest, TopicByUrlAndCloseAll)
{
    help->SetCHMFile(BuiltHelp());
    // The leading slash is accepted, while the default page in the test above is given without
    // one.
    help->SetHHTopicURL("/pages/watch_list.html");
    help->HHDisplayTopicURL();
    ASSERT_NE(help->HelpWindow(), nullptr);
    EXPECT_EQ(Page(help->HelpWindow())->documentTitle(), "Watch List");
    help->HHClose();
    // The window must be gone as soon as HHClose returns, as no events are processed in between.
    EXPECT_EQ(help->HelpWindow(), nullptr);
    help->HHClose(); // nothing open: nothing happens
}

TEST_F(HelpWindowTest, ShowOnTopMakesTheCallerTheOwner)
{
    QWidget caller;
    caller.show();
    help->SetCHMFile(BuiltHelp());
    help->SetHHShowOnTop(true);
    help->HHDisplayContents(&caller);
    ASSERT_NE(help->HelpWindow(), nullptr);
    EXPECT_EQ(help->HelpWindow()->parentWidget(), &caller);
    // A parent alone would embed the widget in the caller; it must remain a window of its own.
    EXPECT_TRUE(help->HelpWindow()->isWindow());
    help->SetHHShowOnTop(false);
    help->HHDisplayContents(&caller);
    // The open window has to lose its owner when the setting is turned off. An owned window would
    // also be destroyed with the local caller, before TearDown runs.
    EXPECT_EQ(help->HelpWindow()->parentWidget(), nullptr);
}

QLabel *OpenPopup()
{
    // A closed popup may still be in the list, so only visible ones count. The cast relies on this
    // object name being given to labels only.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpPopup" && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}

void ClosePopups()
{
    // The list is a copy, so closing widgets does not disturb the loop. Pointers from OpenPopup
    // should not be used after this.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpPopup")
            w->close();
    QApplication::processEvents();
}

TEST_F(HelpWindowTest, PopupsShowTheirTextAndResetTheLookAfterward)
{
    help->SetCHMFile(BuiltHelp());
    help->SetHHPopupType(HH_TEXT_POPUP);
    // Without text, no popup may open at all.
    help->SetHHPopupText("");
    help->HHDisplayPopup(nullptr);
    EXPECT_EQ(OpenPopup(), nullptr);

    help->SetHHPopupText("Quantity of shares");
    help->SetHHPopupTextFont("DejaVu Serif");
    help->SetHHPopupTextSize("14");
    help->SetHHPopupTextBold(true);
    // The lowest byte is red: 0x00FFFF is red 255, green 255, blue 0. Read the other way round it
    // would be cyan.
    help->SetHHPopupBackColor(0x00FFFF); // yellow
    help->HHDisplayPopup(nullptr);
    QLabel *popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(), "Quantity of shares");
    EXPECT_EQ(popup->font().family(), "DejaVu Serif");
    EXPECT_EQ(popup->font().pointSize(), 14);
    EXPECT_TRUE(popup->font().bold());
    EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(255, 255, 0));
    ClosePopups();

    // No property is set again, so this popup shows that the look lasts for one display only,
    // while the text remains and still opens a popup.
    help->HHDisplayPopup(nullptr);
    popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->font().family(), "Arial");
    EXPECT_EQ(popup->font().pointSize(), 10);
    EXPECT_FALSE(popup->font().bold());
    EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(0, 0, 0));
    ClosePopups();

    // A text of the popup file inside the help file.
    help->SetHHPopupType(HH_CHM_POPUP);
    // The popup file's name comes from the help object itself, and the ID then picks one text
    // inside it.
    help->SetHHPopupFile(help->HHSetHelpFile(2));
    help->SetHHPopupID(2);
    help->HHDisplayPopup(nullptr);
    popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(), "The help icon in the title strip of a window opens the help page about that window.");
    ClosePopups();

    ui.Reply(zv::ui::result::OK);
    help->SetHHPopupFile("zorvane.htm");
    help->HHDisplayPopup(nullptr);
    // A bad popup file is reported in a message box that names it, and no popup opens.
    EXPECT_EQ(ui.Last().text, "The file specified as the text popup source, 'zorvane.htm', is not a valid popup file.");
    EXPECT_EQ(OpenPopup(), nullptr);

    help->SetHHPopupType(HH_RESOURCE_POPUP);
    try {
        help->HHDisplayPopup(nullptr);
        ADD_FAILURE() << "a resource popup needs a resource the library does not have";
    } catch (const zv::Error &e) {
        // Unlike the bad file above, this case raises an error and shows no message.
        EXPECT_EQ(e.Number(), 326);
    }
}

} // namespace

namespace {

// Set ZV_HELP_SCREENSHOT to a file name to keep the picture of the window with a topic open.
TEST_F(HelpWindowTest, TheWindowWithATopicOpenDrawsItsPage)
{
    ShowTopic(4);
    QWidget *w = help->HelpWindow();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 640);
    QHelpContentModel *contents = EngineOf(w)->contentModel();
    // The contents tree fills in the background; without the wait the picture could show it empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contents->isCreatingContents() && contents->rowCount() > 0; }, 10000));
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The grabbed image is measured in device pixels, so this holds only at a display scale of 1.
    EXPECT_EQ(shot.size(), QSize(1000, 640));
    if (const QString path = qEnvironmentVariable("ZV_HELP_SCREENSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

} // namespace

TEST_F(HelpWindowTest, OpensCentredOnTheMainWindowAndEscapeClosesItWhereItOpensAgain)
{
    QMainWindow main;
    main.setGeometry(200, 150, 900, 700);
    main.show();
    help->SetCHMFile(BuiltHelp());
    // No caller is passed, yet the window has to find the main window and centre on it.
    help->HHDisplayContents(nullptr);
    QPointer<QWidget> w = help->HelpWindow();
    ASSERT_TRUE(w);
    // Two pixels are allowed, because halving odd widths and heights rounds the centres.
    EXPECT_LE((w->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);

    // Moves the window off centre, so that reopening it in the remembered place can be told from
    // centring it again. The geometry is copied because the window is about to go.
    w->move(w->pos() + QPoint(40, 30));
    const QRect moved = w->geometry();
    w->activateWindow();
    // The key press is meant for the active window, so activation is waited for first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Escape);
    // Deferred deletes normally wait for the event loop; sending them here destroys the window
    // now, which turns the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w) << "Escape closes the help window";

    help->HHDisplayContents(nullptr);
    ASSERT_TRUE(help->HelpWindow());
    EXPECT_EQ(help->HelpWindow()->geometry(), moved);
    help->HelpWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help->HelpWindow()));
    // Ctrl+W must close the window just as Escape does, and the help object itself then reports
    // that it has none.
    QTest::keyClick(help->HelpWindow(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(help->HelpWindow(), nullptr);
}

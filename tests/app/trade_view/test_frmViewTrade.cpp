// The trade view window: its opening state, each tab's rows under the filters, the month list, the
// rules of blnClick, the second filter row, the refresh by name, export and print.
#include "PdfText.h"
#include "QStringPrinter.h"
#include "TradeViewTest.h"
#include "ZipMember.h"

#include "common/ctlTopBar.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "ui/Desktop.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace zvtest;
using zv::controls::Grid;
using zv::ui::Reply;
namespace result = zv::ui::result;

namespace {

std::vector<long> Ids(std::initializer_list<long> ids)
{
    std::vector<long> v(ids);
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST_F(TradeViewTest, OpensOnOpenPositionsWithAllTradesAndShowsTheHint)
{
    AppRegistry->SaveSetting("Messages", "ViewTrades", "0");
    ui->Reply(result::OK);
    RecordingView *view = Open();

    EXPECT_EQ(view->SelectedTabKey(), "3I");
    ASSERT_EQ(view->tabStrip->Count(), 7);
    const char *keys[] = {"1I", "2I", "3I", "7I", "4I", "5I", "6I"};
    const char *captions[] = {"All", "Strategies", "Open Positions", "Income", "Results", "Reconcile Trades", "Layout"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(view->tabStrip->TabAt(i).key, keys[i]);
        EXPECT_EQ(view->tabStrip->TabAt(i).caption, captions[i]);
    }
    ASSERT_EQ(view->cmbMonth->count(), 32);
    EXPECT_EQ(view->cmbMonth->currentIndex(), 0);
    EXPECT_EQ(view->cmbMonth->itemText(0), "All Trades");
    EXPECT_EQ(view->cmbMonth->itemText(1), "June 2024");
    EXPECT_EQ(view->cmbMonth->itemText(31), "December 2021");
    EXPECT_FALSE(view->dtStartDate->isEnabled());
    EXPECT_FALSE(view->dtEndDate->isEnabled());
    EXPECT_EQ(view->dtStartDate->Text(), "14/06/2024");
    EXPECT_EQ(view->dtEndDate->Text(), "14/06/2024");
    EXPECT_EQ(view->cmbAccount->itemText(0), "All Accounts");
    EXPECT_EQ(view->cmbSystem->itemText(0), "All Systems");
    EXPECT_EQ(IndexOfText(view->cmbAccount, "Closed"), -1); // inactive accounts and systems are not offered
    EXPECT_EQ(IndexOfText(view->cmbSystem, "Retired"), -1);
    EXPECT_FALSE(view->cmbAccount->isVisible());
    EXPECT_FALSE(view->cmbSystem->isVisible());
    EXPECT_TRUE(view->cmdUpdate->isVisible());
    EXPECT_FALSE(view->cmdAddDividend->isVisible());
    EXPECT_TRUE(view->chkGroup->isVisible());
    EXPECT_FALSE(view->blnClick());
    EXPECT_FALSE(view->blnFirstload());

    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(view->builds[0].what, "lots");
    EXPECT_EQ(view->builds[0].ids, Ids({l1, l3, l5}));
    EXPECT_EQ(view->builds[0].tag, "Trade");

    const auto messages = ui->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "You can also access an additional menu by right clicking with your mouse on a trade.");
    EXPECT_EQ(messages[0].dontShowKey, "ViewTrades");
    EXPECT_EQ(messages[0].icon, 2);
}

TEST_F(TradeViewTest, EachTabListsTheRowsOfItsFilters)
{
    RecordingView *view = Open();
    struct Case {
        const char *tab;
        int month; // 0 All Trades, 1 June 2024, 2 May 2024
        const char *account, *system; // nullptr: all
        const char *what;
        std::vector<long> ids;
    };
    const std::vector<Case> cases = {
        {"1I", 0, nullptr, nullptr, "lots", Ids({l1, l2, l3, l4, l5})},
        {"1I", 1, nullptr, nullptr, "lots", Ids({l1, l2, l5})},
        {"1I", 1, "Alpha", nullptr, "lots", Ids({l1})},
        {"1I", 0, nullptr, "Trend", "lots", Ids({l3, l4})},
        {"1I", 0, "Beta", "Trend", "lots", Ids({l4})},
        {"3I", 0, nullptr, nullptr, "lots", Ids({l1, l3, l5})},
        {"3I", 0, "Alpha", nullptr, "lots", Ids({l1, l3})},
        {"3I", 2, nullptr, "Trend", "lots", Ids({l3})},
        {"3I", 0, "Alpha", "Swing", "lots", Ids({l1})},
        // Strategies: only lots of a strategy with an account and a system, by the strategy's date.
        {"2I", 0, nullptr, nullptr, "strategies", Ids({l1, l3, l4})},
        {"2I", 1, nullptr, nullptr, "strategies", Ids({l1})},
        {"2I", 0, "Beta", nullptr, "strategies", Ids({l4})},
        {"2I", 0, "Alpha", "Trend", "strategies", Ids({l3})},
        // Reconcile by the sale's date; its account and system filters are the builder's.
        {"5I", 0, nullptr, nullptr, "reconcile", Ids({l2, l4})},
        {"5I", 2, nullptr, nullptr, "reconcile", Ids({l4})},
        {"7I", 0, nullptr, nullptr, "income", Ids({d1, d2})},
        {"7I", 1, nullptr, nullptr, "income", Ids({d1})},
    };
    for (const Case &c : cases) {
        SetComboIndex(view->cmbMonth, c.month);
        view->cmbAccount->setCurrentIndex(c.account ? IndexOfText(view->cmbAccount, c.account) : 0);
        view->cmbSystem->setCurrentIndex(c.system ? IndexOfText(view->cmbSystem, c.system) : 0);
        view->builds.clear();
        ClickTab(view, c.tab);
        ASSERT_EQ(view->builds.size(), 1u) << c.tab;
        EXPECT_EQ(view->builds.back().what, c.what) << c.tab << " " << c.month;
        EXPECT_EQ(view->builds.back().ids, c.ids)
            << c.tab << " " << c.month << " " << (c.account ? c.account : "") << " " << (c.system ? c.system : "");
        EXPECT_EQ(view->AccountFilter(), c.account ? (QString(c.account) == "Alpha" ? alpha : beta) : 0);
    }
    // No statement carries a typed value: dates and ids are bound.
    EXPECT_FALSE(SqlText.contains('#'));
    EXPECT_FALSE(SqlText.contains("2024"));
}

TEST_F(TradeViewTest, ResultsTabGetsTheRangeAndLaysOutItsSheet)
{
    RecordingView *view = Open();
    const struct {
        int month;
        QDate start, end;
        const char *title;
    } cases[] = {
        {0, QDate(1899, 1, 1), QDate(3000, 12, 31), "Account balance and fees for all months"},
        {2, QDate(2024, 5, 1), QDate(2024, 5, 31), "Account balance and fees for May"},
    };
    for (const auto &c : cases) {
        SetComboIndex(view->cmbMonth, c.month);
        view->builds.clear();
        ClickTab(view, "4I");
        ASSERT_EQ(view->builds.size(), 1u);
        EXPECT_EQ(view->builds[0].what, "month");
        EXPECT_EQ(view->builds[0].start, c.start);
        EXPECT_EQ(view->builds[0].end, c.end);
        const auto *g = view->grdOptions();
        EXPECT_EQ(g->Tag(), "Results");
        ASSERT_EQ(g->Rows(), 22);
        ASSERT_EQ(g->Cols(), 2);
        EXPECT_EQ(g->TextMatrix(0, 0), c.title);
        EXPECT_EQ(g->TextMatrix(10, 1), "Profit/loss");
        EXPECT_EQ(g->TextMatrix(20, 0), "Portfolio Heat $");
        EXPECT_TRUE(g->MergeRow(15));
        EXPECT_FALSE(view->cmdUpdate->isVisible());
        EXPECT_FALSE(view->chkGroup->isVisible());
    }
}

// A range typed into the pickers applies when the box is left or Enter is pressed, as a picked one does;
// the Results sheet names a range other than one calendar month by its two dates.
TEST_F(TradeViewTest, ATypedRangeAppliesOnEnterAndOnLeavingTheBox)
{
    RecordingView *view = Open();
    QApplication::setActiveWindow(view->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
    SetComboIndex(view->cmbMonth, 1);
    ClickTab(view, "4I");
    const auto type = [](zv::controls::DatePicker *picker, const char *text) {
        auto *edit = picker->findChild<QLineEdit *>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    const auto title = [&] { return view->grdOptions()->TextMatrix(0, 0); };

    view->builds.clear();
    type(view->dtStartDate, "1/7/2023");
    EXPECT_TRUE(view->builds.empty()); // not while typing
    QTest::keyClick(view->dtStartDate->findChild<QLineEdit *>(), Qt::Key_Return);
    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(view->builds[0].start, QDate(2023, 7, 1));
    EXPECT_EQ(view->builds[0].end, QDate(2024, 6, 30));
    EXPECT_EQ(title(), "Account balance and fees for 01/07/2023 to 30/06/2024");

    type(view->dtEndDate, "31/12/2023");
    view->cmbMonth->setFocus(); // leaving the box
    ASSERT_EQ(view->builds.size(), 2u);
    EXPECT_EQ(view->builds[1].end, QDate(2023, 12, 31));
    EXPECT_EQ(title(), "Account balance and fees for 01/07/2023 to 31/12/2023");

    type(view->dtStartDate, "1/12/2023");
    QTest::keyClick(view->dtStartDate->findChild<QLineEdit *>(), Qt::Key_Return);
    ASSERT_EQ(view->builds.size(), 3u);
    EXPECT_EQ(title(), "Account balance and fees for December");
    EXPECT_EQ(view->cmbMonth->currentText(), "December 2023"); // the list names the month the pickers hold

    // The list tabs take the typed range too: lots bought from 1 to 31 December 2023, none.
    view->setBlnClick(true);
    ClickTab(view, "1I");
    EXPECT_TRUE(view->builds.back().ids.empty());
    type(view->dtStartDate, "1/11/2023");
    view->cmbMonth->setFocus();
    EXPECT_EQ(view->builds.back().ids, Ids({l4}));
}

// On a view just opened, before any list is clicked, a date typed into a picker is the range the tab
// is built for: it is not put back to this month's by the rebuild it starts.
TEST_F(TradeViewTest, ADateTypedBeforeAnyListIsClickedIsKept)
{
    for (const char *tab : {"7I", "4I"}) {
        RecordingView *view = Open();
        QApplication::setActiveWindow(view->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
        ClickTab(view, tab);
        ASSERT_EQ(view->cmbMonth->currentIndex(), 1) << tab; // June 2024, the tests' month
        auto *edit = view->dtStartDate->findChild<QLineEdit *>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("1/12/2023"));
        view->builds.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(view->dtStartDate->Text(), "01/12/2023") << tab;
        EXPECT_EQ(view->dtEndDate->Text(), "30/06/2024") << tab;
        EXPECT_EQ(view->cmbMonth->currentIndex(), -1) << tab; // "Custom"
        ASSERT_FALSE(view->builds.empty()) << tab;
        if (QLatin1String(tab) == QLatin1String("7I")) {
            // The dividends of 1 December 2023 and 3 June 2024 both.
            EXPECT_EQ(view->builds.back().ids, Ids({d1, d2}));
        } else {
            EXPECT_EQ(view->builds.back().start, QDate(2023, 12, 1));
            EXPECT_EQ(view->builds.back().end, QDate(2024, 6, 30));
        }
        Forms::Unload(view);
        Drain();
    }
}

// A range typed into the pickers is named by the month list: its month when it is one listed, else no
// item ("Custom"); the range filters the tabs either way, and picking an item again sets the pickers.
TEST_F(TradeViewTest, ThePeriodListNamesATypedRange)
{
    RecordingView *view = Open();
    SetComboIndex(view->cmbMonth, 1); // June 2024
    // Open lots: l1 bought 5 June 2024, l3 20 May, l5 1 June.
    const struct {
        QDate start, end;
        int item; // -1: none
        std::vector<long> ids;
    } cases[] = {
        {QDate(2025, 7, 1), QDate(2025, 12, 31), -1, {}}, // after the listed months
        {QDate(2023, 12, 1), QDate(2023, 12, 31), 7, {}}, // June 2024 back to December 2023: the 7th item
        {QDate(2024, 6, 2), QDate(2024, 6, 30), -1, Ids({l1})}, // a day short of June
        {QDate(2024, 6, 1), QDate(2024, 6, 30), 1, Ids({l1, l5})},
        {QDate(2024, 5, 20), QDate(2024, 6, 30), -1, Ids({l1, l3, l5})},
    };
    for (const auto &c : cases) {
        view->dtStartDate->SetValue(zv::Date::FromQDate(c.start));
        view->dtEndDate->SetValue(zv::Date::FromQDate(c.end));
        view->builds.clear();
        emit view->dtEndDate->CloseUp();
        EXPECT_EQ(view->cmbMonth->currentIndex(), c.item) << c.start.toString().toStdString();
        ASSERT_EQ(view->builds.size(), 1u);
        EXPECT_EQ(view->builds[0].ids, c.ids) << c.start.toString().toStdString();
        EXPECT_TRUE(view->dtStartDate->isEnabled());
    }
    EXPECT_EQ(view->cmbMonth->placeholderText(), "Custom");
    EXPECT_EQ(view->cmbMonth->currentText(), "");
    // The list's items still choose: "All Trades" lists every open lot, a month its own.
    SetComboIndex(view->cmbMonth, 0);
    EXPECT_EQ(view->builds.back().ids, Ids({l1, l3, l5}));
    EXPECT_FALSE(view->dtStartDate->isEnabled());
    SetComboIndex(view->cmbMonth, 2);
    EXPECT_EQ(view->dtStartDate->Text(), "01/05/2024");
    EXPECT_EQ(view->builds.back().ids, Ids({l3}));
}

TEST_F(TradeViewTest, StartAfterEndListsNothing)
{
    RecordingView *view = Open();
    SetComboIndex(view->cmbMonth, 1);
    view->dtStartDate->SetValue(zv::Date::FromYMD(2024, 6, 30));
    view->dtEndDate->SetValue(zv::Date::FromYMD(2024, 6, 1));
    view->builds.clear();
    emit view->dtEndDate->CloseUp();
    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_TRUE(view->builds[0].ids.empty());
}

TEST_F(TradeViewTest, PickingAMonthSetsItsFirstAndLastDay)
{
    const struct {
        zv::Date today;
        int item;
        const char *start, *end;
    } cases[] = {
        {zv::Date::FromYMD(2024, 3, 31), 2, "01/02/2024", "29/02/2024"},
        {zv::Date::FromYMD(2024, 1, 15), 2, "01/12/2023", "31/12/2023"},
        {zv::Date::FromYMD(2024, 6, 14), 1, "01/06/2024", "30/06/2024"},
    };
    for (const auto &c : cases) {
        zv::Clock::SetFixed(c.today);
        RecordingView *view = Open();
        SetComboIndex(view->cmbMonth, c.item);
        EXPECT_TRUE(view->dtStartDate->isEnabled());
        EXPECT_EQ(view->dtStartDate->Text(), c.start);
        EXPECT_EQ(view->dtEndDate->Text(), c.end);
        EXPECT_TRUE(view->blnClick());
        SetComboIndex(view->cmbMonth, 0);
        EXPECT_FALSE(view->dtStartDate->isEnabled());
        EXPECT_EQ(view->dtEndDate->Text(), c.end); // the pickers keep their dates
        Forms::Unload(view);
        Drain();
    }
}

TEST_F(TradeViewTest, MonthResetFollowsBlnClick)
{
    RecordingView *view = Open();
    ClickTab(view, "3I");
    EXPECT_EQ(view->cmbMonth->currentIndex(), 0); // Open Positions never moves it
    view->builds.clear();
    ClickTab(view, "1I");
    EXPECT_EQ(view->cmbMonth->currentIndex(), 1); // the current month
    ASSERT_EQ(view->builds.size(), 1u); // the month's reset builds the tab, once
    EXPECT_EQ(view->builds.back().ids, Ids({l1, l2, l5}));
    EXPECT_FALSE(view->blnClick());

    SetComboIndex(view->cmbMonth, 0); // a pick keeps the month from now on
    EXPECT_TRUE(view->blnClick());
    ClickTab(view, "2I");
    EXPECT_EQ(view->cmbMonth->currentIndex(), 0);

    view->chkGroup->click(); // the toggle clears it
    EXPECT_FALSE(view->blnClick());
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Group", "0"), "1");
    ClickTab(view, "2I");
    EXPECT_EQ(view->cmbMonth->currentIndex(), 1);

    // A refresh that keeps the month sets blnClick first.
    SetComboIndex(view->cmbMonth, 2);
    view->setBlnClick(false);
    view->builds.clear();
    RefreshTradeView(view, true);
    EXPECT_EQ(view->cmbMonth->currentIndex(), 2);
    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(view->builds[0].what, "strategies");
    EXPECT_EQ(view->builds[0].ids, Ids({l3, l4}));
}

// The user's first click after the window opens moves the month list to the current month; that
// move's own rebuild is the tab's only build, whichever tab it is.
TEST_F(TradeViewTest, FirstClickAfterOpeningBuildsTheTabOnce)
{
    const struct {
        int tab;
        const char *what;
    } cases[] = {{0, "lots"}, {1, "strategies"}, {3, "income"}, {4, "month"}, {5, "reconcile"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView *view = Open();
        view->builds.clear();
        QTabBar *bar = view->tabStrip->Bar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(c.tab).center());
        EXPECT_EQ(view->cmbMonth->currentIndex(), 1);
        ASSERT_EQ(view->builds.size(), 1u);
        EXPECT_EQ(view->builds[0].what, c.what);
        if (view->builds[0].what == "month") {
            EXPECT_EQ(view->builds[0].start, QDate(2024, 6, 1));
            EXPECT_EQ(view->builds[0].end, QDate(2024, 6, 30));
        }
        Forms::Unload(view);
        Drain();
    }
}

// A tab chosen by key is built as a click builds it: the first choice after opening moves the month
// list to the current month and builds the tab once; Open Positions keeps "All Trades".
TEST_F(TradeViewTest, ATabChosenByKeyIsBuiltAsAClickBuildsIt)
{
    enum Where { Tabs, Grid_, Month };
    const struct {
        Where where;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *what; // the build, from Open Positions (the third of the seven tabs)
        int month;
    } cases[] = {
        {Tabs, Qt::Key_Right, Qt::NoModifier, "income", 1},
        {Tabs, Qt::Key_Left, Qt::NoModifier, "strategies", 1},
        {Tabs, Qt::Key_Space, Qt::NoModifier, "lots", 0},
        {Tabs, Qt::Key_Enter, Qt::NoModifier, "lots", 0},
        {Grid_, Qt::Key_Tab, Qt::ControlModifier, "income", 1},
        {Grid_, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "strategies", 1},
        {Month, Qt::Key_PageDown, Qt::ControlModifier, "income", 1},
        {Month, Qt::Key_PageUp, Qt::ControlModifier, "strategies", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.where << " " << c.key << " " << c.mods);
        RecordingView *view = Open();
        QApplication::setActiveWindow(view->window());
        view->builds.clear();
        QWidget *focus = c.where == Tabs    ? static_cast<QWidget *>(view->tabStrip->Bar())
                         : c.where == Grid_ ? static_cast<QWidget *>(view->grdOptions()->View())
                                            : static_cast<QWidget *>(view->cmbMonth);
        focus->setFocus();
        QTest::keyClick(focus, c.key, c.mods);
        EXPECT_EQ(view->cmbMonth->currentIndex(), c.month);
        ASSERT_EQ(view->builds.size(), 1u);
        EXPECT_EQ(view->builds[0].what, c.what);
        Forms::Unload(view);
        Drain();
    }

    // Tab after tab, each built for what it shows: Income, then Results over the current month.
    RecordingView *view = Open();
    QApplication::setActiveWindow(view->window());
    view->grdOptions()->View()->setFocus();
    view->builds.clear();
    QTest::keyClick(view->grdOptions()->View(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view->SelectedTabKey(), "4I");
    ASSERT_EQ(view->builds.size(), 2u);
    EXPECT_EQ(view->builds[1].what, "month");
    EXPECT_EQ(view->builds[1].tag, "Results");
    EXPECT_EQ(view->builds[1].start, QDate(2024, 6, 1));
    EXPECT_EQ(view->builds[1].end, QDate(2024, 6, 30));
    Forms::Unload(view);
    Drain();

    // Docked beside another window, Ctrl+Tab moves to the next tab and leaves the same window in front
    // (the document area's own Ctrl+Tab would bring the other one forward).
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    modWindows::SetDocumentArea(&area);
    QMdiSubWindow *other = area.addSubWindow(new QLineEdit);
    other->show();
    view = static_cast<RecordingView *>(Forms::LoadForm(frmViewTradeFace::Name));
    modWindows::ShowInFront(view);
    QApplication::setActiveWindow(&area);
    QCoreApplication::processEvents();
    QWidget *frame = modWindows::PlacementFrame(view);
    ASSERT_NE(frame, view);
    view->grdOptions()->View()->setFocus();
    view->builds.clear();
    QTest::keyClick(view->grdOptions()->View(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(view->grdOptions()->View(), Qt::Key_Control);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SelectedTabKey(), "7I");
    ASSERT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(area.activeSubWindow(), frame);
    Forms::Unload(view);
    QCoreApplication::processEvents();
    modWindows::SetDocumentArea(nullptr);
}

TEST_F(TradeViewTest, GroupTradesIsKept)
{
    AppRegistry->SaveSetting("Settings", "Group", "1");
    RecordingView *view = Open();
    EXPECT_TRUE(view->GroupTrades());
    view->builds.clear();
    view->chkGroup->click();
    EXPECT_FALSE(view->GroupTrades());
    EXPECT_EQ(view->builds.size(), 1u);
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Group", "1"), "0");
}

TEST_F(TradeViewTest, HidingTheSecondRowRebuildsOncePerListChanged)
{
    RecordingView *view = Open();
    const struct {
        const char *account, *system;
        std::size_t rebuilds;
    } cases[] = {{nullptr, nullptr, 0}, {"Alpha", nullptr, 1}, {nullptr, "Swing", 1}, {"Beta", "Trend", 2}};
    for (const auto &c : cases) {
        view->cmdMore->click();
        ASSERT_TRUE(view->MoreFilters());
        EXPECT_TRUE(view->cmbAccount->isVisible());
        if (c.account)
            SetComboIndex(view->cmbAccount, IndexOfText(view->cmbAccount, c.account));
        if (c.system)
            SetComboIndex(view->cmbSystem, IndexOfText(view->cmbSystem, c.system));
        view->builds.clear();
        view->cmdMore->click();
        EXPECT_EQ(view->builds.size(), c.rebuilds);
        EXPECT_EQ(view->cmbAccount->currentIndex(), 0);
        EXPECT_EQ(view->cmbSystem->currentIndex(), 0);
        EXPECT_FALSE(view->cmbAccount->isVisible());
        if (!view->builds.empty()) {
            EXPECT_EQ(view->builds.back().ids, Ids({l1, l3, l5}));
        }
    }
}

TEST_F(TradeViewTest, IncomeShowsAddDividendWhichOpensTheDividendWindowByName)
{
    RecordingView *view = Open();
    ClickTab(view, "7I");
    EXPECT_TRUE(view->cmdAddDividend->isVisible());
    EXPECT_FALSE(view->cmdUpdate->isVisible());
    ClickTab(view, "6I"); // the Layout tab keeps the buttons as they were
    EXPECT_TRUE(view->cmdAddDividend->isVisible());

    view->cmdAddDividend->click(); // not registered: nothing opens
    EXPECT_FALSE(IsFormLoaded("frmDividend"));
    QPointer<QWidget> opened;
    Forms::registerForm("frmDividend", [&opened] {
        auto *w = new QWidget;
        Forms::Enter(w, "frmDividend");
        opened = w;
        return w;
    });
    view->cmdAddDividend->click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    Forms::unregisterForm("frmDividend");
}

TEST_F(TradeViewTest, ExportWritesTheGridWithItsHeaderAndNoToOverwriteWritesNothing)
{
    RecordingView *view = Open();
    PortfolioPath = path;
    zv::ui::DesktopRecorder desktop;
    const QString chosen = env->file("view.xls");
    ui->Push(Reply::File(chosen)).Reply(result::No);
    view->ctlTopBar_Exportreport();
    const QString written = env->file("view.xlsx");
    ASSERT_TRUE(QFile::exists(written));
    const QString strings = QString::fromUtf8(ZipMember(written, "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Code"));
    EXPECT_TRUE(strings.contains("Current Market Price"));

    const auto before = QFileInfo(written).size();
    ui->Clear();
    QFile::resize(written, 0);
    ui->Push(Reply::File(written)).Reply(result::No);
    view->ctlTopBar_Exportreport();
    EXPECT_EQ(QFileInfo(written).size(), 0);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Messages()[0].text.startsWith("The file " + written + " already exists."));
    EXPECT_GT(before, 0);
    EXPECT_TRUE(desktop.Requests().empty());
}

TEST_F(TradeViewTest, PrintAsksForThePrinterThroughTheSeam)
{
    RecordingView *view = Open();
    ui->Push(Reply::Cancel());
    view->ctlTopBar_Printreport();
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Last().kind, zv::ui::RequestKind::Print);
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

// Print and export by key alone: the strip's keys from the grid, and the print icon reached by Tab with
// its popup worked by the arrows.
TEST_F(TradeViewTest, PrintAndExportByKey)
{
    RecordingView *view = Open();
    PortfolioPath = path;
    QApplication::setActiveWindow(view->window());
    QWidget *grid = view->grdOptions()->View();
    grid->setFocus();

    ui->Push(Reply::Cancel());
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Last().kind, zv::ui::RequestKind::Print);

    ui->Clear();
    zv::ui::DesktopRecorder desktop;
    ui->Push(Reply::File(env->file("by key.xls"))).Reply(result::No);
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QFile::exists(env->file("by key.xlsx")));
    EXPECT_EQ(ui->Requests().size(), 2u); // the file's name, then whether to open it

    // Shift+Tab from the window's first box goes round to the strip's help icon, then its print icon.
    ui->Clear();
    view->cmbMonth->setFocus();
    QWidget *print = view->TopBar->findChild<QWidget *>("imgPrint");
    for (int i = 0; i < 40 && QApplication::focusWidget() != print; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), print);
    QTest::keyClick(print, Qt::Key_Return);
    QMenu *menu = view->TopBar->PopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down); // "Print": the trade view's popup has no "Display"
    ui->Push(Reply::Cancel());
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Last().kind, zv::ui::RequestKind::Print);
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(TradeViewTest, PrintsTheGridReadablyOnLandscapePages)
{
    RecordingView *view = Open();
    view->rows = 40;
    ClickTab(view, "1I");
    zv::ui::PrinterSettings toFile;
    toFile.outputFile = env->file("view.pdf");
    ui->Push(Reply::Printer(toFile));
    view->ctlTopBar_Printreport();
    EXPECT_TRUE(LoggedErrors().isEmpty());

    const QList<PdfPage> pages = PdfPages(toFile.outputFile);
    ASSERT_GE(pages.size(), 2); // the Trade layout's columns run on over further pages
    for (const PdfPage &page : pages)
        EXPECT_GT(page.size.width(), page.size.height());
    const Grid &g = *view->grdOptions();
    const int code = g.ColIndex("1");
    EXPECT_EQ(WordsNotPrintedAt(pages, {"Code", "Description", "Breakeven", "Exchange"},
                                PaperPoints(QFontInfo(g.CellFont(0, code)).pixelSize())),
              QStringList());
    EXPECT_EQ(WordsNotPrintedAt(pages, {"7", "23", "39"}, PaperPoints(QFontInfo(g.CellFont(1, code)).pixelSize())),
              QStringList());
}

TEST_F(TradeViewTest, ATabSwitchKeepsTheFirstVisibleRowAndColumn)
{
    RecordingView *view = Open();
    view->resize(900, 400);
    view->rows = 80;
    ClickTab(view, "3I");
    Drain();
    Grid *g = view->grdOptions();
    g->SetTopRow(30);
    g->SetLeftCol(5);
    const int top = g->TopRow(), left = g->LeftCol();
    ASSERT_GT(top, 1);
    ClickTab(view, "5I");
    EXPECT_EQ(g->Tag(), "Reconcile");
    EXPECT_EQ(g->TopRow(), top);
    EXPECT_EQ(g->LeftCol(), left);
}

// Docked in a small screen's document area, at every size its frame can be given down to the least, the
// bottom row's dates, buttons and the more-filters arrow lie inside the window and apart.
// Opened first in a 957 x 701 area beside the docked menu, with its hint shown: the window lies inside the
// area while the hint is up and after it, its close box in reach.
TEST_F(TradeViewTest, AFirstOpeningLiesInsideTheAreaWithItsHintOrWithout)
{
    class Watching : public zv::ui::TestBackend {
    public:
        int Message(const zv::ui::MessageRequest &request) override
        {
            // What the hint's own loop runs as it comes up, before anyone sees the screen.
            QCoreApplication::processEvents();
            if (frame)
                whileShown = frame->geometry();
            return TestBackend::Message(request);
        }
        QPointer<QWidget> frame;
        QRect whileShown;
    };
    for (const char *hint : {"0", "1"}) {
        SCOPED_TRACE(hint);
        AppRegistry->SaveSetting("Messages", "ViewTrades", hint);
        QMdiArea area;
        area.resize(957, 701);
        area.show();
        modWindows::SetDocumentArea(&area);
        QMdiSubWindow *menu = area.addSubWindow(new QWidget);
        menu->setGeometry(0, 0, 260, 701);
        menu->show();
        modWindows::SetDockedPanel(menu->widget());
        Watching seen;
        seen.Reply(result::OK);
        QWidget *view = Forms::LoadForm(frmViewTradeFace::Name);
        ASSERT_TRUE(view);
        seen.frame = modWindows::PlacementFrame(view);
        ASSERT_NE(seen.frame.data(), view);
        modWindows::ShowWindow(view);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        const QRect inside = area.viewport()->rect();
        if (QString(hint) == "0") {
            ASSERT_EQ(seen.Messages().size(), 1u);
            EXPECT_TRUE(inside.contains(seen.whileShown)) << seen.whileShown.x() << "+" << seen.whileShown.width();
        }
        const QRect after = seen.frame->geometry();
        EXPECT_TRUE(inside.contains(after)) << after.x() << "+" << after.width();
        Forms::Unload(view);
        QCoreApplication::processEvents();
        modWindows::SetDockedPanel(nullptr);
        modWindows::SetDocumentArea(nullptr);
    }
}

TEST_F(TradeViewTest, TheBottomRowIsWholeAtEverySize)
{
    AppRegistry->SaveSetting("Messages", "ViewTrades", "1");
    QMdiArea area;
    area.resize(957, 701);
    area.show();
    modWindows::SetDocumentArea(&area);
    RecordingView *view = Open();
    modWindows::ShowWindow(view);
    QCoreApplication::processEvents();
    QWidget *frame = modWindows::PlacementFrame(view);
    ASSERT_NE(frame, view);
    const QSize least = modWindows::LeastFrameSize(frame);
    EXPECT_LE(least.width(), 957);
    const auto *more = view->findChild<QWidget *>("cmdMore");
    for (bool moreFilters : {false, true}) {
        if (moreFilters)
            QTest::mouseClick(const_cast<QWidget *>(more), Qt::LeftButton);
        for (const QSize size :
             {QSize(100, 100), least, QSize(least.width() + 37, least.height()), QSize(800, 400), QSize(957, 701)}) {
            frame->resize(size);
            QCoreApplication::processEvents();
            SCOPED_TRACE(testing::Message() << moreFilters << " " << frame->width() << "x" << frame->height());
            EXPECT_GE(frame->width(), least.width());
            QList<QPair<QString, QRect>> row;
            for (const char *name : {"cmbMonth", "dtStartDate", "dtEndDate", "cmdMore", "cmdUpdate", "cmdClose"}) {
                const auto *w = view->findChild<QWidget *>(name);
                ASSERT_NE(w, nullptr) << name;
                const QRect place(w->mapTo(frame, QPoint()), w->size());
                // Inside the frame's own inner part, where it can be clicked.
                EXPECT_TRUE(frame->contentsRect().contains(place)) << name;
                for (const auto &[other, at] : row)
                    EXPECT_FALSE(at.intersects(place)) << name << " lies on " << other.toStdString();
                row.append({QString::fromLatin1(name), place});
            }
        }
    }
    Forms::Unload(view);
    QCoreApplication::processEvents();
    modWindows::SetDocumentArea(nullptr);
}

/*
 * Drives the charts window through its own widgets and reads back what its chart then holds. The
 * base fixture supplies the database rows; the tests add holdings, closed lots and ledger lines,
 * open the window through Forms, make choices in its lists and check slices, bars, labels, enabled
 * states and messages. Rows go in before the window is opened, because opening it already draws
 * the first chart. A choice must go through Choose, since the window redraws on the list's
 * activated signal and not on a bare index change. ResultChartsTest builds on ChartsWindowTest
 * with closed lots whose sums the result charts must show.
 */
#include "ChartsFixture.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "controls/chart/Chart.h"
#include "controls/datepicker/DatePicker.h"
#include "reports/Register.h"
#include "reports/frmCharts.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <set>

using zv::controls::Chart;
using zvtest::ChartsFixture;

namespace {

// Common ground for the window tests: a small set of lookup rows, the helpers that act as the
// user, and the readers that turn a chart into plain values to compare. The window belongs to
// Forms, so no test deletes it; TearDown unloads it.
class ChartsWindowTest : public ChartsFixture {
protected:
    // The base set-up comes first, as the rows below are written through it. Ids are kept for the
    // rows that tests refer to; those of "Retired", "Old" and "Dropped" are let go, because these
    // rows matter solely by their absence from the filter lists. The form has to be registered
    // before OpenWindow can load it by name.
    void SetUp() override
    {
        ChartsFixture::SetUp();
        share = Instrument(QStringLiteral("Share"));
        option = Instrument(QStringLiteral("Option"), true, true);
        Instrument(QStringLiteral("Retired"), false, false, false);
        acc1 = Account(QStringLiteral("Main"));
        acc2 = Account(QStringLiteral("Second"));
        Account(QStringLiteral("Old"), false);
        sys = System(QStringLiteral("Trend"));
        System(QStringLiteral("Dropped"), false);
        xyz = Code(QStringLiteral("XYZ"), Sector(QStringLiteral("Banks")));
        abc = Code(QStringLiteral("ABC"));
        reports::Register();
        // The program loads the window's library from its folder; the test links it.
        Forms::registerForm(frmCharts::FormName(), [] { return new frmCharts; });
    }
    // Windows are unloaded and their pending deletions run before the base fixture is torn down,
    // so no window outlives what it was opened on. The error log is checked after that and not
    // before, so that an error logged while a window closes fails the test as well.
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join(u'\n').toStdString();
        ChartsFixture::TearDown();
    }

    // Deferred deletions need sending by name: processEvents alone does not deliver them when no
    // event loop is running. The round is repeated because a deletion or a handled event can post
    // further ones.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Adds an open holding under the system "Trend". The one value goes in as both of the last two
    // amounts, so a test can name a holding by a single figure and expect that figure as its
    // slice.
    std::int32_t Open(std::int32_t code, std::int32_t instrument, std::int32_t account, double value)
    {
        return OpenHolding(code, instrument, account, sys, value, value);
    }

    // A form of another type gives null through the cast. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value; callers therefore follow with ASSERT_TRUE(w)
    // before they touch the window.
    frmCharts *OpenWindow()
    {
        auto *w = qobject_cast<frmCharts *>(Forms::LoadForm(frmCharts::FormName()));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // A choice as the user makes it: the list's click follows.
    static void Choose(QComboBox *list, int index)
    {
        // Setting the index from code does not emit activated, which Qt keeps for the user's own
        // choice, so it is emitted by hand. It goes out even when the index is unchanged, which
        // lets a test choose the current entry again to force a redraw.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Finds the entry by its text and passes on to the overload above. A failed ASSERT here leaves
    // this helper but not the calling test, which then runs on with the former choice still in
    // place.
    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        Choose(list, i);
    }

    // Gives the pies in the order in which the chart holds its series and skips series of other
    // kinds. The chart owns them, so the pointers are for use before the next redraw; tests ask
    // again after a new choice.
    static std::vector<QPieSeries *> Pies(Chart *chart)
    {
        std::vector<QPieSeries *> out;
        for (QAbstractSeries *s : chart->chart()->series())
            if (auto *pie = qobject_cast<QPieSeries *>(s))
                out.push_back(pie);
        return out;
    }
    // Runs through pie after pie and slice after slice into one flat list. Two pies of two slices
    // thus give four values, the first pie's in front; a slice of 0 is kept in its place.
    static std::vector<double> SliceValues(Chart *chart)
    {
        std::vector<double> out;
        for (QPieSeries *pie : Pies(chart))
            for (QPieSlice *slice : pie->slices())
                out.push_back(slice->value());
        return out;
    }
    static QStringList Items(const QComboBox *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Writes the date year first with fixed digits, so that expectations are plain strings such as
    // 2024-06-30 and do not depend on the picker's own display format.
    static QString DayText(const zv::controls::DatePicker *picker)
    {
        return zv::Format(zv::Variant(picker->DateValue()), QStringLiteral("yyyy-mm-dd"));
    }
    // The month list and the two date pickers are expected to share one state, and the three
    // filters another. Where the month list is on while the pickers are off, as under "All
    // Trades", this helper does not fit and the test checks the widgets one by one.
    static void ExpectStates(frmCharts *w, bool period, bool filters)
    {
        EXPECT_EQ(w->cmbMonth->isEnabled(), period);
        EXPECT_EQ(w->dtStartDate->isEnabled(), period);
        EXPECT_EQ(w->dtEndDate->isEnabled(), period);
        EXPECT_EQ(w->cmbAccount->isEnabled(), filters);
        EXPECT_EQ(w->cmbSystem->isEnabled(), filters);
        EXPECT_EQ(w->cmbInstrument->isEnabled(), filters);
    }

    // Row ids filled by SetUp. GoogleTest makes a new fixture object for each test, so nothing
    // carries over from one test to the next.
    std::int32_t share = 0, option = 0, acc1 = 0, acc2 = 0, sys = 0, xyz = 0, abc = 0;
};

// Checks the whole opening state without any choice being made. The holdings are added first,
// since the opening draw reads them; the expected month rests on a current date in June 2024.
TEST_F(ChartsWindowTest, OpensOnTheHoldingsByValueForTheCurrentMonth)
{
    Open(xyz, share, acc1, 200);
    Open(abc, share, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->blnLoading);
    EXPECT_EQ(w->cmbChtType->currentText(), QStringLiteral("Portfolio Holdings - by % Value"));
    // Thirteen entries including two separators: 0 to 4 are the holdings charts, 6 to 10 and 12
    // the result charts, with the dashes at 5 and 11. Tests choose by these positions, so a new
    // entry in the middle shifts their numbers.
    EXPECT_EQ(w->cmbChtType->count(), 13);
    EXPECT_EQ(w->cmbChtType->itemText(5), QString(59, QLatin1Char('-')));
    EXPECT_EQ(w->cmbChtType->itemText(11), QString(59, QLatin1Char('-')));
    // "All Trades" and 31 months, newest first: 6 of 2024, 12 of 2023, 12 of 2022 and December
    // 2021, which therefore stands at index 31.
    EXPECT_EQ(w->cmbMonth->count(), 32);
    EXPECT_EQ(w->cmbMonth->itemText(0), QStringLiteral("All Trades"));
    EXPECT_EQ(w->cmbMonth->currentText(), QStringLiteral("June 2024"));
    EXPECT_EQ(w->cmbMonth->itemText(31), QStringLiteral("December 2021"));
    EXPECT_EQ(DayText(w->dtStartDate), QStringLiteral("2024-06-01"));
    EXPECT_EQ(DayText(w->dtEndDate), QStringLiteral("2024-06-30"));
    ExpectStates(w, false, true);
    // "Retired", "Old" and "Dropped" from SetUp must not be offered. The entry for no filter
    // stands first in each list, which is why index 0 clears a filter in the other tests.
    EXPECT_EQ(Items(w->cmbInstrument), (QStringList{"All Trades", "Share", "Option"}));
    EXPECT_EQ(Items(w->cmbAccount), (QStringList{"All Accounts", "Main", "Second"}));
    EXPECT_EQ(Items(w->cmbSystem), (QStringList{"All Systems", "Trend"}));
    for (QComboBox *filter : {w->cmbInstrument, w->cmbAccount, w->cmbSystem})
        EXPECT_EQ(filter->currentIndex(), 0);
    EXPECT_TRUE(w->lblInformation->text().isEmpty());
    EXPECT_FALSE(w->chtMain->isHidden());
    EXPECT_TRUE(w->chtMain->Repaint());
    EXPECT_EQ(Pies(w->chtMain).size(), 1u);
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{200, 100}));
    // Points are counted from 1. 200 of 300 is 66.7, shown as 67%, and 100 of 300 is 33.3, shown
    // as 33%.
    EXPECT_EQ(w->chtMain->PointLabelText(1, 1), QStringLiteral("67%"));
    EXPECT_EQ(w->chtMain->PointLabelText(2, 1), QStringLiteral("33%"));
}

// Covers the month arithmetic at its awkward places: a year's end, February with and without a
// leap day, a month of 30 days and the oldest entry of the list.
TEST_F(ChartsWindowTest, MonthEntriesGiveTheirFirstAndLastDay)
{
    // The clock is set before the window opens, as the list is filled from it. The 31st is chosen
    // because stepping back one month from it would give 31 February; the list must still name
    // February, at index 2 behind "All Trades" and March.
    zv::Clock::SetFixed(zv::Date::FromYMD(2024, 3, 31));
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cmbMonth->itemText(2), QStringLiteral("February 2024"));
    const struct {
        const char *entry, *first, *last;
    } cases[] = {
        {"December 2023", "2023-12-01", "2023-12-31"},
        {"February 2024", "2024-02-01", "2024-02-29"},
        {"February 2023", "2023-02-01", "2023-02-28"},
        {"September 2021", "2021-09-01", "2021-09-30"},
    };
    for (const auto &c : cases) {
        Choose(w->cmbMonth, QString::fromLatin1(c.entry));
        EXPECT_EQ(DayText(w->dtStartDate), QLatin1String(c.first)) << c.entry;
        EXPECT_EQ(DayText(w->dtEndDate), QLatin1String(c.last)) << c.entry;
    }
    Choose(w->cmbMonth, 0);
    EXPECT_FALSE(w->dtStartDate->isEnabled());
    EXPECT_FALSE(w->dtEndDate->isEnabled());
}

// A separator can be selected but stands for no chart, so the drawing and the enabled states must
// stay as the former entry left them.
TEST_F(ChartsWindowTest, ASeparatorLeavesTheChartAndTheStates)
{
    Open(xyz, share, acc1, 200);
    Open(abc, share, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 4); // the breakdown turns the filters off
    // Taken after the breakdown is drawn. The breakdown switches the filters off, unlike the
    // opening state, so a separator that put the opening states back would be noticed.
    const std::vector<double> before = SliceValues(w->chtMain);
    for (int separator : {5, 11}) {
        Choose(w->cmbChtType, separator);
        EXPECT_EQ(w->cmbChtType->currentIndex(), separator);
        // False here says that there was nothing to draw again; the test of the opening state
        // expects true after a real draw.
        EXPECT_FALSE(w->chtMain->Repaint());
        EXPECT_FALSE(w->chtMain->isHidden());
        EXPECT_EQ(SliceValues(w->chtMain), before);
        ExpectStates(w, false, false);
    }
}

// Follows one window through a narrowing, an empty result and back, to show that the filters
// combine and that the hidden chart and its message are both undone by the next result.
TEST_F(ChartsWindowTest, AFilterRedrawsAndAnEmptyResultHidesTheChartUntilTheNextOne)
{
    Open(xyz, share, acc1, 200);
    Open(abc, option, acc1, 50);
    Open(abc, share, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(SliceValues(w->chtMain).size(), 3u);
    Choose(w->cmbAccount, QStringLiteral("Second"));
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{100}));
    // The account filter "Second" is still set, and its one holding is a share, so the two filters
    // together match nothing.
    Choose(w->cmbInstrument, QStringLiteral("Option"));
    EXPECT_TRUE(w->chtMain->isHidden());
    EXPECT_EQ(w->lblInformation->text(), frmCharts::NoDataText());
    // Clears the account but leaves the instrument on "Option", so the one option holding of 50 is
    // left and not all three.
    Choose(w->cmbAccount, 0);
    EXPECT_FALSE(w->chtMain->isHidden());
    EXPECT_TRUE(w->lblInformation->text().isEmpty());
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{50}));
}

// The two entries differ in the label texts alone. 300 and 100 make 400 in all, so the first entry
// labels them 75% and 25% and the second with the code and the amount.
TEST_F(ChartsWindowTest, ValueAndDollarPiesShowTheSameSlicesWithDifferentTexts)
{
    Open(xyz, share, acc1, 300);
    Open(abc, share, acc1, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    const std::vector<double> byPercent = SliceValues(w->chtMain);
    const QStringList percentTexts = {w->chtMain->PointLabelText(1, 1), w->chtMain->PointLabelText(2, 1)};
    Choose(w->cmbChtType, 1);
    EXPECT_EQ(SliceValues(w->chtMain), byPercent);
    const QStringList dollarTexts = {w->chtMain->PointLabelText(1, 1), w->chtMain->PointLabelText(2, 1)};
    // Largest first.
    EXPECT_EQ(percentTexts, (QStringList{"75%", "25%"}));
    EXPECT_EQ(dollarTexts, (QStringList{QStringLiteral("XYZ ") + Money(300), QStringLiteral("ABC ") + Money(100)}));
    ExpectStates(w, false, true);
}

// A short position is no holding: it is a pie of its own beside the holdings, each captioned, what it owes
// (2 x 50.00 = 100.00) named as owed; the breakdown after it is one pie again.
TEST_F(ChartsWindowTest, ShortPositionsAreAPieOfTheirOwn)
{
    Open(xyz, share, acc1, 300);
    // The cost of 90 differs on purpose from quantity times price, 2 x 50 = 100, so that the slice
    // value shows which of the two is used.
    Lot({{QStringLiteral("Code_ID"), abc},
         {QStringLiteral("Instrument_ID"), share},
         {QStringLiteral("Account_ID"), acc1},
         {QStringLiteral("System_ID"), sys},
         {QStringLiteral("TradeOpen"), true},
         {QStringLiteral("Long"), false},
         {QStringLiteral("Short"), true},
         {QStringLiteral("Opening_Qty"), 2.0},
         {QStringLiteral("TotalCost"), 90.0},
         {QStringLiteral("tempPrice"), 50.0}});
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 1);
    const std::vector<QPieSeries *> pies = Pies(w->chtMain);
    ASSERT_EQ(pies.size(), 2u);
    EXPECT_EQ(pies[0]->name(), QStringLiteral("Holdings"));
    EXPECT_EQ(pies[1]->name(), QStringLiteral("Short positions"));
    ASSERT_EQ(pies[0]->count(), 1);
    ASSERT_EQ(pies[1]->count(), 1);
    EXPECT_DOUBLE_EQ(pies[0]->slices()[0]->value(), 300);
    EXPECT_DOUBLE_EQ(pies[1]->slices()[0]->value(), 100);
    // Columns are numbered on across both pies, so the short position is column 2 although it is
    // the first slice of its own pie. Its slice is drawn with the positive 100, as a pie cannot
    // show a negative part, while the label carries -100.
    EXPECT_EQ(w->chtMain->ColumnLabelAt(2), QStringLiteral("ABC short ") + Money(-100));
    // The named slices centred on the right of the pie, where labels stand one above another (here the one
    // holding is the whole pie, from the left round); by $ value each label names its slice, and the legend,
    // which would repeat them, gives the labels its room.
    EXPECT_DOUBLE_EQ(pies[0]->pieStartAngle(), -90);
    EXPECT_FALSE(w->chtMain->ShowLegend());
    Choose(w->cmbChtType, 4);
    EXPECT_EQ(Pies(w->chtMain).size(), 1u);
}

TEST_F(ChartsWindowTest, TheInstrumentPieKeepsTheStatesAndStillFilters)
{
    Open(xyz, share, acc1, 300);
    Open(abc, option, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    // The index is set without the activated signal, so the account filter is in place but nothing
    // is redrawn until the next chart is chosen.
    w->cmbAccount->setCurrentIndex(w->cmbAccount->findText(QStringLiteral("Second")));
    Choose(w->cmbChtType, 4);
    ExpectStates(w, false, false);
    // This entry leaves the states as it finds them. Coming from the breakdown the filters stay
    // disabled, yet the account picked earlier still counts: the 300 of "Main" is left out and the
    // 100 of "Second" remains.
    Choose(w->cmbChtType, 3);
    ExpectStates(w, false, false);
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{100}));
    EXPECT_EQ(w->chtMain->ColumnLabelAt(1), QStringLiteral("Option"));
}

// Parts of the breakdown in column order: the holdings, the margin required and one column for an
// account with ledger money. "Second" has no ledger line here and gets no column.
TEST_F(ChartsWindowTest, TheBreakdownAndItsStates)
{
    Open(xyz, share, acc1, 300);
    Ledger(acc1, Day(2024, 6, 1), 5000.0);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 4);
    ExpectStates(w, false, false);
    EXPECT_EQ(Pies(w->chtMain).size(), 1u);
    // The margin is 0 but keeps its column, so the account's equity is the third and not the
    // second. Its share is 5000 of 5300, 94.3, shown as 94%.
    EXPECT_EQ(w->chtMain->ColumnCount(), 3);
    EXPECT_EQ(w->chtMain->ColumnLabelAt(2), QStringLiteral("Margin required ") + Money(0));
    EXPECT_EQ(w->chtMain->ColumnLabelAt(3),
              QStringLiteral("'Main' account equity ") + Money(5000) + QStringLiteral("   "));
    EXPECT_EQ(w->chtMain->PointLabelText(3, 1), QStringLiteral("94%"));
    EXPECT_TRUE(w->chtMain->Title().isEmpty());
}

// An overdrawn account has no room in the pie: it is left out, the shares of the others add up to
// the whole, and its legend entry says why it is not drawn.
TEST_F(ChartsWindowTest, TheBreakdownLeavesANegativeEquityOutAndSaysSoInTheLegend)
{
    Open(xyz, share, acc1, 300);
    Ledger(acc1, Day(2024, 6, 1), 5000.0);
    Ledger(acc2, Day(2024, 6, 1), -1000.0);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 4);
    // The overdrawn account keeps a column of its own, the fourth, with a slice value of 0.
    // Dropping the column would lose the legend entry that explains it.
    ASSERT_EQ(w->chtMain->ColumnCount(), 4);
    // 300 + 0 + 5000 drawn: 300 / 5300 is 6%, 5000 / 5300 is 94%.
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{300, 0, 5000, 0}));
    EXPECT_EQ(w->chtMain->PointLabelText(1, 1), QStringLiteral("6%"));
    EXPECT_EQ(w->chtMain->PointLabelText(3, 1), QStringLiteral("94%"));
    EXPECT_EQ(w->chtMain->PointLabelText(4, 1), QString());
    const std::vector<QPieSeries *> pies = Pies(w->chtMain);
    ASSERT_EQ(pies.size(), 1u);
    // Markers are asked for by series and come in slice order, so index 3 belongs to column 4,
    // counted from 1.
    const QList<QLegendMarker *> markers = w->chtMain->chart()->legend()->markers(pies[0]);
    ASSERT_EQ(markers.size(), 4);
    EXPECT_EQ(markers[3]->label(), QStringLiteral("Below zero, not drawn: 'Second' account equity ") + Money(-1000));
}

// At the width the window opens at on a 1024 x 768 screen, every legend entry is drawn whole, the one
// that says why an overdrawn account is left out too; a part of nothing is left out unlabelled.
TEST_F(ChartsWindowTest, TheBreakdownsLegendIsWholeAndANoughtIsLeftOut)
{
    Open(xyz, share, acc1, 300);
    Ledger(acc1, Day(2024, 6, 1), 5000.0);
    Ledger(acc2, Day(2024, 6, 1), -123456.78);
    // A longer account name together with the larger debt makes a legend entry too wide for one
    // line at the width set below, so wrapping is put to the test.
    exec("UPDATE tblAccount SET Accountname = 'Second Margin Lending' WHERE Account_ID = ?", {zv::Variant(acc2)});
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->resize(680, w->height()); // the room beside the docked menu
    w->show();
    Choose(w->cmbChtType, 4);
    // Layout work is posted as events, and handling one can post another, so a few rounds are run
    // before the legend is read.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(w->chtMain->PointLabelText(2, 1), QString()); // "Margin required" of 0
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{300, 0, 5000, 0}));
    // The texts the legend draws, a long one on several lines; a name cut short would end in dots.
    QStringList drawn;
    // Collects the visible texts of the legend's item tree. It is a std::function so that it can
    // call itself for the children. The cast is dynamic because QGraphicsItem is no QObject. Line
    // breaks put in by wrapping become blanks, so a wrapped entry compares equal to its one-line
    // text.
    std::function<void(QGraphicsItem *)> walk = [&](QGraphicsItem *item) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            drawn << text->toPlainText().replace(QChar::LineSeparator, ' ').replace('\n', ' ');
        for (QGraphicsItem *child : item->childItems())
            walk(child);
    };
    walk(w->chtMain->chart()->legend());
    const QString overdrawn =
        QStringLiteral("Below zero, not drawn: 'Second Margin Lending' account equity ") + Money(-123456.78);
    EXPECT_TRUE(drawn.contains(overdrawn)) << drawn.join(" | ").toStdString();
    for (const QString &text : drawn)
        EXPECT_FALSE(text.endsWith("...")) << text.toStdString();
    // Saves a picture for looking at when ZV_SCREENSHOTS names a folder; otherwise this step does
    // nothing and no check depends on it.
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
        w->grab().save(folder + "/charts-breakdown-legend.png");
}

// The message line keeps to the room left of "Select Chart" at any width, its text whole on as many
// lines as it takes.
TEST_F(ChartsWindowTest, TheMessageLineNeverLiesOverTheChartList)
{
    // No holding is added, so the opening chart is empty and the message is there from the start.
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->lblInformation->text(), frmCharts::NoDataText());
    for (int width : {1100, 900, 760, 640}) {
        SCOPED_TRACE(width);
        w->resize(width, 500);
        QCoreApplication::processEvents();
        const QRect message = w->lblInformation->geometry();
        EXPECT_LT(message.right(), w->lblSelect->geometry().left());
        // heightForWidth gives the height the wrapped text needs at that width. As the window
        // narrows the label must grow in height, and the check on its top makes sure that it does
        // not grow into the bar above.
        EXPECT_GE(message.height(), w->lblInformation->heightForWidth(message.width()));
        EXPECT_GT(message.top(), w->TopBar->geometry().bottom());
    }
}

TEST_F(ChartsWindowTest, SlicesTakeDistinctColoursFromOneGenerator)
{
    for (int i = 0; i < 6; ++i)
        Open(Code(QStringLiteral("C%1").arg(i)), share, acc1, 100 + i);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    // The window has already drawn once on opening, with colours from before this seed. Choosing
    // the entry it already shows redraws the pie, and that draw is the first to use the seed.
    w->SeedSliceColours(42);
    Choose(w->cmbChtType, 0);
    std::set<QRgb> colours;
    for (QPieSlice *slice : Pies(w->chtMain).front()->slices())
        colours.insert(slice->brush().color().rgb());
    // The set drops repeated colours, so six entries prove that the six slices differ from one
    // another.
    EXPECT_EQ(colours.size(), 6u);
    // The same seed gives the same slices again.
    const auto first = *w->chtMain->SeriesStyle(1).fillColor;
    // Drawing has moved the generator on, so it is seeded again before the redraw; without that,
    // the second pie would take later colours of the sequence.
    w->SeedSliceColours(42);
    Choose(w->cmbChtType, 0);
    EXPECT_EQ(*w->chtMain->SeriesStyle(1).fillColor, first);
}

// First checks the layout at an ordinary size, then asks for a size too small to hold the chart
// and its surroundings.
TEST_F(ChartsWindowTest, AWindowSmallerThanTheMarginsKeepsWorking)
{
    Open(xyz, share, acc1, 300);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->show();
    w->resize(900, 600);
    QCoreApplication::processEvents();
    // The expected numbers repeat the window's integer arithmetic, where the division comes last
    // and drops the fraction. For 900 x 600 the chart stands at 5, 66 and is 890 wide and 433
    // high: (9000 - 2500) / 15 = 433.3. Its last row is then 498, just above the month frame at
    // 500.
    EXPECT_EQ(w->chtMain->geometry(), QRect(80 / 15, 1000 / 15, (900 * 15 - 140) / 15, (600 * 15 - 2500) / 15));
    EXPECT_EQ(w->fraMonth->y(), (600 * 15 - 1500) / 15);
    EXPECT_EQ(w->btnCancel->x(), (900 * 15 - 2700) / 15);
    // Less than the window's minimum, so Qt holds it at minimumSize; the checks below are on that
    // least size and not on 300 x 120.
    w->resize(300, 120);
    QCoreApplication::processEvents();
    // Held at its least size: a little chart between the chart list and the filters, none on another.
    EXPECT_EQ(w->size(), w->minimumSize());
    EXPECT_GT(w->chtMain->height(), 0);
    EXPECT_GT(w->chtMain->y(), w->cmbChtType->geometry().bottom());
    EXPECT_GT(w->fraMonth->y(), w->chtMain->geometry().bottom());
    EXPECT_GT(w->lblSelect->x(), w->lblInformation->x());
    Choose(w->cmbChtType, 1);
    EXPECT_FALSE(w->chtMain->isHidden());
}

TEST_F(ChartsWindowTest, CloseReleasesTheOneInstance)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    // Loading the form again while it is open must hand back the same window and not a second one.
    EXPECT_EQ(OpenWindow(), w);
    w->btnCancel->click();
    // The click may leave the window's deletion pending, so the events are run before asking
    // whether the form is still loaded.
    Drain();
    EXPECT_FALSE(IsFormLoaded(frmCharts::FormName()));
}

// Closed lots for the result charts: the share wins twice and loses once, the option's calls and puts
// win and lose, and the ledger has a line in the current month.
class ResultChartsTest : public ChartsWindowTest {
protected:
    // Seven closed lots with sums that can be told apart: June 2024 gives 50 - 5 + 30 - 10 + 12 =
    // 77 and May 20, while the -3 of January 2023 lies before the sixteen months that the monthly
    // charts cover. Four lots win and three lose; among the options, calls and puts have one of
    // each.
    void SetUp() override
    {
        ChartsWindowTest::SetUp();
        Exchange(1, QStringLiteral(".AX"));
        // Puts both codes on the exchange added above, whose suffix the result charts append: XYZ
        // is shown as XYZ.AX.
        exec(QStringLiteral("UPDATE tblCodes SET exchange_ID = 1"));
        const struct {
            std::int32_t instrument;
            double profit;
            bool call;
            zv::Date sold;
        } lots[] = {
            {share, 50, false, Day(2024, 6, 3)},  {share, 20, false, Day(2024, 5, 3)},
            {share, -5, false, Day(2024, 6, 4)},  {option, 30, true, Day(2024, 6, 5)},
            {option, -10, true, Day(2024, 6, 6)}, {option, 12, false, Day(2024, 6, 7)},
            {option, -3, false, Day(2023, 1, 7)},
        };
        for (const auto &l : lots)
            Lot({{QStringLiteral("Code_ID"), xyz},
                 {QStringLiteral("Instrument_ID"), l.instrument},
                 {QStringLiteral("Account_ID"), acc1},
                 {QStringLiteral("System_ID"), sys},
                 {QStringLiteral("TradeOpen"), false},
                 {QStringLiteral("Call"), l.call},
                 {QStringLiteral("SoldDate"), l.sold},
                 {QStringLiteral("ProfitLoss"), l.profit}});
        Ledger(acc1, Day(2024, 6, 2), 2500.0);
        // An open holding beside the closed lots. It gives the holdings pies something to draw and
        // must not enter the profit figures.
        Open(xyz, share, acc1, 300);
    }
    // Counts the markers that are visible, over every series of the chart, because a hidden marker
    // remains in the legend's list.
    static int LegendEntries(Chart *chart)
    {
        int n = 0;
        for (QLegendMarker *m : chart->chart()->legend()->markers())
            n += m->isVisible() ? 1 : 0;
        return n;
    }
    // Flattens the bars by series, then set, then category, so the order of the result is that of
    // the categories when there is one set.
    static std::vector<double> BarValues(Chart *chart)
    {
        std::vector<double> out;
        for (QAbstractSeries *s : chart->chart()->series())
            if (auto *bars = qobject_cast<QAbstractBarSeries *>(s))
                for (QBarSet *set : bars->barSets())
                    for (int i = 0; i < set->count(); ++i)
                        out.push_back(set->at(i));
        return out;
    }
    // True for a spline as well, since Qt derives QSplineSeries from QLineSeries.
    static bool HasLine(Chart *chart)
    {
        for (QAbstractSeries *s : chart->chart()->series())
            if (qobject_cast<QLineSeries *>(s))
                return true;
        return false;
    }
};

TEST_F(ResultChartsTest, EachResultEntryDrawsItsChartWithItsStates)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    // One row for each result entry: its index in the list, whether the period and the filters can
    // be used, the chart type and the message. Index 11 is missing because it is a separator.
    const struct {
        int entry;
        bool period, filters;
        zv::controls::ChartType type;
        const char *information;
    } cases[] = {
        {6, true, true, zv::controls::ChartType::Bar2D, ""},
        {7, false, false, zv::controls::ChartType::Bar2D, "Total Equity over all accounts"},
        {8, false, false, zv::controls::ChartType::Line2D, "Total Equity over all accounts"},
        {9, false, true, zv::controls::ChartType::Line2D, ""},
        {10, false, true, zv::controls::ChartType::Bar2D, ""},
        {12, true, true, zv::controls::ChartType::Pie2D, ""},
    };
    // The entries are chosen one after another in the same window, so each must also undo the
    // type, states and message of the one before it; entry 9, for instance, has to clear the text
    // that entry 8 set.
    for (const auto &c : cases) {
        Choose(w->cmbChtType, c.entry);
        EXPECT_EQ(w->chtMain->Type(), c.type) << c.entry;
        ExpectStates(w, c.period, c.filters);
        EXPECT_EQ(w->lblInformation->text(), QLatin1String(c.information)) << c.entry;
        EXPECT_FALSE(w->chtMain->isHidden()) << c.entry;
        EXPECT_TRUE(w->chtMain->Repaint()) << c.entry;
    }
    // The current month of the period: four lots closed in June.
    Choose(w->cmbChtType, 6);
    // One bar for each lot sold in June, from the 3rd to the 7th. The 20 of May and the -3 of
    // January 2023 fall outside the period.
    EXPECT_EQ(BarValues(w->chtMain), (std::vector<double>{50, -5, 30, -10, 12}));
    EXPECT_EQ(w->chtMain->ColumnLabelAt(1), QStringLiteral("XYZ.AX"));
    EXPECT_EQ(w->chtMain->AxisTitle(zv::controls::ChartAxis::Value), QStringLiteral("Profit & Loss"));
    Choose(w->cmbChtType, 7);
    // Sixteen months ending with the current one, March 2023 to June 2024, so column 16 is June
    // and column 15 May.
    EXPECT_EQ(w->chtMain->ColumnCount(), 16);
    EXPECT_EQ(w->chtMain->ColumnLabelAt(16), QStringLiteral("Jun 24"));
    // The ledger line is dated 2 June, so the balance is 2500 in June and still 0 in May.
    EXPECT_EQ(w->chtMain->CellValue(1, 16), 2500);
    EXPECT_EQ(w->chtMain->CellValue(1, 15), 0);
    EXPECT_EQ(w->chtMain->AxisTitle(zv::controls::ChartAxis::Value), QStringLiteral("Balance"));
    Choose(w->cmbChtType, 8);
    EXPECT_TRUE(HasLine(w->chtMain));
    Choose(w->cmbChtType, 10);
    // June is the sum of its five lots, 50 - 5 + 30 - 10 + 12 = 77. Column 9 is November 2023,
    // where nothing was sold: such a month stays in the row with 0 and is not skipped.
    EXPECT_EQ(w->chtMain->CellValue(1, 16), 77);
    EXPECT_EQ(w->chtMain->CellValue(1, 15), 20);
    EXPECT_EQ(w->chtMain->CellValue(1, 9), 0);
    EXPECT_TRUE(w->chtMain->Title().startsWith(QStringLiteral("Income from [01/03/2023] to [30/06/2024] ")));
}

// At the window's first size no chart of the list has a category name cut short: the sixteen months
// stand side by side where the axis has room for them, and upright where it has not.
TEST_F(ResultChartsTest, NoChartCutsACategoryNameAtTheOpeningSize)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->show();
    QCoreApplication::processEvents();
    // Goes through the whole list, separators included; those keep the former chart, which is then
    // simply checked once more.
    for (int entry = 0; entry < w->cmbChtType->count(); ++entry) {
        SCOPED_TRACE(w->cmbChtType->itemText(entry).toStdString());
        Choose(w->cmbChtType, entry);
        w->chtMain->chart();
        // The chart lays out, then turns its names, then lays out again.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
        // Pies have no axes, so this loop finds nothing to check for them; axes that do not carry
        // category names are passed over.
        for (QAbstractAxis *axis : w->chtMain->chart()->axes(Qt::Horizontal)) {
            auto *names = qobject_cast<QBarCategoryAxis *>(axis);
            if (!names)
                continue;
            EXPECT_FALSE(names->labelsTruncated())
                << names->count() << " names at " << names->labelsAngle() << " degrees, plot area "
                << w->chtMain->chart()->plotArea().width() << " pixels wide";
        }
    }
}

TEST_F(ResultChartsTest, WinLossPiesPlainAndByOptionSide)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->show();
    // "All Trades" is chosen first so that the lots of May 2024 and January 2023 count too, not
    // just those of June.
    Choose(w->cmbMonth, 0);
    Choose(w->cmbChtType, 12);
    EXPECT_EQ(Pies(w->chtMain).size(), 1u);
    // Winners first: 50, 20, 30 and 12 against -5, -10 and -3. The title's share is 4 of 7,
    // 57.14%, which the slice label rounds to 57%.
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{4, 3}));
    EXPECT_EQ(w->chtMain->RowLabelAt(1), QStringLiteral("# Winners = 4  "));
    EXPECT_EQ(w->chtMain->RowLabelAt(2), QStringLiteral("# Donations = 3  "));
    EXPECT_EQ(w->chtMain->Title(), QStringLiteral("% of profitable trades 57.14%"));
    EXPECT_EQ(w->chtMain->PointLabelText(1, 1), QStringLiteral("57%"));

    // With options selected, the single pie becomes one for puts (12 and -3) and one for calls (30
    // and -10). That is one win and one loss on either side, hence four slices of 1 and 2 of 4 in
    // the title.
    Choose(w->cmbInstrument, QStringLiteral("Option"));
    const std::vector<QPieSeries *> pies = Pies(w->chtMain);
    ASSERT_EQ(pies.size(), 2u);
    EXPECT_EQ(pies[0]->name(), QStringLiteral("Puts"));
    EXPECT_EQ(pies[1]->name(), QStringLiteral("Calls"));
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{1, 1, 1, 1}));
    // Lets the legend take in the new series before its visible markers are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(LegendEntries(w->chtMain), 4);
    // Rows run on from the first pie to the second: the puts take rows 1 and 2, so the calls' wins
    // are row 3.
    EXPECT_EQ(w->chtMain->RowLabelAt(3), QStringLiteral("# Call Wins  = 1  "));
    EXPECT_EQ(w->chtMain->Title(), QStringLiteral("% of profitable trades 50.0%"));

    // Nothing closed for the filters: the chart goes and the line says why.
    Choose(w->cmbAccount, QStringLiteral("Second"));
    EXPECT_TRUE(w->chtMain->isHidden());
    EXPECT_EQ(w->lblInformation->text(), frmCharts::NoDataText());
}

// Uses the number of columns as a count of the lots drawn: 5 for June, 7 for all trades, 1 for
// May.
TEST_F(ResultChartsTest, AllTradesRedrawsTheTradesAndLeavesThePickersOff)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 6);
    EXPECT_EQ(w->chtMain->ColumnCount(), 5);
    EXPECT_TRUE(w->dtStartDate->isEnabled());
    Choose(w->cmbMonth, 0);
    EXPECT_EQ(w->chtMain->ColumnCount(), 7);
    EXPECT_TRUE(w->cmbMonth->isEnabled());
    EXPECT_FALSE(w->dtStartDate->isEnabled());
    EXPECT_FALSE(w->dtEndDate->isEnabled());
    // A picker's calendar closing redraws with the dates as they stand.
    Choose(w->cmbMonth, QStringLiteral("May 2024"));
    EXPECT_EQ(w->chtMain->ColumnCount(), 1);
    // Setting the date from code does not redraw, so the count is still 1; the redraw comes with
    // CloseUp below. From 1 May to 4 June there are then three lots, the last sold on 4 June
    // itself, so the end day is included.
    w->dtEndDate->SetValue(Day(2024, 6, 4));
    EXPECT_EQ(w->chtMain->ColumnCount(), 1);
    emit w->dtEndDate->CloseUp();
    EXPECT_EQ(w->chtMain->ColumnCount(), 3);
    EXPECT_EQ(w->cmbMonth->currentIndex(), -1); // 1 May to 4 June is no listed month
    // A date typed and taken redraws as a picked one does, and May is named again.
    auto *edit = w->dtEndDate->findChild<QLineEdit *>();
    // The old text is selected so that typing replaces it, and Return makes the picker take the
    // date. With 1 to 31 May the period is a whole month again, which the list can name.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("31/05/2024"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->chtMain->ColumnCount(), 1);
    EXPECT_EQ(w->cmbMonth->currentText(), QStringLiteral("May 2024"));
}

// Both holdings pies are drawn straight after the win and loss pie and a monthly bar chart, which
// leave a title, row labels and another chart type behind. None of that may show through in the
// pie that follows.
TEST_F(ResultChartsTest, PiesAfterABarChartTakeThePieSetUp)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    for (int holdings : {4, 0}) {
        Choose(w->cmbChtType, 12);
        Choose(w->cmbChtType, 10);
        Choose(w->cmbChtType, holdings);
        EXPECT_EQ(w->chtMain->Type(), zv::controls::ChartType::Pie2D);
        EXPECT_FALSE(w->chtMain->SeriesInRows());
        EXPECT_TRUE(w->chtMain->Title().isEmpty());
        EXPECT_EQ(Pies(w->chtMain).size(), 1u);
    }
    Choose(w->cmbChtType, 4);
    // Holding, margin and equity from this fixture's rows: 300 of 2800 is 10.7, shown as 11%.
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{300, 0, 2500}));
    EXPECT_EQ(w->chtMain->PointLabelText(1, 1), QStringLiteral("11%"));
}

} // namespace

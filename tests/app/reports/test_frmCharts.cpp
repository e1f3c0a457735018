#include "ChartsFixture.h"
#include "common/modForms.h"
#include "controls/chart/Chart.h"
#include "controls/datepicker/DatePicker.h"
#include "reports/Register.h"
#include "reports/frmCharts.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QChart>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <set>

using zv::controls::Chart;
using zvtest::ChartsFixture;

namespace {

class ChartsWindowTest : public ChartsFixture {
protected:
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
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join(u'\n').toStdString();
        ChartsFixture::TearDown();
    }

    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::int32_t Open(std::int32_t code, std::int32_t instrument, std::int32_t account, double value)
    {
        return Lot({{QStringLiteral("Code_ID"), code},
                    {QStringLiteral("Instrument_ID"), instrument},
                    {QStringLiteral("Account_ID"), account},
                    {QStringLiteral("System_ID"), sys},
                    {QStringLiteral("TradeOpen"), true},
                    {QStringLiteral("Long"), true},
                    {QStringLiteral("tempValue"), value},
                    {QStringLiteral("TotalCost"), value}});
    }

    frmCharts *OpenWindow()
    {
        auto *w = qobject_cast<frmCharts *>(Forms::LoadForm(frmCharts::FormName()));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // A choice as the user makes it: the list's click follows.
    static void Choose(QComboBox *list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        Choose(list, i);
    }

    static std::vector<QPieSeries *> Pies(Chart *chart)
    {
        std::vector<QPieSeries *> out;
        for (QAbstractSeries *s : chart->chart()->series())
            if (auto *pie = qobject_cast<QPieSeries *>(s))
                out.push_back(pie);
        return out;
    }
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
    static QString DayText(const zv::controls::DatePicker *picker)
    {
        return zv::Format(zv::Variant(picker->DateValue()), QStringLiteral("yyyy-mm-dd"));
    }
    static void ExpectStates(frmCharts *w, bool period, bool filters)
    {
        EXPECT_EQ(w->cmbMonth->isEnabled(), period);
        EXPECT_EQ(w->dtStartDate->isEnabled(), period);
        EXPECT_EQ(w->dtEndDate->isEnabled(), period);
        EXPECT_EQ(w->cmbAccount->isEnabled(), filters);
        EXPECT_EQ(w->cmbSystem->isEnabled(), filters);
        EXPECT_EQ(w->cmbInstrument->isEnabled(), filters);
    }

    std::int32_t share = 0, option = 0, acc1 = 0, acc2 = 0, sys = 0, xyz = 0, abc = 0;
};

TEST_F(ChartsWindowTest, OpensOnTheHoldingsByValueForTheCurrentMonth)
{
    Open(xyz, share, acc1, 200);
    Open(abc, share, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->blnLoading);
    EXPECT_EQ(w->cmbChtType->currentText(), QStringLiteral("Portfolio Holdings - by % Value"));
    EXPECT_EQ(w->cmbChtType->count(), 13);
    EXPECT_EQ(w->cmbChtType->itemText(5), QString(59, QLatin1Char('-')));
    EXPECT_EQ(w->cmbChtType->itemText(11), QString(59, QLatin1Char('-')));
    EXPECT_EQ(w->cmbMonth->count(), 32);
    EXPECT_EQ(w->cmbMonth->itemText(0), QStringLiteral("All Trades"));
    EXPECT_EQ(w->cmbMonth->currentText(), QStringLiteral("June 2024"));
    EXPECT_EQ(w->cmbMonth->itemText(31), QStringLiteral("December 2021"));
    EXPECT_EQ(DayText(w->dtStartDate), QStringLiteral("2024-06-01"));
    EXPECT_EQ(DayText(w->dtEndDate), QStringLiteral("2024-06-30"));
    ExpectStates(w, false, true);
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
    EXPECT_EQ(w->chtMain->PointLabelText(1, 1), QStringLiteral("67%"));
    EXPECT_EQ(w->chtMain->PointLabelText(2, 1), QStringLiteral("33%"));
}

TEST_F(ChartsWindowTest, MonthEntriesGiveTheirFirstAndLastDay)
{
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

TEST_F(ChartsWindowTest, ASeparatorLeavesTheChartAndTheStates)
{
    Open(xyz, share, acc1, 200);
    Open(abc, share, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 4); // the breakdown turns the filters off
    const std::vector<double> before = SliceValues(w->chtMain);
    for (int separator : {5, 11}) {
        Choose(w->cmbChtType, separator);
        EXPECT_EQ(w->cmbChtType->currentIndex(), separator);
        EXPECT_FALSE(w->chtMain->Repaint());
        EXPECT_FALSE(w->chtMain->isHidden());
        EXPECT_EQ(SliceValues(w->chtMain), before);
        ExpectStates(w, false, false);
    }
}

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
    Choose(w->cmbInstrument, QStringLiteral("Option"));
    EXPECT_TRUE(w->chtMain->isHidden());
    EXPECT_EQ(w->lblInformation->text(), frmCharts::NoDataText());
    Choose(w->cmbAccount, 0);
    EXPECT_FALSE(w->chtMain->isHidden());
    EXPECT_TRUE(w->lblInformation->text().isEmpty());
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{50}));
}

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
    EXPECT_EQ(percentTexts, (QStringList{"25%", "75%"}));
    EXPECT_EQ(dollarTexts, (QStringList{QStringLiteral("ABC ") + Money(100), QStringLiteral("XYZ ") + Money(300)}));
    ExpectStates(w, false, true);
}

TEST_F(ChartsWindowTest, TheInstrumentPieKeepsTheStatesAndStillFilters)
{
    Open(xyz, share, acc1, 300);
    Open(abc, option, acc2, 100);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->cmbAccount->setCurrentIndex(w->cmbAccount->findText(QStringLiteral("Second")));
    Choose(w->cmbChtType, 4);
    ExpectStates(w, false, false);
    Choose(w->cmbChtType, 3);
    ExpectStates(w, false, false);
    EXPECT_EQ(SliceValues(w->chtMain), (std::vector<double>{100}));
    EXPECT_EQ(w->chtMain->ColumnLabelAt(1), QStringLiteral("Option"));
}

TEST_F(ChartsWindowTest, TheBreakdownAndItsStates)
{
    Open(xyz, share, acc1, 300);
    Ledger(acc1, Day(2024, 6, 1), 5000.0);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    Choose(w->cmbChtType, 4);
    ExpectStates(w, false, false);
    EXPECT_EQ(Pies(w->chtMain).size(), 1u);
    EXPECT_EQ(w->chtMain->ColumnCount(), 3);
    EXPECT_EQ(w->chtMain->ColumnLabelAt(2), QStringLiteral("Margin required ") + Money(0));
    EXPECT_EQ(w->chtMain->ColumnLabelAt(3),
              QStringLiteral("'Main' account equity ") + Money(5000) + QStringLiteral("   "));
    EXPECT_EQ(w->chtMain->PointLabelText(3, 1), QStringLiteral("94%"));
    EXPECT_TRUE(w->chtMain->Title().isEmpty());
}

TEST_F(ChartsWindowTest, SlicesTakeDistinctColoursFromOneGenerator)
{
    for (int i = 0; i < 6; ++i)
        Open(Code(QStringLiteral("C%1").arg(i)), share, acc1, 100 + i);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->SeedSliceColours(42);
    Choose(w->cmbChtType, 0);
    std::set<QRgb> colours;
    for (QPieSlice *slice : Pies(w->chtMain).front()->slices())
        colours.insert(slice->brush().color().rgb());
    EXPECT_EQ(colours.size(), 6u);
    // The same seed gives the same slices again.
    const auto first = *w->chtMain->SeriesStyle(1).fillColor;
    w->SeedSliceColours(42);
    Choose(w->cmbChtType, 0);
    EXPECT_EQ(*w->chtMain->SeriesStyle(1).fillColor, first);
}

TEST_F(ChartsWindowTest, AWindowSmallerThanTheMarginsKeepsWorking)
{
    Open(xyz, share, acc1, 300);
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    w->show();
    w->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->chtMain->geometry(), QRect(80 / 15, 1000 / 15, (900 * 15 - 140) / 15, (600 * 15 - 2500) / 15));
    EXPECT_EQ(w->fraMonth->y(), (600 * 15 - 1500) / 15);
    EXPECT_EQ(w->btnCancel->x(), (900 * 15 - 2700) / 15);
    const QRect kept = w->chtMain->geometry();
    w->resize(300, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->chtMain->geometry(), kept);
    Choose(w->cmbChtType, 1);
    EXPECT_FALSE(w->chtMain->isHidden());
}

TEST_F(ChartsWindowTest, CloseReleasesTheOneInstance)
{
    frmCharts *w = OpenWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(OpenWindow(), w);
    w->btnCancel->click();
    Drain();
    EXPECT_FALSE(IsFormLoaded(frmCharts::FormName()));
}

} // namespace

/*
 * Drives the chart control through its grid of cells and its setters, then reads back the Qt
 * Charts objects it builds: series, axes, legend markers and text items. A test writes cells by
 * choosing a current row and column, picks a type, and calls `chart()`, which first draws the
 * changes still waiting and then hands over the `QChart` to inspect. Settings, labels and cell
 * values stay in the control from one call to the next, so later steps of a test build on earlier
 * ones. Checks on visible legend markers or pixels need the widget shown and settled first.
 */
#include "controls/chart/Chart.h"

#include "ErrorOf.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace zv::controls;
using zvtest::ErrorOf;

namespace {

// Keeps the chart's own order and leaves out series of other kinds, so an empty result means that
// none of type T is there. The pointers still belong to the chart; fetch them again after a
// change, since a rebuild may replace the series.
template <typename T>
std::vector<T *> SeriesOf(QChart *chart)
{
    std::vector<T *> out;
    for (QAbstractSeries *s : chart->series())
        if (auto *t = qobject_cast<T *>(s))
            out.push_back(t);
    return out;
}

// Answers with the first bar category axis found. An empty list also comes back when the
// horizontal axis is of another type, which the test with 40000 bars uses to show that no category
// axis was made.
QStringList Categories(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(axis))
            return c->categories();
    return {};
}

// Gives null both when no axis stands on that side and when the one there is not a value axis. A
// `QCategoryAxis` passes the cast because it derives from `QValueAxis`, so the regional test can
// narrow the result further.
QValueAxis *ValueAxis(QChart *chart, Qt::Alignment side)
{
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        if (axis->alignment() == side)
            return qobject_cast<QValueAxis *>(axis);
    return nullptr;
}

// Looks at the direct children of the chart only. Simple text items are not `QObject`s, so
// `qobject_cast` cannot find them and `dynamic_cast` is needed.
QStringList LabelTexts(QChart *chart)
{
    QStringList out;
    for (QGraphicsItem *item : chart->childItems())
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            out << text->text();
    return out;
}

// A grid filled row by row from a table; series-in-rows, labels "S1".. and "C1"..
class ChartTest : public ::testing::Test {
protected:
    // Needs at least one row, and rows no shorter than the first, which sets the column count. A
    // null entry skips the write, so the cell keeps whatever it held; in a fresh chart that is no
    // value. Afterwards the last cell is the current one.
    void Fill(const std::vector<std::vector<const char *>> &cells)
    {
        chart.SetRowCount(int(cells.size()));
        chart.SetColumnCount(int(cells[0].size()));
        for (int r = 1; r <= chart.RowCount(); ++r) {
            chart.SetRow(r);
            chart.SetRowLabel(QStringLiteral("S%1").arg(r));
            for (int c = 1; c <= chart.ColumnCount(); ++c) {
                chart.SetColumn(c);
                if (r == 1)
                    chart.SetColumnLabel(QStringLiteral("C%1").arg(c));
                if (cells[r - 1][c - 1])
                    chart.SetData(cells[r - 1][c - 1]);
            }
        }
    }

    // Draws what is waiting and lets the chart lay out and drop what it replaced, as the event loop would.
    void Settle()
    {
        chart.chart();
        // Outside a running event loop `processEvents` does not carry out `deleteLater`, so the
        // deferred deletes are sent by name. Without this, replaced series and items could outlive
        // the rebuild and show up in later checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Google Test makes a new fixture for each test, so grid and settings start from their
    // defaults every time.
    Chart chart;
};

} // namespace

TEST_F(ChartTest, GridCountsCurrentCellAndAutomaticAdvance)
{
    EXPECT_EQ(chart.RowCount(), 1);
    EXPECT_EQ(chart.ColumnCount(), 1);
    chart.SetRowCount(3);
    chart.SetColumnCount(2);
    EXPECT_EQ(chart.RowCount(), 3);
    EXPECT_EQ(chart.ColumnCount(), 2);
    EXPECT_EQ(chart.SeriesCount(), 2); // series are the columns unless in rows

    chart.SetAutoIncrement(true);
    chart.SetRow(1);
    chart.SetColumn(1);
    for (int i = 1; i <= 7; ++i) // six cells, then round to the first
        chart.SetData(QString::number(i));
    // The column moves fastest: 2 goes to (1, 2), 3 to (2, 1) and 6 to (3, 2). The seventh write
    // wraps and replaces the 1 in the first cell, which leaves (1, 2) as the current cell.
    EXPECT_EQ(chart.CellValue(1, 1), 7.0);
    EXPECT_EQ(chart.CellValue(1, 2), 2.0);
    EXPECT_EQ(chart.CellValue(2, 1), 3.0);
    EXPECT_EQ(chart.CellValue(3, 2), 6.0);
    EXPECT_EQ(chart.Row(), 1);
    EXPECT_EQ(chart.Column(), 2);

    chart.SetAutoIncrement(false);
    chart.SetRow(2);
    // The column is still 2 from the automatic advance, so the 9 lands in (2, 2). With the advance
    // off, the position stays there and `Data` reads the same cell back.
    chart.SetData("9");
    EXPECT_EQ(chart.Row(), 2);
    EXPECT_EQ(chart.Column(), 2);
    EXPECT_EQ(chart.Data(), 9.0);

    chart.SetRowLabel("second");
    chart.SetColumnLabel("two");
    chart.SetColumnLabelCount(2);
    EXPECT_EQ(chart.RowLabelAt(2), "second");
    EXPECT_EQ(chart.ColumnLabel(), "two");
    EXPECT_EQ(chart.ColumnLabelCount(), 2);

    // Shrinking drops what lies beyond; growing again gives cells without a value.
    chart.SetRowCount(1);
    // The current row was 2 and no longer exists, so it is pulled back to the last row left.
    EXPECT_EQ(chart.Row(), 1);
    chart.SetRowCount(3);
    // This cell held 9 and its row was labelled "second" before the shrink; neither may come back
    // when the row does.
    EXPECT_FALSE(chart.CellValue(2, 2).has_value());
    EXPECT_EQ(chart.RowLabelAt(2), "");
    EXPECT_EQ(chart.CellValue(1, 1), 7.0);

    // A count of 0 is a grid without cells, grown one at a time as the breakdown pie does.
    chart.SetColumnCount(0);
    EXPECT_EQ(chart.ColumnCount(), 0);
    // Without columns the current column is 0, a position that names no cell, and so the write
    // below is refused with a subscript error.
    EXPECT_EQ(chart.Column(), 0);
    EXPECT_EQ(ErrorOf([&] { chart.SetData("1"); }), zv::err::SubscriptRange);
    chart.SetColumnCount(chart.ColumnCount() + 1);
    // Selects the column just added, since the current column was 0 while the grid was empty.
    chart.SetColumn(chart.ColumnCount());
    chart.SetData("5");
    EXPECT_EQ(chart.CellValue(chart.Row(), 1), 5.0);
}

TEST_F(ChartTest, BadCountsAndPositionsAreErrorsThatChangeNothing)
{
    chart.SetRowCount(2);
    chart.SetColumnCount(2);
    EXPECT_EQ(ErrorOf([&] { chart.SetRowCount(-1); }), zv::err::InvalidCall);
    EXPECT_EQ(ErrorOf([&] { chart.SetColumnCount(Chart::kMaxCount + 1); }), zv::err::InvalidCall);
    // `ErrorOf` gives 0 when nothing is raised. This call succeeds and leaves the grid at two rows
    // by `kMaxCount` columns, which the checks below rely on.
    EXPECT_EQ(ErrorOf([&] { chart.SetColumnCount(Chart::kMaxCount); }), 0);
    // Each count is allowed by itself, but the limit also covers their product: `kMaxCount` rows
    // on top of `kMaxCount` columns is refused, and the row count stays 2.
    EXPECT_EQ(ErrorOf([&] { chart.SetRowCount(Chart::kMaxCount); }), zv::err::InvalidCall); // too many cells
    EXPECT_EQ(chart.RowCount(), 2);
    EXPECT_EQ(chart.ColumnCount(), Chart::kMaxCount);
    EXPECT_EQ(ErrorOf([&] { chart.SetColumnLabelCount(-1); }), zv::err::InvalidCall);

    for (int bad : {0, 3, -5}) {
        EXPECT_EQ(ErrorOf([&] { chart.SetRow(bad); }), zv::err::SubscriptRange) << bad;
        // Row 3 is one past the two rows, but 3 is a valid series number here, so for that round
        // the style is asked for one past `kMaxCount` instead.
        EXPECT_EQ(ErrorOf([&] { chart.SeriesStyle(bad == 3 ? Chart::kMaxCount + 1 : bad); }), zv::err::SubscriptRange);
    }
    EXPECT_EQ(ErrorOf([&] { chart.SetColumn(Chart::kMaxCount + 1); }), zv::err::SubscriptRange);
    // The refused `SetRow` calls have not moved the current row from where it started.
    EXPECT_EQ(chart.Row(), 1);
}

TEST_F(ChartTest, CellTextIsReadWithTheRuntimeParser)
{
    // Currency signs and grouping commas are read over, and parentheses make the amount negative,
    // so "($1.00)" is -1. The whole text has to be a number: "12abc" gives no value, not 12. No
    // value is also different from the 0 that "0" gives.
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5},  {" 12.5", 12.5},       {"-$1,234.50", -1234.5}, {"($1.00)", -1.0},       {"0", 0.0},
        {"1E+20", 1e20}, {"abc", std::nullopt}, {"", std::nullopt},      {"12abc", std::nullopt},
    };
    for (const auto &c : cases) {
        chart.SetData("99"); // text that is no number leaves no value behind
        chart.SetData(c.text);
        EXPECT_EQ(chart.Data(), c.value) << c.text;
    }
}

TEST_F(ChartTest, SeriesAreRowsOrColumnsAndTheOtherLabelsAreCategories)
{
    Fill({{"1", "2", "3"}, {"4", "5", "6"}});
    chart.SetType(ChartType::Bar2D);

    chart.SetSeriesInRows(true);
    auto bars = SeriesOf<QBarSeries>(chart.chart());
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->count(), 2);
    EXPECT_EQ(bars[0]->barSets()[1]->label(), "S2");
    // Second row, third column. The same cell is looked up again below with the roles exchanged,
    // as set 2 at position 1, and must give 6 both times.
    EXPECT_EQ(bars[0]->barSets()[1]->at(2), 6.0);
    EXPECT_EQ(Categories(chart.chart()), QStringList({"C1", "C2", "C3"}));

    chart.SetSeriesInRows(false);
    // Fetched again because the new orientation means new bar sets: three of two values, where
    // there were two of three.
    bars = SeriesOf<QBarSeries>(chart.chart());
    ASSERT_EQ(bars[0]->count(), 3);
    EXPECT_EQ(bars[0]->barSets()[2]->label(), "C3");
    EXPECT_EQ(bars[0]->barSets()[2]->at(1), 6.0);
    EXPECT_EQ(Categories(chart.chart()), QStringList({"S1", "S2"}));
    EXPECT_EQ(chart.SeriesCount(), 3);
}

TEST_F(ChartTest, EachTypeBuildsItsQtSeries)
{
    // The null leaves row S1 without a value in column C3, and the three families treat that gap
    // differently: a bar set holds 0 to keep its positions, a line skips the point, and a pie has
    // no slice.
    Fill({{"1", "-2", nullptr}, {"3", "4", "5"}});
    chart.SetSeriesInRows(true);
    for (ChartType type : {ChartType::Bar2D, ChartType::Bar3D}) {
        chart.SetType(type);
        auto bars = SeriesOf<QBarSeries>(chart.chart());
        ASSERT_EQ(bars.size(), 1u);
        // Counts series of all kinds, so a series left over from the type drawn before would be
        // noticed.
        ASSERT_EQ(chart.chart()->series().size(), 1);
        EXPECT_EQ(bars[0]->barSets()[0]->at(1), -2.0);
        EXPECT_EQ(bars[0]->barSets()[0]->at(2), 0.0); // no value: no bar
        QValueAxis *axis = ValueAxis(chart.chart(), Qt::AlignLeft);
        ASSERT_NE(axis, nullptr);
        // The axis has to take in the whole data range, from -2 to 5, but may be rounded outwards.
        EXPECT_LE(axis->min(), -2.0);
        EXPECT_GE(axis->max(), 5.0);
    }
    for (ChartType type : {ChartType::Line2D, ChartType::Line3D}) {
        chart.SetType(type);
        auto lines = SeriesOf<QLineSeries>(chart.chart());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->name(), "S1");
        EXPECT_EQ(lines[0]->points(), QList<QPointF>({{0, 1}, {1, -2}})); // the unwritten point is left out
        EXPECT_EQ(lines[1]->points(), QList<QPointF>({{0, 3}, {1, 4}, {2, 5}}));
        EXPECT_EQ(Categories(chart.chart()), QStringList({"C1", "C2", "C3"}));
    }
    chart.SetType(ChartType::Pie2D);
    auto pies = SeriesOf<QPieSeries>(chart.chart());
    ASSERT_EQ(pies.size(), 3u); // a pie per category
    // Only S2 has a value in C3, so the third pie has one slice.
    EXPECT_EQ(pies[2]->count(), 1);
    // A part below zero has no room in a pie: it is left out, and its legend entry says so.
    ASSERT_EQ(pies[1]->count(), 2);
    // The -2 of S1 stays as a slice of value 0 with its label hidden. It takes no room, yet still
    // gives the legend a marker to carry the notice.
    EXPECT_EQ(pies[1]->slices()[0]->value(), 0.0);
    EXPECT_FALSE(pies[1]->slices()[0]->isLabelVisible());
    EXPECT_EQ(pies[1]->slices()[1]->value(), 4.0);
    const QList<QLegendMarker *> markers = chart.chart()->legend()->markers(pies[1]);
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->label(), "Below zero, not drawn: S1");
    chart.SetPointsLabelLocation(2, LabelLocation::Outside);
    chart.SetPointsLabelComponent(2, labelPercent);
    chart.SetPointsPercentFormat(2, "0%");
    // S2 has 4 in this category and the -2 beside it is not counted, so the share is 4 of 4. Bars
    // and lines reckon differently and count a negative value by its size.
    EXPECT_EQ(chart.PointLabelText(2, 2), "100%"); // of the parts drawn
    EXPECT_EQ(chart.PointLabelText(1, 2), "");
    // Pies have no axes, so the ones built for the bars and lines before must be gone.
    EXPECT_TRUE(chart.chart()->axes().isEmpty());
}

TEST_F(ChartTest, RepeatedCategoryLabelsAreKeptApart)
{
    chart.SetColumnCount(1);
    chart.SetRowCount(12); // more than ten trades: every label empty
    for (int r = 1; r <= 12; ++r) {
        chart.SetRow(r);
        chart.SetRowLabel(r == 5 ? "XYZ.AX" : "");
        chart.SetData(QString::number(r));
    }
    const QStringList categories = Categories(chart.chart());
    // `QBarCategoryAxis` ignores a category it already has, so eleven equal empty labels would
    // shrink to one and the bars would no longer match their names. Twelve entries, with row 5
    // still at index 4, show that the labels were made distinct.
    EXPECT_EQ(categories.size(), 12);
    EXPECT_EQ(categories[4], "XYZ.AX");
    // No type has been set, so this also relies on a new chart drawing bars.
    EXPECT_EQ(SeriesOf<QBarSeries>(chart.chart())[0]->barSets()[0]->count(), 12);
}

// Sixteen month names: beside each other on a wide chart, turned upright on a narrow one, never cut
// by the axis at any width between.
TEST_F(ChartTest, CategoryNamesTooWideForTheirShareOfTheAxisAreTurned)
{
    chart.SetSeriesInRows(true);
    chart.SetType(ChartType::Line2D);
    chart.SetRowCount(1);
    chart.SetColumnCount(16);
    chart.SetRow(1);
    const QStringList months{"Mar 23", "Apr 23", "May 23", "Jun 23", "Jul 23", "Aug 23", "Sep 23", "Oct 23",
                             "Nov 23", "Dec 23", "Jan 24", "Feb 24", "Mar 24", "Apr 24", "May 24", "Jun 24"};
    for (int c = 1; c <= 16; ++c) {
        chart.SetColumn(c);
        chart.SetData(QString::number(c * 10));
        chart.SetColumnLabel(months[c - 1]);
    }
    // Goes from narrow to wide and back to narrow, so that the labels must be turned both ways on
    // the same chart and not just once.
    for (const auto &[width, angle] : {std::pair{600, -90}, std::pair{1600, 0}, std::pair{500, -90}}) {
        SCOPED_TRACE(width);
        chart.resize(width, 400);
        chart.show();
        Settle();
        QAbstractAxis *axis = chart.chart()->axes(Qt::Horizontal).value(0);
        auto *categories = qobject_cast<QBarCategoryAxis *>(axis);
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->labelsAngle(), angle);
    }
    // Whatever the width, the axis itself finds no name cut.
    for (int width = 500; width <= 1600; width += 25) {
        SCOPED_TRACE(width);
        chart.resize(width, 400);
        // Turning the names changes the room they take, which changes the layout and may change
        // the fit again. Several passes let this come to rest before the axis is asked.
        for (int pass = 0; pass < 4; ++pass)
            Settle();
        auto *categories = qobject_cast<QBarCategoryAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(categories, nullptr);
        EXPECT_FALSE(categories->labelsTruncated()) << categories->labelsAngle() << " degrees";
    }
}

// A bar for every trade of a long record: more bars than the old 16-bit count, on a plain axis
// over the same positions, since unlabelled categories would only merge into a block.
TEST_F(ChartTest, ManyUnlabelledBarsDrawOnAPlainAxis)
{
    const int bars = 40000;
    chart.SetColumnCount(1);
    chart.SetRowCount(bars);
    for (int r = 1; r <= bars; ++r) {
        chart.SetRow(r);
        // Runs through -3 to 3, so the bars lie on both sides of zero.
        chart.SetData(QString::number(r % 7 - 3));
    }
    QChart *drawn = chart.chart();
    EXPECT_TRUE(Categories(drawn).isEmpty());
    auto *axis = qobject_cast<QValueAxis *>(drawn->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    // Bars are centred on positions 0 to 39999, and half a step is added at each end so that the
    // first and last are not cut: -0.5 to 39999.5.
    EXPECT_EQ(axis->min(), -0.5);
    EXPECT_EQ(axis->max(), bars - 0.5);
    EXPECT_EQ(SeriesOf<QBarSeries>(drawn)[0]->barSets()[0]->count(), bars);
}

// The option layout of the win/loss chart: puts in column 1, calls in column 2, each pie with
// its own two slices and the other two cells never written.
TEST_F(ChartTest, PieDrawsAPiePerCategoryAndNoSliceForAnUnwrittenCell)
{
    chart.SetSeriesInRows(true);
    chart.SetRowCount(1);
    chart.SetColumnCount(1);
    chart.SetShowLegend(true);
    chart.SetType(ChartType::Pie2D);
    chart.SetColumnCount(2);
    chart.SetRowCount(4);
    const char *labels[] = {"# Put Wins = 3  ", "# Put Losses = 1  ", "# Call Wins  = 2  ", "# Call Losses  = 2  "};
    const char *values[] = {"3", "1", "2", "2"};
    // Rows are the series and columns the categories. Rows 1 and 2 are written in column 1 and
    // rows 3 and 4 in column 2, so each series has a value in just one of the two pies.
    for (int r = 1; r <= 4; ++r) {
        chart.SetColumn(r <= 2 ? 1 : 2);
        chart.SetColumnLabel(r <= 2 ? "Puts" : "Calls");
        chart.SetRow(r);
        chart.SetData(values[r - 1]);
        chart.SetRowLabel(labels[r - 1]);
    }
    for (int s = 1; s <= chart.RowCount(); ++s) {
        chart.SetPointsLabelLocation(s, LabelLocation::Outside);
        chart.SetPointsLabelComponent(s, labelPercent);
        chart.SetPointsPercentFormat(s, "0%");
        chart.SetPointsLabelFontSize(s, 10);
        // Colour goes with the series number: odd rows, the wins, are green and even rows, the
        // losses, red.
        chart.SetPointsFillColor(s, s % 2 ? ChartColor{0, 200, 0} : ChartColor{200, 0, 0});
    }

    chart.show(); // markers show only on a shown, laid out legend
    Settle();
    auto pies = SeriesOf<QPieSeries>(chart.chart());
    ASSERT_EQ(pies.size(), 2u);
    ASSERT_EQ(pies[0]->count(), 2);
    ASSERT_EQ(pies[1]->count(), 2);
    // Puts are 3 and 1, so 3 of 4 is 75% and 1 of 4 is 25%; calls are 2 and 2, so 50% each.
    EXPECT_EQ(pies[0]->slices()[0]->label(), "75%");
    EXPECT_EQ(pies[0]->slices()[1]->label(), "25%");
    EXPECT_EQ(pies[1]->slices()[1]->label(), "50%");
    EXPECT_TRUE(pies[0]->slices()[0]->isLabelVisible());
    EXPECT_EQ(pies[0]->slices()[0]->labelPosition(), QPieSlice::LabelOutside);
    EXPECT_EQ(pies[0]->slices()[0]->color(), QColor(0, 200, 0));
    // Slice 1 of the second pie is row 4, because the unwritten rows 1 and 2 take no place there.
    // It must still have the colour of series 4, not that of its index.
    EXPECT_EQ(pies[1]->slices()[1]->color(), QColor(200, 0, 0));
    EXPECT_EQ(pies[0]->slices()[0]->labelFont().pointSize(), 10);

    QStringList legend;
    for (QLegendMarker *marker : chart.chart()->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    // One visible entry per series, in row order, with the label text unchanged down to its double
    // and trailing spaces.
    EXPECT_EQ(legend, QStringList(std::begin(labels), std::end(labels)));
    const QStringList texts = LabelTexts(chart.chart());
    EXPECT_TRUE(texts.contains("Puts"));
    EXPECT_TRUE(texts.contains("Calls"));

    // A pie of one row, one series per column: one pie with a slice per column.
    chart.SetSeriesInRows(false);
    chart.SetRowCount(1);
    chart.SetRow(1);
    chart.SetRowLabel("");
    EXPECT_EQ(SeriesOf<QPieSeries>(chart.chart()).size(), 1u);
    EXPECT_EQ(SeriesOf<QPieSeries>(chart.chart())[0]->count(), 1); // column 2 of row 1 was never written
}

TEST_F(ChartTest, NothingIsRebuiltWhileRepaintingIsOff)
{
    Fill({{"1", "2"}});
    chart.SetSeriesInRows(true);
    chart.SetTitle("before");
    // Kept so that the pointer can be compared later: the same address means that the series was
    // not rebuilt.
    QBarSeries *before = SeriesOf<QBarSeries>(chart.chart())[0];

    chart.SetRepaint(false);
    chart.SetType(ChartType::Line2D);
    chart.SetTitle("after");
    // `Fill` left column 2 current, so the first cell has to be chosen before it is overwritten.
    chart.SetColumn(1);
    chart.SetData("7");
    QCoreApplication::processEvents();
    ASSERT_EQ(chart.chart()->series().size(), 1);
    EXPECT_EQ(chart.chart()->series()[0], before);
    EXPECT_EQ(chart.chart()->title(), "before");
    // The grid already holds 7 here, while the drawn bar set still has the 1 from before
    // repainting was turned off.
    EXPECT_EQ(before->barSets()[0]->at(0), 1.0);

    chart.SetRepaint(true); // drawn at once
    ASSERT_EQ(SeriesOf<QLineSeries>(chart.chart()).size(), 1u);
    EXPECT_EQ(SeriesOf<QLineSeries>(chart.chart())[0]->at(0).y(), 7.0);
    EXPECT_EQ(chart.chart()->title(), "after");

    // With repainting on, changes are drawn once control is back in the event loop.
    chart.SetTitle("later");
    QCoreApplication::processEvents();
    // `chart()` would itself draw what is waiting and so hide whether the event loop did. The
    // title is therefore read through the view.
    EXPECT_EQ(chart.View()->chart()->title(), "later");
}

TEST_F(ChartTest, AxisTitlesAndTheSecondaryAxis)
{
    Fill({{"1", "2"}, {"300", "400"}});
    chart.SetSeriesInRows(true);
    chart.SetType(ChartType::Line2D);
    chart.SetAxisTitle(ChartAxis::Category, "Secuirty Price");
    chart.SetAxisTitle(ChartAxis::Value, "Profit/Loss");
    chart.SetAxisTitle(ChartAxis::SecondValue, "Delta");
    chart.SetAxisTitleTextLayout(ChartAxis::Value, 2);
    EXPECT_EQ(chart.AxisTitleTextLayout(ChartAxis::Value), 2);
    EXPECT_EQ(ValueAxis(chart.chart(), Qt::AlignRight), nullptr); // no series on it: not shown

    // Moves series 1, with values 1 and 2, to the right axis, while series 2 with 300 and 400
    // stays on the left.
    chart.SetSeriesSecondaryAxis(1, true);
    chart.SetSeriesPenColor(1, {255, 0, 0});
    chart.SetSeriesPenWidth(1, 30);
    QValueAxis *left = ValueAxis(chart.chart(), Qt::AlignLeft);
    QValueAxis *right = ValueAxis(chart.chart(), Qt::AlignRight);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->titleText(), "Profit/Loss");
    EXPECT_EQ(right->titleText(), "Delta");
    EXPECT_EQ(chart.chart()->axes(Qt::Horizontal)[0]->titleText(), "Secuirty Price");
    auto lines = SeriesOf<QLineSeries>(chart.chart());
    EXPECT_TRUE(lines[0]->attachedAxes().contains(right));
    EXPECT_TRUE(lines[1]->attachedAxes().contains(left));
    EXPECT_EQ(lines[0]->pen().color(), QColor(255, 0, 0));
    // 15 twips make a pixel at 96 dots per inch, so 30 twips are 2 pixels.
    EXPECT_DOUBLE_EQ(lines[0]->pen().widthF(), 2.0); // 30 twips
    EXPECT_LE(right->max(), 10.0); // scaled to its own series only
    EXPECT_GE(left->max(), 400.0);

    // Bars: one bar series per axis.
    chart.SetType(ChartType::Bar3D);
    chart.SetShowLegend(true);
    chart.show();
    Settle();
    auto bars = SeriesOf<QBarSeries>(chart.chart());
    // The primary axis comes first, so S2 is in `bars[0]` and S1 in `bars[1]`; the index is no
    // longer the series number.
    ASSERT_EQ(bars.size(), 2u);
    ASSERT_EQ(bars[0]->count(), 1);
    EXPECT_EQ(bars[0]->barSets()[0]->label(), "S2");
    EXPECT_EQ(bars[0]->barSets()[0]->at(1), 400.0);
    EXPECT_EQ(bars[1]->barSets()[0]->at(1), 2.0);
    EXPECT_TRUE(bars[1]->attachedAxes().contains(ValueAxis(chart.chart(), Qt::AlignRight)));
    // Hidden markers are passed over, as what counts is what the reader sees: one entry for each
    // of the two series, although they are spread over two bar series.
    int shown = 0;
    for (QLegendMarker *marker : chart.chart()->legend()->markers())
        shown += marker->isVisible();
    EXPECT_EQ(shown, 2);
}

TEST_F(ChartTest, PointLabelsUseTheRuntimeFormats)
{
    Fill({{"1234.5", "-20"}, {"3", "60"}});
    chart.SetSeriesInRows(true);
    // All cases read S1 in C1, which is 1234.5. An empty value format gives the plain number, and
    // combined parts are joined with a space, the value before the category name. The percentage
    // is 1234.5 of 1237.5, about 99.8%, which "0%" rounds to 100%.
    const struct {
        int components;
        const char *percentFormat;
        const char *valueFormat;
        const char *expected;
    } cases[] = {
        {labelValue, "", "$####,####.00", "$1,234.50"},
        {labelValue, "", "", "1234.5"},
        {labelValue, "", "currency", "$1,234.50"},
        {labelPercent, "0%", "", "100%"},
        {labelSeriesName, "", "", "S1"},
        {labelValue | labelPointName, "", "#0.0", "1234.5 C1"},
    };
    // All four settings are written in each round because they stay on the series, and one left
    // from the round before would change the text.
    for (const auto &c : cases) {
        chart.SetPointsLabelLocation(1, LabelLocation::Outside);
        chart.SetPointsLabelComponent(1, c.components);
        chart.SetPointsPercentFormat(1, c.percentFormat);
        chart.SetPointsValueFormat(1, c.valueFormat);
        EXPECT_EQ(chart.PointLabelText(1, 1), c.expected) << c.valueFormat << c.components;
    }
    chart.SetPointsLabelComponent(1, labelPercent);
    chart.SetPointsPercentFormat(1, "0%");
    // The total takes values without their sign: -20 of 20 + 60 is -25%.
    EXPECT_EQ(chart.PointLabelText(1, 2), "-25%"); // of the category's total size
    chart.SetPointsLabelLocation(1, LabelLocation::None);
    EXPECT_EQ(chart.PointLabelText(1, 2), "");

    // Bars and lines carry their labels as text items on the chart.
    chart.SetPointsLabelLocation(2, LabelLocation::Outside);
    chart.SetPointsValueFormat(2, "#0.00");
    chart.SetPointsLabelFontSize(2, 12);
    for (ChartType type : {ChartType::Bar2D, ChartType::Line2D}) {
        chart.SetType(type);
        // The exact list also shows that labels drawn for the previous type are removed when the
        // type changes.
        EXPECT_EQ(LabelTexts(chart.chart()), QStringList({"3.00", "60.00"}));
    }
    EXPECT_EQ(chart.SeriesStyle(2).labelFontSize, 12);
}

TEST_F(ChartTest, SettingsStayUntilChangedAndColoursWrap)
{
    chart.SetSeriesPenColor(1, {0, 0, 0});
    chart.SetSeriesPenWidth(1, 25);
    chart.SetPointsLabelTextLayout(1, 0);
    chart.SetBackdropFill(FillStyle::Brush, {246, 246, 246});
    chart.SetBackdropFrame(FrameStyle::ThickInner);
    chart.SetWallFill(FillStyle::Brush, {255, 255, 255});
    chart.SetBase(200, FillStyle::Brush, {0, 0, 255}, PenStyle::Solid);
    // Series are columns here, so at 0 there are no series at all, and the pen settings of series
    // 1 must outlast that.
    chart.SetColumnCount(0); // the style belongs to the series number
    chart.SetColumnCount(2);
    EXPECT_EQ(chart.SeriesStyle(1).penColor, (ChartColor{0, 0, 0}));
    EXPECT_EQ(chart.SeriesStyle(1).penWidthTwips, 25);
    EXPECT_EQ(chart.BaseHeight(), 200);
    EXPECT_EQ(chart.BasePen(), PenStyle::Solid);
    EXPECT_EQ(chart.chart()->backgroundBrush().color(), QColor(246, 246, 246));
    EXPECT_EQ(chart.chart()->backgroundPen().width(), 3);
    EXPECT_TRUE(chart.chart()->isPlotAreaBackgroundVisible());

    // Components wrap modulo 256 and are not clamped: 1199 - 4 * 256 = 175 and 3064 - 11 * 256 =
    // 248, while 53 is already in range. Below, -1 becomes 255 and 256 becomes 0.
    EXPECT_EQ((ChartColor{1199, 3064, 53}).ToQColor(), QColor(175, 248, 53));
    EXPECT_EQ((ChartColor{-1, 256, 255}).ToQColor(), QColor(255, 0, 255));
}

// Each kind drawn off screen; ZV_CHART_SHOTS names a folder to keep the pictures in.
TEST_F(ChartTest, BarLineAndPieDrawOffScreen)
{
    chart.resize(640, 420);
    chart.SetShowLegend(true);
    chart.SetTitle("Income from [01/12/2022] to [31/03/2024] including fees = $1,234.00");
    chart.SetBackdropFill(FillStyle::Brush, {246, 246, 246});
    chart.SetBackdropFrame(FrameStyle::ThickInner);
    chart.SetWallFill(FillStyle::Brush, {255, 255, 255});
    Fill({{"120", "-45.5", "300", "80", "($10.00)", "210"}, {"60", "90", "150", "-30", "40", "100"}});
    chart.SetSeriesInRows(true);
    chart.SetAxisTitle(ChartAxis::Value, "Profit & Loss");
    chart.SetAxisTitle(ChartAxis::Category, "Month");
    chart.SetPointsFillColor(1, {0, 200, 200});
    chart.SetSeriesPenColor(2, {0, 0, 255});
    chart.SetPointsLabelLocation(1, LabelLocation::Outside);
    chart.SetPointsValueFormat(1, "$####,####.00");
    chart.show();

    const QString folder = qEnvironmentVariable("ZV_CHART_SHOTS");
    // Settles first so that the picture shows the latest settings. With the variable unset the
    // folder is empty and nothing is written to disk.
    auto shoot = [&](const char *name) {
        Settle();
        const QImage image = chart.grab().toImage();
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
        return image;
    };
    // Tests one pixel in four and wants the exact colour, so smoothed edges do not count. An even
    // patch of 2 by 2 pixels is sure to be found; a thinner stroke can slip between the samples.
    auto hasColour = [](const QImage &image, QColor colour) {
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };

    chart.SetType(ChartType::Bar2D);
    QImage bar = shoot("bar");
    EXPECT_TRUE(hasColour(bar, QColor(0, 200, 200)));
    chart.SetType(ChartType::Line2D);
    // 45 twips are 3 pixels, wide enough for the coarse sampling in `hasColour` to meet the pure
    // pen colour.
    chart.SetSeriesPenWidth(2, 45);
    QImage line = shoot("line");
    EXPECT_TRUE(hasColour(line, QColor(0, 0, 255)));

    chart.SetSeriesInRows(false);
    chart.SetRowCount(2);
    chart.SetColumnCount(3);
    chart.SetType(ChartType::Pie2D);
    for (int s = 1; s <= 3; ++s) {
        chart.SetPointsLabelLocation(s, LabelLocation::Outside);
        chart.SetPointsLabelComponent(s, labelPercent);
        chart.SetPointsLabelFontSize(s, 10);
    }
    // Series 2 is now the second column, with -45.5 and 90. The negative part is not drawn, so the
    // red has to come from the second pie, where 90 of 60 + 90 + 150 is a 30% slice.
    chart.SetPointsFillColor(2, {200, 0, 0});
    QImage pie = shoot("pie");
    EXPECT_TRUE(hasColour(pie, QColor(200, 0, 0)));

    // Bars on both value axes, and repeated (empty) category labels.
    chart.SetType(ChartType::Bar3D);
    chart.SetSeriesSecondaryAxis(1, true);
    chart.SetPointsLabelComponent(1, labelValue);
    chart.SetPointsLabelLocation(2, LabelLocation::Outside);
    chart.SetPointsLabelComponent(2, labelValue);
    chart.SetAxisTitle(ChartAxis::SecondValue, "Delta");
    chart.SetRowCount(12);
    chart.SetColumnCount(2);
    for (int r = 1; r <= 12; ++r) {
        chart.SetRow(r);
        chart.SetRowLabel("");
        for (int c = 1; c <= 2; ++c) {
            chart.SetColumn(c);
            // Column 1 runs from 0.1 to 1.2 and column 2 from 90 down to -20, so the two axes need
            // very different ranges and one of them crosses zero.
            chart.SetData(QString::number(c == 1 ? r * 0.1 : 100 - r * 10));
        }
    }
    QImage both = shoot("two_axes");
    // The fill colour given to series 1 before the first picture must still apply after the
    // changes of type, orientation and grid size.
    EXPECT_TRUE(hasColour(both, QColor(0, 200, 200)));
}

// The value axis reads as the figures beside it: the regional grouping and decimal, with the places its
// steps need, where Qt writes "-100000000.0". Qt's nice range for -100,000,000 to 50,000,000 steps by
// 50,000,000 from -100,000,000; for -0.45 to 0.3 by 0.2 from -0.6 to 0.4.
TEST_F(ChartTest, TheValueAxisIsLabelledInTheRegionalForm)
{
    const struct {
        const char *locale;
        ChartType type;
        const char *low, *high;
        QStringList labels;
    } cases[] = {
        {"de_DE", ChartType::Bar2D, "-100000000", "50000000", {"-100.000.000", "-50.000.000", "0", "50.000.000"}},
        {"fr_FR", ChartType::Line2D, "-0,45", "0,3", {"-0,6", "-0,4", "-0,2", "0,0", "0,2", "0,4"}},
        {"C", ChartType::Bar2D, "-0.45", "0.3", {"-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4"}},
    };
    // The regional settings are shared by the whole process. A destructor puts them back even when
    // a failed `ASSERT` leaves the test early, so later tests do not run in another locale.
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // Has to come before `Fill`, because the cell texts are read with the current settings:
        // "-0,45" is a number only where the comma is the decimal sign.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        chart.SetType(c.type);
        Fill({{c.low, c.high}});
        auto *axis = qobject_cast<QCategoryAxis *>(ValueAxis(chart.chart(), Qt::AlignLeft));
        ASSERT_NE(axis, nullptr);
        // The number of decimals follows the step and is the same on the whole axis: a step of 0.2
        // writes zero as "0,0" or "0.0", while steps of 50,000,000 write a bare "0".
        EXPECT_EQ(axis->categoriesLabels(), c.labels);
    }
}

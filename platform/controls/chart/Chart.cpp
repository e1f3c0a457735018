/*
 * Turns a grid of cells, written through a current row and column, into a Qt Charts picture.
 * Changed() marks the picture dirty and, while repainting is on, queues one Flush, which rebuilds
 * axes, series, legend and labels from scratch. Bars and lines share one builder and pies have
 * another; both read the grid through ValueOf, which decides whether rows or columns are the
 * series. Labels and captions are items of their own, placed at the end of a build and again
 * whenever the plot area moves. Rows, columns, series and categories count from 1.
 */
#include "controls/chart/Chart.h"

#include "runtime/Error.h"
#include "runtime/Format.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace zv::controls {

namespace {
// A legend entry's name as given, before it was broken into lines.
constexpr char kPlainName[] = "zvPlainName";

constexpr double kTwipsPerPixel = 15.0;
constexpr double kBarWidth = 0.5; // QBarSeries' default share of a category
constexpr int kPlainCategoryAxisFrom = 2000;

// Brings any int into 0 to 255, the range QColor accepts. C++ keeps the sign in %, hence the
// second round: 300 gives 44, and -1 gives -1 + 256 = 255.
int Wrap(int part)
{
    return ((part % 256) + 256) % 256;
}

// The colours of series that were given none, by series number, so a series keeps its colour in
// every pie and in the legend.
const QColor &PaletteColor(int series)
{
    static const QColor palette[] = {
        QColor(31, 119, 180), QColor(255, 127, 14),  QColor(44, 160, 44),   QColor(214, 39, 40),  QColor(148, 103, 189),
        QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};
    // Series count from 1 and the ten colours repeat, so series 11 looks like series 1. A series
    // below 1 would index before the array; SeriesColor has passed CheckSeries by the time it
    // asks.
    return palette[(series - 1) % int(std::size(palette))];
}

// A value axis labelled in the regional number form ("-5.000.000" under de_DE), where Qt's own labels are
// C-form ("-5000000.0"): a label at each of the ticks the axis's nice range gives, with the places its step
// needs.
void LabelInRegionalForm(QCategoryAxis *axis)
{
    const int ticks = std::max(2, axis->tickCount());
    const double low = axis->min(), high = axis->max();
    const double step = (high - low) / (ticks - 1);
    // Enough decimals to tell neighbouring ticks apart, since QCategoryAxis wants unique labels. A
    // step of 0.5 gives ceil(0.30) = 1 place, 0.02 gives 2, and 5 gives a negative number raised
    // to 0. The 1e-9 keeps a step of 0.1 with a rounding error from asking for a second place.
    const int places = step > 0 ? std::max(0, int(std::ceil(-std::log10(step) - 1e-9))) : 0;
    axis->setStartValue(low);
    for (int i = 0; i < ticks; ++i) {
        // The last tick takes the axis's own end, so added-up rounding cannot push its label past
        // the range.
        double value = i == ticks - 1 ? high : low + i * step;
        if (std::fabs(value) < step * 1e-6)
            value = 0; // not "-0"
        axis->append(FormatNumber(Variant(value), places), value);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
}

bool IsBarType(ChartType type)
{
    return type == ChartType::Bar2D || type == ChartType::Bar3D;
}

// Category axes drop repeated names, so a repeat (an empty label above all) gets an invisible mark
// of its position.
QStringList UniqueNames(const QStringList &names)
{
    QSet<QString> seen;
    QStringList out;
    out.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names[i];
        if (seen.contains(name)) {
            // The mark is a word joiner followed by the position in binary, lowest bit first, as
            // zero-width characters. The second of two empty names has i = 1, so n = 2 and its
            // bits are 0, 1: U+200B, then U+200C.
            name += QChar(0x2060);
            for (qsizetype n = i + 1; n > 0; n >>= 1)
                name += QChar((n & 1) ? 0x200C : 0x200B);
            // A given name may already hold such a mark, so joiners are added until the result is
            // new.
            while (seen.contains(name))
                name += QChar(0x2060);
        }
        seen.insert(name);
        out.push_back(name);
    }
    return out;
}

// Qt Charts draws one plain outline, so the frame styles differ only in width and grey. The return
// after the switch covers a number cast to FrameStyle that names none of its values.
QPen FramePen(FrameStyle style)
{
    switch (style) {
    case FrameStyle::None: return QPen(Qt::NoPen);
    case FrameStyle::Single: return QPen(QColor(64, 64, 64), 1);
    case FrameStyle::Double: return QPen(QColor(64, 64, 64), 2);
    case FrameStyle::ThickInner: return QPen(QColor(96, 96, 96), 3);
    case FrameStyle::ThickOuter: return QPen(QColor(64, 64, 64), 4);
    }
    return QPen(Qt::NoPen);
}

} // namespace

QColor ChartColor::ToQColor() const
{
    return QColor(Wrap(red), Wrap(green), Wrap(blue));
}

// The view takes ownership of the chart, and the view is this widget's child, so neither is
// deleted here. The Changed() at the end queues the first build where repainting is on, so
// settings made right after construction are part of it.
Chart::Chart(QWidget *parent) : QWidget(parent)
{
    chart_ = new QChart;
    chart_->setBackgroundRoundness(0);
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignRight);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The legend comes first because its line breaks can alter the room left for the plot, on
    // which the label angles and positions depend.
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        FitLegend();
        TurnCategoryLabels();
        PlaceLabels();
    });
    Changed();
}

Chart::~Chart() = default;

// ---------------------------------------------------------------- the data grid

void Chart::CheckCounts(long long rows, long long cols) const
{
    // The counts are compared before they are multiplied, and the product is formed in long long,
    // so two large int counts cannot overflow on their way to the cell limit.
    if (rows < 0 || cols < 0 || rows > kMaxCount || cols > kMaxCount || rows * cols > kMaxCells)
        Raise(err::InvalidCall, QStringLiteral("Chart counts must lie between 0 and %1, for at most %2 cells")
                                    .arg(kMaxCount)
                                    .arg(kMaxCells));
}

// Cells and labels beyond the new count are dropped for good: shrinking and growing again gives
// empty rows. The check runs before anything is altered.
void Chart::SetRowCount(int rows)
{
    CheckCounts(rows, cols_);
    rows_ = rows;
    // A cell's key holds its row in the upper 32 bits and its column in the lower 32, so the row
    // is read by shifting and, in SetColumnCount, the column by cutting to quint32.
    for (auto it = cells_.begin(); it != cells_.end();)
        it = int(it.key() >> 32) > rows ? cells_.erase(it) : std::next(it);
    for (auto it = rowLabels_.begin(); it != rowLabels_.end();)
        it = it.key() > rows ? rowLabels_.erase(it) : std::next(it);
    // The current row is 0 only while there are no rows. Going from 0 to 5 rows makes it 1, and
    // going from 5 to 3 with row 5 current makes it 3.
    row_ = rows == 0 ? 0 : std::clamp(row_, 1, rows);
    Changed();
}

void Chart::SetColumnCount(int cols)
{
    CheckCounts(rows_, cols);
    cols_ = cols;
    for (auto it = cells_.begin(); it != cells_.end();)
        it = int(quint32(it.key())) > cols ? cells_.erase(it) : std::next(it);
    for (auto it = colLabels_.begin(); it != colLabels_.end();)
        it = it.key() > cols ? colLabels_.erase(it) : std::next(it);
    col_ = cols == 0 ? 0 : std::clamp(col_, 1, cols);
    Changed();
}

// A series is a row or a column of the grid depending on seriesInRows_, so the orientation has to
// be set before the count for the count to reach the intended side.
void Chart::SetSeriesCount(int count)
{
    if (seriesInRows_)
        SetRowCount(count);
    else
        SetColumnCount(count);
}

void Chart::SetRow(int row)
{
    if (row < 1 || row > rows_)
        Raise(err::SubscriptRange, QStringLiteral("Chart row %1 is outside 1 to %2").arg(row).arg(rows_));
    row_ = row;
}

void Chart::SetColumn(int col)
{
    if (col < 1 || col > cols_)
        Raise(err::SubscriptRange, QStringLiteral("Chart column %1 is outside 1 to %2").arg(col).arg(cols_));
    col_ = col;
}

// Writes the current cell. Text that is no finite number empties the cell instead of storing 0,
// and the builders tell the two apart: an empty cell gets no label, no line point and no pie
// slice.
void Chart::SetData(const QString &text)
{
    if (row_ < 1 || col_ < 1)
        Raise(err::SubscriptRange, QStringLiteral("The chart has no cells"));
    double value = 0;
    if (TryParseNumber(text, value) && std::isfinite(value))
        cells_.insert(Key(row_, col_), value);
    else
        cells_.remove(Key(row_, col_));
    // Walks along the row, then to the next one, and from the last cell back to the first. In a
    // grid of 2 rows and 3 columns, (1,3) is followed by (2,1), and (2,3) by (1,1).
    if (autoIncrement_ && ++col_ > cols_) {
        col_ = 1;
        if (++row_ > rows_)
            row_ = 1;
    }
    Changed();
}

std::optional<double> Chart::CellValue(int row, int col) const
{
    auto it = cells_.constFind(Key(row, col));
    if (it == cells_.constEnd())
        return std::nullopt;
    return *it;
}

void Chart::SetRowLabel(const QString &label)
{
    if (row_ < 1)
        Raise(err::SubscriptRange, QStringLiteral("The chart has no rows"));
    rowLabels_.insert(row_, label);
    Changed();
}

QString Chart::RowLabelAt(int row) const
{
    return rowLabels_.value(row);
}

void Chart::SetColumnLabel(const QString &label)
{
    if (col_ < 1)
        Raise(err::SubscriptRange, QStringLiteral("The chart has no columns"));
    colLabels_.insert(col_, label);
    Changed();
}

QString Chart::ColumnLabelAt(int col) const
{
    return colLabels_.value(col);
}

void Chart::SetColumnLabelCount(int count)
{
    if (count < 0 || count > kMaxCount)
        Raise(err::InvalidCall, QStringLiteral("Column-label count %1 is outside 0 to %2").arg(count).arg(kMaxCount));
    columnLabelCount_ = count;
}

// ---------------------------------------------------------------- chart-wide settings

void Chart::SetType(ChartType type)
{
    Assign(type_, type);
}
void Chart::SetTitle(const QString &title)
{
    Assign(title_, title);
}
void Chart::SetShowLegend(bool show)
{
    Assign(showLegend_, show);
}
void Chart::SetPieStartAngle(double degrees)
{
    Assign(pieStartAngle_, degrees);
}

// While off, changes only mark the picture dirty, so many can be made for the price of one build.
// Turning it on builds at once if anything is pending, without waiting for the event loop.
void Chart::SetRepaint(bool on)
{
    repaint_ = on;
    if (on)
        Flush();
}

void Chart::SetSeriesInRows(bool inRows)
{
    Assign(seriesInRows_, inRows);
}

void Chart::SetBackdropFill(FillStyle style, ChartColor color)
{
    backdropColor_ = color;
    Assign(backdropFill_, style);
}

void Chart::SetBackdropFrame(FrameStyle style)
{
    Assign(backdropFrame_, style);
}
void Chart::SetBackdropShadow(ShadowStyle style)
{
    Assign(backdropShadow_, style);
}

void Chart::SetWallFill(FillStyle style, ChartColor color)
{
    wallColor_ = color;
    Assign(wallFill_, style);
}

void Chart::SetBase(int heightTwips, FillStyle style, ChartColor color, PenStyle pen)
{
    baseHeight_ = heightTwips;
    baseFill_ = style;
    baseColor_ = color;
    basePen_ = pen;
}

void Chart::SetAxisTitle(ChartAxis axis, const QString &title)
{
    axisTitles_[axis] = title;
    Changed();
}

// ---------------------------------------------------------------- series

void Chart::CheckSeries(int series) const
{
    // The limit is kMaxCount and not the present number of series, so a series can be styled
    // before the grid has grown to hold it.
    if (series < 1 || series > kMaxCount)
        Raise(err::SubscriptRange, QStringLiteral("Chart series %1 is outside 1 to %2").arg(series).arg(kMaxCount));
}

// Reading a series without a style returns the shared defaults and adds no entry to styles_.
const ChartSeriesStyle &Chart::SeriesStyle(int series) const
{
    static const ChartSeriesStyle defaults;
    CheckSeries(series);
    auto it = styles_.constFind(series);
    return it == styles_.constEnd() ? defaults : *it;
}

// Gives the entry to write to, creating it on first use. Changed() runs before the caller has
// written its value; that works because it only queues the build, which reads the style later. A
// direct build in Changed() would draw the old value.
ChartSeriesStyle &Chart::Style(int series)
{
    CheckSeries(series);
    Changed();
    return styles_[series];
}

void Chart::SetSeriesPenColor(int series, ChartColor color)
{
    Style(series).penColor = color;
}
void Chart::SetSeriesPenWidth(int series, int twips)
{
    Style(series).penWidthTwips = std::max(0, twips);
}
void Chart::SetSeriesSecondaryAxis(int series, bool secondary)
{
    Style(series).secondaryAxis = secondary;
}
void Chart::SetPointsFillColor(int series, ChartColor color)
{
    Style(series).fillColor = color;
}
void Chart::SetPointsLabelLocation(int series, LabelLocation location)
{
    Style(series).labelLocation = location;
}
void Chart::SetPointsLabelComponent(int series, int components)
{
    Style(series).labelComponent = components;
}
void Chart::SetPointsPercentFormat(int series, const QString &format)
{
    Style(series).percentFormat = format;
}
void Chart::SetPointsValueFormat(int series, const QString &format)
{
    Style(series).valueFormat = format;
}
void Chart::SetPointsLabelFontSize(int series, int points)
{
    // QFont takes only point sizes above 0, so the lower bound of 1 matters to the labels built
    // from this.
    Style(series).labelFontSize = std::clamp(points, 1, 200);
}
void Chart::SetPointsLabelTextLayout(int series, int layout)
{
    Style(series).labelTextLayout = layout;
}

// The one place where the orientation decides how series and category map to row and column. With
// series in rows, series 2 of category 5 is cell (2,5), otherwise cell (5,2).
std::optional<double> Chart::ValueOf(int series, int category) const
{
    return seriesInRows_ ? CellValue(series, category) : CellValue(category, series);
}

QString Chart::SeriesName(int series) const
{
    return seriesInRows_ ? RowLabelAt(series) : ColumnLabelAt(series);
}

QString Chart::CategoryName(int category) const
{
    return seriesInRows_ ? ColumnLabelAt(category) : RowLabelAt(category);
}

// A line asks for the pen colour first, bars and slices for the fill colour. If only the other one
// was set, that is used, and the palette comes last, so giving one of the two colours is enough
// for every chart type.
QColor Chart::SeriesColor(int series, bool lineKind) const
{
    const ChartSeriesStyle &style = SeriesStyle(series);
    const auto &first = lineKind ? style.penColor : style.fillColor;
    const auto &second = lineKind ? style.fillColor : style.penColor;
    if (first)
        return first->ToQColor();
    if (second)
        return second->ToQColor();
    return PaletteColor(series);
}

// The whole against which a label's percentage is measured. Values of 30, -10 and 60 total 90 in a
// pie, where the negative part is not drawn, and 100 in bars or lines, where its size counts.
double Chart::CategoryTotal(int category) const
{
    // A pie has no room for a part below zero: its shares are of the parts it draws.
    const bool pie = type_ == ChartType::Pie2D;
    double total = 0;
    for (int s = 1; s <= SeriesCount(); ++s) {
        const double value = ValueOf(s, category).value_or(0);
        total += pie ? std::max(0.0, value) : std::abs(value);
    }
    return total;
}

// The parts appear in a fixed order, whatever the order in which their bits were set: value,
// percentage, series name, category name.
QString Chart::LabelText(int series, int category, double value, double total) const
{
    const ChartSeriesStyle &style = SeriesStyle(series);
    QStringList parts;
    if (style.labelComponent & labelValue)
        parts << Format(Variant(value), style.valueFormat);
    // The share is handed over as a fraction, 30 of 90 as 0.333, so turning it into a percentage
    // is up to the format text. A total of 0 shows 0 instead of dividing by it.
    if (style.labelComponent & labelPercent)
        parts << Format(Variant(total == 0 ? 0.0 : value / total), style.percentFormat);
    if (style.labelComponent & labelSeriesName)
        parts << SeriesName(series);
    if (style.labelComponent & labelPointName)
        parts << CategoryName(category);
    return parts.join(QLatin1Char(' '));
}

// Follows the same rules as the builders, so it is empty exactly where they show no label text: an
// empty cell, a label location of None, or a pie part of zero or less.
QString Chart::PointLabelText(int series, int point) const
{
    std::optional<double> value = ValueOf(series, point);
    if (!value || SeriesStyle(series).labelLocation == LabelLocation::None ||
        (type_ == ChartType::Pie2D && *value <= 0))
        return QString();
    return LabelText(series, point, *value, CategoryTotal(point));
}

// ---------------------------------------------------------------- drawing

void Chart::Changed()
{
    dirty_ = true;
    if (repaint_ && !flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before building, so that a change made during the build can queue
                // another.
                flushQueued_ = false;
                Flush();
            },
            Qt::QueuedConnection);
    }
}

void Chart::Flush()
{
    if (dirty_ && repaint_)
        Build();
}

// Brings the picture up to date before handing it out, so a caller need not wait for the queued
// build. With repainting off it returns the picture as last built.
QChart *Chart::chart()
{
    Flush();
    return chart_;
}

// The chart is the parent, so the item's position is in chart coordinates, the same ones
// mapToPosition and plotArea give to PlaceLabels. The high Z value keeps the text above bars and
// lines.
QGraphicsSimpleTextItem *Chart::NewLabel(const QString &text, int fontSize)
{
    auto *item = new QGraphicsSimpleTextItem(text, chart_);
    QFont font = chart_->font();
    font.setPointSize(fontSize);
    item->setFont(font);
    item->setZValue(10);
    return item;
}

// Throws the old picture away and makes a new one from the stored state; nothing is updated in
// place.
void Chart::Build()
{
    dirty_ = false;
    // Labels must go before the series: each holds a pointer to its series, and PlaceLabels, which
    // also runs on plot area changes, would map through a deleted one.
    for (const PlacedLabel &label : labels_)
        delete label.item;
    labels_.clear();
    for (const PieCaption &caption : captions_)
        delete caption.item;
    captions_.clear();
    chart_->removeAllSeries();
    for (QAbstractAxis *axis : chart_->axes()) {
        // removeAxis hands the axis back to the caller, so it has to be deleted here or each build
        // would leak its axes.
        chart_->removeAxis(axis);
        delete axis;
    }
    ApplyLook();
    if (type_ == ChartType::Pie2D)
        BuildPies();
    else
        BuildBarsOrLines(IsBarType(type_));
    FitLegend();
    // Called directly as well, because a rebuild that leaves the plot area as it was sends no
    // signal to place the new labels.
    PlaceLabels();
}

// Breaks long names at spaces to fit a legend at the left or right. It can run any number of times
// on the same markers, since it starts from the name as given each time, and so also joins lines
// again when the chart grows wider.
void Chart::FitLegend()
{
    QLegend *legend = chart_->legend();
    if (!legend->isVisible() || !view_->isVisible() || !(legend->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        return;
    // The chart gives a legend beside it at most this share of the width inside its margins and cuts a
    // longer name short: a name that does not fit goes on as many lines as it takes.
    constexpr qreal kLegendShare = 0.4;
    qreal left = 0, top = 0, right = 0, bottom = 0;
    chart_->getContentsMargins(&left, &top, &right, &bottom);
    const QMargins margins = chart_->margins();
    const qreal inside = chart_->size().width() - left - right - margins.left() - margins.right();
    const QFontMetricsF metrics(legend->font());
    // Less the marker's box and the space about the name.
    const qreal room = inside * kLegendShare - metrics.height() - 24;
    if (room < metrics.averageCharWidth() * 8)
        return;
    for (QLegendMarker *marker : legend->markers()) {
        // The first run keeps the unbroken name on the marker, because label() returns the text
        // with its breaks from then on.
        QString name = marker->property(kPlainName).toString();
        if (name.isEmpty()) {
            name = marker->label();
            marker->setProperty(kPlainName, name);
        }
        QStringList lines;
        QString line;
        for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // A word wider than the room still gets a line of its own: the test for an empty line
            // keeps it from producing blank ones.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
                lines << line.toHtmlEscaped();
                line = word;
            } else {
                line = longer;
            }
        }
        // Only a broken name becomes HTML through its <br>, so its pieces are escaped; otherwise a
        // "<" in a name would be read as a tag. A name that fits is set as it was given.
        const QString label = lines.isEmpty() ? name : (lines << line.toHtmlEscaped()).join(QStringLiteral("<br>"));
        // Setting a label lays the chart out again, which can change the plot area and call this
        // method once more. Leaving equal labels alone lets that come to rest.
        if (marker->label() != label)
            marker->setLabel(label);
    }
}

// A fill other than Brush leaves the backdrop white and the wall invisible; the wall's colour is
// still set, but does not show.
void Chart::ApplyLook()
{
    chart_->setTitle(title_);
    chart_->legend()->setVisible(showLegend_);
    chart_->setBackgroundBrush(backdropFill_ == FillStyle::Brush ? QBrush(backdropColor_.ToQColor())
                                                                 : QBrush(Qt::white));
    chart_->setBackgroundPen(FramePen(backdropFrame_));
    chart_->setDropShadowEnabled(backdropShadow_ != ShadowStyle::None);
    chart_->setPlotAreaBackgroundVisible(wallFill_ == FillStyle::Brush);
    chart_->setPlotAreaBackgroundBrush(QBrush(wallColor_.ToQColor()));
    chart_->setPlotAreaBackgroundPen(QPen(Qt::NoPen));
}

// Works in a fixed order: the category axis, the value axes, the series with their labels, and the
// value ranges last, since these need the lowest and highest value of all series on an axis.
// Category c sits at x = c - 1 throughout.
void Chart::BuildBarsOrLines(bool bars)
{
    const int nSeries = SeriesCount();
    const int nCategories = CategoryCount();

    QStringList names;
    bool anyName = false;
    for (int c = 1; c <= nCategories; ++c) {
        names << CategoryName(c);
        anyName = anyName || !names.back().isEmpty();
    }
    // Qt's category axis takes time quadratic in its categories; past a few thousand unlabelled
    // ones (a bar per trade of a long record) its ticks merge into a block anyway, so a plain axis
    // over the same positions stands in.
    QAbstractAxis *categoryAxis = nullptr;
    if (!anyName && nCategories > kPlainCategoryAxisFrom) {
        auto *plain = new QValueAxis;
        // Each category takes one unit about its position, as on the bar axis: 3000 categories lie
        // at 0 to 2999, so the range is -0.5 to 2999.5.
        plain->setRange(-0.5, nCategories - 0.5);
        plain->setLabelsVisible(false);
        plain->setGridLineVisible(false);
        plain->setTickCount(2);
        categoryAxis = plain;
    } else {
        auto *categories = new QBarCategoryAxis;
        categories->append(UniqueNames(names));
        categoryAxis = categories;
    }
    categoryAxis->setTitleText(AxisTitle(ChartAxis::Category));
    chart_->addAxis(categoryAxis, Qt::AlignBottom);

    bool anySecondary = false;
    for (int s = 1; s <= nSeries; ++s)
        anySecondary = anySecondary || SeriesStyle(s).secondaryAxis;
    // The second axis exists only if some series asks for it. Index 0 is the main axis and 1 the
    // secondary one here and in `low`, `high`, `members` and `labelled`; the null entry ends the
    // last loop early.
    QCategoryAxis *valueAxes[2] = {new QCategoryAxis, anySecondary ? new QCategoryAxis : nullptr};
    valueAxes[0]->setTitleText(AxisTitle(ChartAxis::Value));
    chart_->addAxis(valueAxes[0], Qt::AlignLeft);
    if (valueAxes[1]) {
        valueAxes[1]->setTitleText(AxisTitle(ChartAxis::SecondValue));
        chart_->addAxis(valueAxes[1], Qt::AlignRight);
    }
    // Both value axes reach 0, as bars start there.
    double low[2] = {0, 0}, high[2] = {0, 0};

    auto addLabel = [&](int s, int c, double value, QPointF at, QObject *series) {
        const ChartSeriesStyle &style = SeriesStyle(s);
        if (style.labelLocation == LabelLocation::None)
            return;
        const bool outside = style.labelLocation == LabelLocation::Outside;
        // The point is kept in axis units and turned into pixels by PlaceLabels. The last field
        // says whether the text goes below it: 5 outside is above the bar's end and 5 inside below
        // it, while -5 is the reverse, so inside always points back into the bar.
        labels_.push_back({NewLabel(LabelText(s, c, value, CategoryTotal(c)), style.labelFontSize), at, series,
                           outside == (value < 0)});
    };

    if (bars) {
        // One bar series per value axis; Qt Charts sets bar series side by side within a category,
        // each in its share of the category's width.
        std::vector<int> members[2];
        for (int s = 1; s <= nSeries; ++s)
            members[SeriesStyle(s).secondaryAxis ? 1 : 0].push_back(s);
        std::vector<QBarSeries *> barSeries;
        for (int a = 0; a < 2; ++a) {
            if (a == 1 && members[a].empty())
                continue;
            auto *series = new QBarSeries;
            for (int s : members[a]) {
                auto *set = new QBarSet(SeriesName(s));
                for (int c = 1; c <= nCategories; ++c) {
                    // A bar set knows its values only by position, so an empty cell has to be
                    // added as 0; skipping it would move all later bars one category to the left.
                    const double value = ValueOf(s, c).value_or(0);
                    set->append(value);
                    low[a] = std::min(low[a], value);
                    high[a] = std::max(high[a], value);
                }
                const QColor color = SeriesColor(s, false);
                set->setColor(color);
                set->setBorderColor(color.darker(130));
                series->append(set);
            }
            chart_->addSeries(series);
            // A series can be attached to an axis only once both belong to the chart, hence after
            // addSeries.
            series->attachAxis(categoryAxis);
            series->attachAxis(valueAxes[a]);
            barSeries.push_back(series);
        }
        const int shares = int(barSeries.size());
        for (int k = 0; k < shares; ++k) {
            const int a = k == 0 && !members[0].empty() ? 0 : 1;
            const int n = int(members[a].size());
            const double share = 1.0 / shares;
            for (int i = 0; i < n; ++i) {
                const int s = members[a][i];
                // The distance of a bar's middle from its category's middle. Two series on one
                // axis, with shares = 1, give -0.25 + 0.125 = -0.125 and -0.25 + 0.375 = 0.125.
                // One series on each axis, with shares = 2, gives -0.25 and 0.25.
                const double offset =
                    (k + 0.5) * share - 0.5 - kBarWidth * share / 2 + (i + 0.5) * kBarWidth * share / n;
                for (int c = 1; c <= nCategories; ++c)
                    if (std::optional<double> value = ValueOf(s, c))
                        addLabel(s, c, *value, QPointF(c - 1 + offset, *value), barSeries[k]);
            }
        }
    } else {
        for (int s = 1; s <= nSeries; ++s) {
            const ChartSeriesStyle &style = SeriesStyle(s);
            const int a = style.secondaryAxis ? 1 : 0;
            auto *line = new QLineSeries;
            line->setName(SeriesName(s));
            QPen pen(SeriesColor(s, true));
            pen.setWidthF(std::max(1.0, style.penWidthTwips / kTwipsPerPixel));
            line->setPen(pen);
            for (int c = 1; c <= nCategories; ++c)
                if (std::optional<double> value = ValueOf(s, c)) {
                    // Empty cells add no point, so the line runs straight from the value before
                    // the gap to the one after it. The x value still comes from the category, so
                    // later points keep their places.
                    line->append(c - 1, *value);
                    low[a] = std::min(low[a], *value);
                    high[a] = std::max(high[a], *value);
                }
            chart_->addSeries(line);
            line->attachAxis(categoryAxis);
            line->attachAxis(valueAxes[a]);
            for (int c = 1; c <= nCategories; ++c)
                if (std::optional<double> value = ValueOf(s, c))
                    addLabel(s, c, *value, QPointF(c - 1, *value), line);
        }
    }

    // Room above and below the bars for labels placed outside them.
    bool labelled[2] = {false, false};
    for (int s = 1; s <= nSeries; ++s)
        if (SeriesStyle(s).labelLocation == LabelLocation::Outside)
            labelled[SeriesStyle(s).secondaryAxis ? 1 : 0] = true;
    for (int a = 0; a < 2 && valueAxes[a]; ++a) {
        // With no values, or only zeros, both ends are 0; an axis from 0 to 1 avoids an empty
        // range.
        if (high[a] == low[a])
            high[a] = low[a] + 1;
        if (labelled[a]) {
            // A range of -50 to 100 gets 150 * 0.08 = 12 more at each end. An end that rests at 0
            // is not moved, so bars keep standing on the edge of the plot.
            const double room = (high[a] - low[a]) * 0.08;
            high[a] += high[a] > 0 ? room : 0;
            low[a] -= low[a] < 0 ? room : 0;
        }
        valueAxes[a]->setRange(low[a], high[a]);
        // Rounds the range and picks the tick count, and the labels are made from both, so the
        // three calls have to stay in this order.
        valueAxes[a]->applyNiceNumbers();
        LabelInRegionalForm(valueAxes[a]);
    }
}

// Draws one pie for each category, with a slice for each series that has a value there. A pie is
// added even when it has no slices, so the pie at index i belongs to category i + 1, as
// PlaceLabels expects.
void Chart::BuildPies()
{
    const int nSeries = SeriesCount();
    QSet<int> inLegend;
    for (int c = 1; c <= CategoryCount(); ++c) {
        auto *pie = new QPieSeries;
        pie->setName(CategoryName(c));
        pie->setPieStartAngle(pieStartAngle_);
        pie->setPieEndAngle(pieStartAngle_ + 360);
        const double total = CategoryTotal(c);
        // Remembers which series each slice stands for, as empty cells make no slice: with values
        // in series 1 and 3 only, the second marker belongs to series 3.
        std::vector<int> sliceSeries;
        for (int s = 1; s <= nSeries; ++s) {
            std::optional<double> value = ValueOf(s, c);
            if (!value)
                continue;
            const ChartSeriesStyle &style = SeriesStyle(s);
            // A part of nothing or below zero takes no room in the pie: an empty slice keeps its place in
            // the legend, which says why one below zero is not drawn.
            const bool left = *value <= 0;
            auto *slice = new QPieSlice(left ? QString() : LabelText(s, c, *value, total), left ? 0.0 : *value);
            slice->setColor(SeriesColor(s, false));
            // A transparent border keeps a slice of size 0 from showing as a white line across the
            // pie.
            slice->setBorderColor(left ? QColor(Qt::transparent) : QColor(Qt::white));
            slice->setLabelVisible(!left && style.labelLocation != LabelLocation::None);
            slice->setLabelPosition(style.labelLocation == LabelLocation::Inside ? QPieSlice::LabelInsideHorizontal
                                                                                 : QPieSlice::LabelOutside);
            QFont font = chart_->font();
            font.setPointSize(style.labelFontSize);
            slice->setLabelFont(font);
            pie->append(slice);
            sliceSeries.push_back(s);
        }
        chart_->addSeries(pie);
        // The legend names the series, once each, whatever the slices' labels show.
        const QList<QLegendMarker *> markers = chart_->legend()->markers(pie);
        for (qsizetype i = 0; i < markers.size() && i < qsizetype(sliceSeries.size()); ++i) {
            const int s = sliceSeries[std::size_t(i)];
            QString name = SeriesName(s);
            if (ValueOf(s, c).value_or(0) < 0)
                name = QStringLiteral("Below zero, not drawn: ") + name.trimmed();
            markers[i]->setLabel(name);
            // The same series has a marker in each pie where it has a value; only the first one
            // met stays visible.
            markers[i]->setVisible(!inLegend.contains(sliceSeries[i]));
            inLegend.insert(sliceSeries[i]);
        }
        if (!pie->name().isEmpty())
            captions_.push_back({NewLabel(pie->name(), std::max(9, chart_->font().pointSize())), c - 1});
    }
}

namespace {
// The axes draw their names in the theme's font, the application's; each name keeps the axis's
// padding and a little space on both sides.
constexpr int kNameSpace = 14;
qreal WidestName(const QStringList &names, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name.trimmed()));
    return widest;
}
// The axis shares its width among one share more than it has names, the ticks at both ends
// taking half a share each.
qreal Shares(qsizetype names)
{
    return qreal(names + 1);
}
// The share of the plot's width below which the axis itself cut the names beside each other.
constexpr char kCutShare[] = "zvCutShare";
} // namespace

// The plot width needed for all names to stand side by side, by the same measure as
// TurnCategoryLabels. Four names, the widest 50 pixels, need (50 + 14) * 5 = 320.
int Chart::CategoryRoom(const QStringList &names)
{
    return int(std::ceil((WidestName(names, QFont()) + kNameSpace) * Shares(names.size())));
}

// Lays the category names flat where the widest fits its share of the plot, and upright otherwise.
// Charts on the plain axis and pies have no such axis and are passed over.
void Chart::TurnCategoryLabels()
{
    const QRectF area = chart_->plotArea();
    for (QAbstractAxis *axis : chart_->axes(Qt::Horizontal)) {
        auto *categories = qobject_cast<QBarCategoryAxis *>(axis);
        if (!categories || categories->count() == 0 || area.isEmpty())
            continue;
        // The property has two uses: its presence shows that this axis is already connected, and
        // its value is the share at which the axis last cut its names. The starting 0 rules out no
        // width.
        if (!categories->property(kCutShare).isValid()) {
            categories->setProperty(kCutShare, 0.0);
            // Its own measure has the last word: names it cuts beside each other stand upright
            // until the plot is wider than when it cut them.
            connect(
                categories, &QAbstractAxis::labelsTruncatedChanged, this,
                [this, categories](bool cut) {
                    if (!cut || categories->labelsAngle() != 0)
                        return;
                    // Without this memory the names would flip to and fro: the measure here says
                    // they fit, the axis cuts them, they turn upright, and the next pass would lay
                    // them flat again.
                    categories->setProperty(kCutShare, chart_->plotArea().width() / Shares(categories->count()));
                    categories->setLabelsAngle(-90);
                },
                Qt::QueuedConnection);
        }
        const qreal share = area.width() / Shares(categories->count());
        const qreal widest = WidestName(categories->categories(), categories->labelsFont());
        const bool fits = widest + kNameSpace <= share && share > categories->property(kCutShare).toReal();
        const int angle = fits ? 0 : -90;
        // Turning the names changes the plot area, which leads back here, so the angle is set only
        // when it differs.
        if (categories->labelsAngle() != angle)
            categories->setLabelsAngle(angle);
    }
}

// Turns the stored positions into pixels. Before the first layout the plot area is empty and
// nothing is placed; the signal for its first real size calls this again.
void Chart::PlaceLabels()
{
    const QRectF area = chart_->plotArea();
    if (area.isEmpty())
        return;
    for (const PlacedLabel &label : labels_) {
        const QPointF at = chart_->mapToPosition(label.value, static_cast<QAbstractSeries *>(label.series));
        const QRectF box = label.item->boundingRect();
        // Centres the text on its point, with a gap of 2 pixels above or below.
        label.item->setPos(at.x() - box.width() / 2, label.below ? at.y() + 2 : at.y() - box.height() - 2);
    }
    const QList<QAbstractSeries *> all = chart_->series();
    std::vector<QPieSeries *> pies;
    for (QAbstractSeries *series : all)
        if (auto *pie = qobject_cast<QPieSeries *>(series))
            pies.push_back(pie);
    if (pies.empty())
        return;
    // Pies in a grid of cells, each pie above its caption.
    const int n = int(pies.size());
    // Up to three pies stand in one row, and more go into a nearly square grid: 5 pies give
    // ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows.
    const int columns = n <= 3 ? n : int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    const double cellW = area.width() / columns;
    const double cellH = area.height() / rows;
    const double captionH = captions_.empty() ? 0.0 : QFontMetricsF(chart_->font()).height() + 4;
    const double pieH = std::max(1.0, cellH - captionH);
    // The 0.6 leaves space around each pie for labels outside it. Two pies in a plot of 600 by 400
    // with captions 20 high have cells of 300 by 400, so the diameter is 0.6 * min(300, 380) =
    // 180.
    const double diameter = 0.6 * std::min(cellW, pieH);
    for (int i = 0; i < n; ++i) {
        const int col = i % columns, row = i / columns;
        // Qt takes a pie's size as a share of the plot's shorter side and its centre as shares of
        // width and height. In the example above that is 180 / 400 = 0.45, with centres at 0.25
        // and 0.75 across and 190 / 400 = 0.475 down.
        pies[i]->setPieSize(std::min(1.0, diameter / std::min(area.width(), area.height())));
        pies[i]->setHorizontalPosition((col + 0.5) / columns);
        pies[i]->setVerticalPosition((row * cellH + pieH / 2) / area.height());
    }
    for (const PieCaption &caption : captions_) {
        const int col = caption.index % columns, row = caption.index / columns;
        const QRectF box = caption.item->boundingRect();
        // Under the pie, clear of labels placed outside it, within the pie's cell.
        const double below = area.top() + row * cellH + pieH / 2 + diameter / 2 + captionH;
        // The smaller of the two heights wins, so in a low cell the caption moves up towards the
        // pie and does not run into the row below.
        caption.item->setPos(area.left() + (col + 0.5) * cellW - box.width() / 2,
                             std::min(below, area.top() + (row + 1) * cellH - captionH + 2));
    }
}

} // namespace zv::controls

#pragma once
// The chart control: a data grid of rows and columns (numbered from 1) with a current cell, drawn
// with Qt Charts as a bar, line or pie chart. Series are the grid's rows when series-in-rows is set,
// otherwise its columns; the labels of the other dimension are the categories. The three-dimensional
// types are drawn as their two-dimensional form. Every setting stays until a caller changes it.
//
// Nothing is redrawn while repainting is off; with it on, changes are drawn together once control
// returns to the event loop (or at once when repainting is turned on, or chart() is asked for).
#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QAbstractAxis;
class QGraphicsSimpleTextItem;
class QChart;
class QChartView;

namespace zv::controls {

enum class ChartType { Bar2D, Line2D, Pie2D, Line3D, Bar3D };
enum class ChartAxis { Category, Value, SecondValue };
enum class FillStyle { None, Brush };
enum class FrameStyle { None, Single, Double, ThickInner, ThickOuter };
enum class ShadowStyle { None, Drop };
enum class PenStyle { None, Solid, Dash, Dot, DashDot, DashDotDot };
enum class LabelLocation { None, Outside, Inside };
// What a data-point label shows; the parts set are joined with a blank.
enum LabelComponent { labelValue = 1, labelPercent = 2, labelSeriesName = 4, labelPointName = 8 };

// A colour as the callers give it: red, green and blue parts. Parts outside 0..255 wrap round
// (taken modulo 256), so the holdings pies' wide random draws still give distinct slices.
struct ChartColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    QColor ToQColor() const;
    bool operator==(const ChartColor &) const = default;
};

// The style of one series and of all its data points.
struct ChartSeriesStyle {
    std::optional<ChartColor> penColor; // the line; unset: the fill colour, else the palette's
    int penWidthTwips = 15;
    bool secondaryAxis = false;
    std::optional<ChartColor> fillColor; // bars and slices; unset: the pen colour, else the palette's
    LabelLocation labelLocation = LabelLocation::None;
    int labelComponent = labelValue;
    QString percentFormat = QStringLiteral("0%");
    QString valueFormat; // empty: the general number form
    int labelFontSize = 8; // points
    int labelTextLayout = 0; // kept; every layout is drawn alike
};

class Chart : public QWidget {
    Q_OBJECT
public:
    // Counts are bounded: each at most kMaxCount, and the grid at most kMaxCells cells. A row holds
    // a bar for every closed trade of a long record.
    static constexpr int kMaxCount = 1 << 19;
    static constexpr long long kMaxCells = 1 << 20;

    explicit Chart(QWidget *parent = nullptr);
    ~Chart() override;

    // ---- Chart
    ChartType Type() const { return type_; }
    void SetType(ChartType type);
    // 0 .. kMaxCount; a negative count, one above it or a grid above kMaxCells cells is error 5 and
    // changes nothing. Shrinking drops the cells and labels beyond the new count; growing adds cells
    // without a value. The current row or column follows a shrink.
    int RowCount() const { return rows_; }
    void SetRowCount(int rows);
    int ColumnCount() const { return cols_; }
    void SetColumnCount(int cols);
    // The series dimension's count: the row count under series-in-rows, else the column count.
    int SeriesCount() const { return seriesInRows_ ? rows_ : cols_; }
    void SetSeriesCount(int count);
    // The current cell, from 1; 0 only while its count is 0. Outside 1..count is error 9.
    int Row() const { return row_; }
    void SetRow(int row);
    int Column() const { return col_; }
    void SetColumn(int col);
    // Writes the current cell from text read with the runtime's number parser ("12.5", " 12.5",
    // "-$1,234.50", "($1.00)"). Text that is not a number (also "") leaves the cell without a value,
    // as if never written. With automatic advance the current cell then moves to the next column,
    // after the last column to the next row, after the last cell back to the first. Error 9 when
    // the grid has no cells.
    void SetData(const QString &text);
    std::optional<double> Data() const { return CellValue(row_, col_); }
    std::optional<double> CellValue(int row, int col) const; // no value outside the grid
    QString RowLabel() const { return RowLabelAt(row_); }
    void SetRowLabel(const QString &label); // the current row; 9 when there is none
    QString RowLabelAt(int row) const;
    QString ColumnLabel() const { return ColumnLabelAt(col_); }
    void SetColumnLabel(const QString &label); // the current column; 9 when there is none
    QString ColumnLabelAt(int col) const;
    // The number of column-label levels: kept and read back; one level is drawn. 0 .. kMaxCount, else 5.
    int ColumnLabelCount() const { return columnLabelCount_; }
    void SetColumnLabelCount(int count);
    bool AutoIncrement() const { return autoIncrement_; }
    void SetAutoIncrement(bool on) { autoIncrement_ = on; }
    QString Title() const { return title_; }
    void SetTitle(const QString &title);
    bool ShowLegend() const { return showLegend_; }
    void SetShowLegend(bool show);
    // Where a pie's first slice starts, in degrees clockwise from the top (0, the default); the slices
    // follow it clockwise round the whole pie.
    double PieStartAngle() const { return pieStartAngle_; }
    void SetPieStartAngle(double degrees);
    bool Repaint() const { return repaint_; }
    void SetRepaint(bool on); // on: draws every change made while off, at once

    // ---- Plot
    bool SeriesInRows() const { return seriesInRows_; }
    void SetSeriesInRows(bool inRows);
    void SetBackdropFill(FillStyle style, ChartColor color);
    FillStyle BackdropFillStyle() const { return backdropFill_; }
    ChartColor BackdropColor() const { return backdropColor_; }
    void SetBackdropFrame(FrameStyle style);
    FrameStyle BackdropFrame() const { return backdropFrame_; }
    void SetBackdropShadow(ShadowStyle style);
    ShadowStyle BackdropShadow() const { return backdropShadow_; }
    void SetWallFill(FillStyle style, ChartColor color);
    FillStyle WallFillStyle() const { return wallFill_; }
    ChartColor WallColor() const { return wallColor_; }
    // The base is the floor of a three-dimensional chart: kept, not drawn in the two-dimensional form.
    void SetBase(int heightTwips, FillStyle style, ChartColor color, PenStyle pen);
    int BaseHeight() const { return baseHeight_; }
    FillStyle BaseFillStyle() const { return baseFill_; }
    ChartColor BaseColor() const { return baseColor_; }
    PenStyle BasePen() const { return basePen_; }
    QString AxisTitle(ChartAxis axis) const { return axisTitles_.value(axis); }
    void SetAxisTitle(ChartAxis axis, const QString &title);
    int AxisTitleTextLayout(ChartAxis axis) const { return axisTitleLayouts_.value(axis); }
    void SetAxisTitleTextLayout(ChartAxis axis, int layout) { axisTitleLayouts_[axis] = layout; }

    // ---- Series, from 1 (outside 1..kMaxCount is error 9). A style belongs to the series number,
    // so it is kept when the grid shrinks and applies again when the series comes back.
    const ChartSeriesStyle &SeriesStyle(int series) const;
    void SetSeriesPenColor(int series, ChartColor color);
    void SetSeriesPenWidth(int series, int twips);
    void SetSeriesSecondaryAxis(int series, bool secondary);
    // All data points of a series at once.
    void SetPointsFillColor(int series, ChartColor color);
    void SetPointsLabelLocation(int series, LabelLocation location);
    void SetPointsLabelComponent(int series, int components);
    void SetPointsPercentFormat(int series, const QString &format); // the runtime's Format
    void SetPointsValueFormat(int series, const QString &format);
    void SetPointsLabelFontSize(int series, int points);
    void SetPointsLabelTextLayout(int series, int layout);

    // The text a point's label shows (empty when its location is None, the cell has no value, or it is
    // a pie's part below zero, which the pie leaves out).
    QString PointLabelText(int series, int point) const;

    // The width of plot area in which these category names stand beside each other; narrower, the
    // chart turns them upright.
    static int CategoryRoom(const QStringList &names);

    // The drawn chart; a change waiting to be drawn is drawn first unless repainting is off.
    QChart *chart();
    QChartView *View() const { return view_; }

private:
    struct PlacedLabel {
        QGraphicsSimpleTextItem *item = nullptr;
        QPointF value; // in the series' own domain
        QObject *series = nullptr; // the Qt series it is mapped through
        bool below = false;
    };
    struct PieCaption {
        QGraphicsSimpleTextItem *item = nullptr;
        int index = 0;
    };

    static qint64 Key(int row, int col) { return (qint64(row) << 32) | quint32(col); }
    void CheckCounts(long long rows, long long cols) const;
    void CheckSeries(int series) const;
    ChartSeriesStyle &Style(int series);
    void Changed();
    template <typename T>
    void Assign(T &field, const T &value)
    {
        field = value;
        Changed();
    }
    void Flush();
    void Build();
    void BuildBarsOrLines(bool bars);
    void BuildPies();
    void ApplyLook();
    void PlaceLabels();
    // A legend name too long for the room beside the chart goes on several lines, to be read whole.
    void FitLegend();
    // Category names too wide for their share of the axis are turned upright rather than cut.
    void TurnCategoryLabels();
    int CategoryCount() const { return seriesInRows_ ? cols_ : rows_; }
    std::optional<double> ValueOf(int series, int category) const;
    QString SeriesName(int series) const;
    QString CategoryName(int category) const;
    QColor SeriesColor(int series, bool lineKind) const;
    QString LabelText(int series, int category, double value, double total) const;
    double CategoryTotal(int category) const;
    QGraphicsSimpleTextItem *NewLabel(const QString &text, int fontSize);

    ChartType type_ = ChartType::Bar2D;
    int rows_ = 1;
    int cols_ = 1;
    int row_ = 1;
    int col_ = 1;
    QHash<qint64, double> cells_;
    QHash<int, QString> rowLabels_;
    QHash<int, QString> colLabels_;
    int columnLabelCount_ = 1;
    bool autoIncrement_ = false;
    QString title_;
    bool showLegend_ = false;
    double pieStartAngle_ = 0;
    bool repaint_ = true;
    bool seriesInRows_ = false;
    FillStyle backdropFill_ = FillStyle::None;
    ChartColor backdropColor_{255, 255, 255};
    FrameStyle backdropFrame_ = FrameStyle::None;
    ShadowStyle backdropShadow_ = ShadowStyle::None;
    FillStyle wallFill_ = FillStyle::None;
    ChartColor wallColor_{255, 255, 255};
    int baseHeight_ = 0;
    FillStyle baseFill_ = FillStyle::None;
    ChartColor baseColor_{255, 255, 255};
    PenStyle basePen_ = PenStyle::None;
    QMap<ChartAxis, QString> axisTitles_;
    QMap<ChartAxis, int> axisTitleLayouts_;
    QMap<int, ChartSeriesStyle> styles_;

    QChartView *view_ = nullptr;
    QChart *chart_ = nullptr;
    bool dirty_ = true;
    bool flushQueued_ = false;
    std::vector<PlacedLabel> labels_;
    std::vector<PieCaption> captions_;
};

} // namespace zv::controls

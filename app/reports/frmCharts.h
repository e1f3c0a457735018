#pragma once
// The performance charts window: one chart of the portfolio at a time, chosen from the chart list and
// narrowed by the period and filter lists at the bottom. Every change of the list, the period, a
// filter or a picker's calendar redraws the chart from the database; nothing is kept between charts.
#include "reports/ChartQueries.h"
#include "reports/ClosedResults.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class ctlTopBar;
namespace zv::controls {
class Chart;
class DatePicker;
} // namespace zv::controls

class frmCharts : public QWidget {
    Q_OBJECT
public:
    static const QString &FormName();
    // The chart list's entries, by index.
    static QStringList ChartEntries();
    static const QString &NoDataText();

    explicit frmCharts(QWidget *parent = nullptr);
    ~frmCharts() override;

    // Prepares chtMain before every chart: repainting off and the plot's look.
    void SetupChart();
    // The holdings pies, mode 1 to 4 (by % value, by $ value, by % sector, by % instrument).
    void ShowHoldings(int mode);
    // The breakdown of the money: positions by instrument, margin and each account's equity.
    void ShowCurrentValue();

    // Tests: the slice colours from a known start.
    void SeedSliceColours(unsigned seed) { colours_.Seed(seed); }

    // The filters and period as the lists and pickers stand.
    reports::ChartFilters Filters() const;
    reports::ChartPeriod Period() const;

    ctlTopBar *TopBar = nullptr;
    QLabel *lblSelect = nullptr;
    QComboBox *cmbChtType = nullptr;
    QLabel *lblInformation = nullptr;
    zv::controls::Chart *chtMain = nullptr;
    QFrame *fraMonth = nullptr;
    QComboBox *cmbMonth = nullptr;
    zv::controls::DatePicker *dtStartDate = nullptr;
    zv::controls::DatePicker *dtEndDate = nullptr;
    QComboBox *cmbAccount = nullptr;
    QComboBox *cmbSystem = nullptr;
    QComboBox *cmbInstrument = nullptr;
    QLabel *lblWinMode = nullptr;
    QPushButton *btnCancel = nullptr;
    bool blnLoading = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    // The message line above the chart, placed for its text.
    void Inform(const QString &text);
    void PlaceInformation();
    void cmbChtType_Click();
    void cmbMonth_Click();
    // A range picked or typed: the month list names it, and the chart is drawn for it.
    void DatesChosen();
    void Filter_Click();
    void ctlTopBar_HelpClick();
    void SetPeriodEnabled(bool on);
    void SetFiltersEnabled(bool on);
    // A pie of one row, a series per column, titled by nobody.
    void StartPie();
    // One series of `columns` columns in the row, no legend, the value axis titled, no chart title.
    void StartColumns(int columns, const QString &valueTitle, bool titleLayout);
    // Draws labelled values as one pie, a slice per column.
    void DrawPie(const std::vector<reports::Slice> &slices);
    // The closed-trade charts.
    void DoWins();
    void ShowTradeProfitLoss();
    void DoEachTradeProfitloss();
    void ShowMonthlyTotals();
    // One series of columns, in the row the chart is on, each with its label.
    void DrawColumns(const std::vector<reports::Column> &columns);
    // Series 1 in the results' colour, every series without point labels.
    void PlainSeries(bool valueComponent);

    reports::SliceColours colours_;
    bool unloaded_ = false;
};

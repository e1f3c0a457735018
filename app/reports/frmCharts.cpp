/*
 * Builds the performance charts window: a chart list, a period, three filters and one chart
 * control. Changes to them lead to cmbChtType_Click, which resets the chart's look, enables or
 * disables the inputs and calls the drawing method for the list index. The drawing methods get
 * slices, columns or counts from the reports functions over Globals::Portfolio() and push them
 * into chtMain, reading Filters and Period where the chart depends on them. Because chtMain is
 * reused between chart kinds, each drawing method sets its grid, legend and series direction again
 * before its data. While blnLoading is set, the month and filter handlers do nothing.
 */
#include "reports/frmCharts.h"

#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Look.h"
#include "common/PeriodList.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "controls/chart/Chart.h"
#include "controls/datepicker/DatePicker.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

using zv::controls::Chart;
using zv::controls::ChartColor;
using zv::controls::ChartType;
using zv::controls::DatePicker;

namespace {

// The design measures are in twips and are divided by this for Qt's pixels; integer division drops
// the remainder.
constexpr int Tw = modWindows::TwipsPerPixel;
constexpr long DefaultWidth = 11205;
constexpr long DefaultHeight = 7140;
constexpr int HelpTopic = 47;

// Stands at indexes 5 and 11 of the chart list, where cmbChtType_Click has no case and so draws
// nothing.
const QString &Separator()
{
    static const QString s(59, QLatin1Char('-'));
    return s;
}

// Every catch block of the form ends here, so a zv::Error is logged under the routine's name and
// does not travel on into Qt's event loop. Other exception types are not caught.
void Report(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, frmCharts::FormName(), QString::fromLatin1(routine), e, true);
}

// Places a control by its design place in twips.
void Place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(left / Tw, top / Tw, width / Tw, height / Tw);
}

// Wide enough for sixteen months' names beside each other on the chart, next to the value axis, as
// far as the screen allows; on a narrower screen the chart stands the names upright.
long OpeningWidth(const QWidget *chart)
{
    QStringList months;
    // The month number runs from 9 to 24, so FromYMD has to carry it into the next year: k = 4
    // asks for month 13, January 2024, and k = 15 for December 2024.
    for (int k = 0; k < 16; ++k)
        months << zv::Format(zv::Variant(zv::Date::FromYMD(2023, 9 + k, 1)), QStringLiteral("mmm yy"));
    const QFontMetrics metrics(chart->font());
    // The value axis is estimated from a sample negative amount in currency format, plus three
    // line heights and 40 pixels.
    const int valueAxis =
        metrics.horizontalAdvance(zv::FormatCurrency(zv::Variant(-88888.88))) + 3 * metrics.height() + 40;
    const long wanted = qMax(DefaultWidth, Twips::FromPixels(Chart::CategoryRoom(months) + valueAxis) + 140);
    const QScreen *screen = chart->screen();
    if (!screen)
        return wanted;
    // The screen limits the wish, but the design width is the floor. With 20000 twips wanted, a
    // limit of 15000 gives 15000, while a limit of 9000 gives 11205.
    return qMax(DefaultWidth, qMin(wanted, Twips::FromPixels(screen->availableGeometry().width() * 9 / 10)));
}

QString NumberText(double value)
{
    return zv::CStr(zv::Variant(value));
}

} // namespace

const QString &frmCharts::FormName()
{
    static const QString n = QStringLiteral("frmCharts");
    return n;
}

// The position in this list is what identifies a chart: cmbChtType_Click switches on the index,
// and ShowHoldings takes index + 1 as its mode for the first four. Inserting or moving an entry
// therefore means renumbering those cases.
QStringList frmCharts::ChartEntries()
{
    return {QStringLiteral("Portfolio Holdings - by % Value"),
            InCurrency(QStringLiteral("Portfolio Holdings - by $ Value")),
            QStringLiteral("Portfolio Holdings - by % Sector"),
            QStringLiteral("Portfolio Holdings - by % Instrument"),
            QStringLiteral("Portfolio Holdings - Breakdown"),
            Separator(),
            QStringLiteral("Closed Equity - Individual Trades"),
            QStringLiteral("Closed Equity - Account Balance Monthly - Bar"),
            QStringLiteral("Closed Equity - Account Balance Monthly - Line"),
            QStringLiteral("Closed Equity - Monthly Profit & Loss - Line"),
            QStringLiteral("Closed Equity - Monthly Profit & Loss - Bar"),
            Separator(),
            QStringLiteral("Results - Win Vs Losses")};
}

const QString &frmCharts::NoDataText()
{
    static const QString t = QStringLiteral("No data to display: Try changing your filtering options.");
    return t;
}

// Creates the controls, puts them at their design places and connects them before Form_Load fills
// the lists and chooses the first chart, so the handlers are already in place by then.
frmCharts::frmCharts(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, FormName());
    setWindowTitle(QStringLiteral("Performance Charts"));
    setFont(Look::ProgramFont(8.25));

    // Sets the object name and returns the pointer with its own type, so that a control is
    // created, named and assigned in one expression.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto list = [&](QWidget *parent, const char *name) {
        auto *c = named(new QComboBox(parent), name);
        c->setEditable(false);
        c->setMaxVisibleItems(20);
        return c;
    };

    TopBar = named(new ctlTopBar(this), "ctlTopBar");
    TopBar->setCaption(QStringLiteral("Performance Charts"));
    TopBar->setEnablePrint(false);

    lblInformation = named(new QLabel(this), "lblInformation");
    lblInformation->setFont(Look::ProgramFont(9.75, true));
    // A message longer than the room beside the chart list takes a second line, never the list's place.
    lblInformation->setWordWrap(true);
    lblInformation->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblSelect = named(new QLabel(QStringLiteral("Select Chart"), this), "lblSelect");
    lblSelect->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbChtType = list(this, "cmbChtType");

    chtMain = named(new Chart(this), "chtMain");
    // Hidden until a drawing method has something to show; those methods make it visible again
    // themselves.
    chtMain->setVisible(false);

    // The period and filter controls are direct children of this frame, which lets Form_Resize
    // move them as one and measure the room they need by walking the children.
    fraMonth = named(new QFrame(this), "fraMonth");
    fraMonth->setFrameShape(QFrame::NoFrame);
    auto *lblView = new QLabel(QStringLiteral("View results"), fraMonth);
    cmbMonth = list(fraMonth, "cmbMonth");
    auto *lblOr = new QLabel(QStringLiteral("or select"), fraMonth);
    dtStartDate = named(new DatePicker(fraMonth), "dtStartDate");
    auto *lblTo = new QLabel(QStringLiteral("to"), fraMonth);
    dtEndDate = named(new DatePicker(fraMonth), "dtEndDate");
    DateBoxes::RefuseNonDates(dtStartDate, QStringLiteral("Start Date"));
    DateBoxes::RefuseNonDates(dtEndDate, QStringLiteral("End Date"));
    auto *lblAccount = new QLabel(QStringLiteral("for account"), fraMonth);
    cmbAccount = list(fraMonth, "cmbAccount");
    auto *lblSystem = new QLabel(QStringLiteral("system"), fraMonth);
    cmbSystem = list(fraMonth, "cmbSystem");
    lblWinMode = named(new QLabel(QStringLiteral("Instrument"), fraMonth), "lblWinMode");
    cmbInstrument = list(fraMonth, "cmbInstrument");
    btnCancel = named(new QPushButton(QStringLiteral("&Close"), fraMonth), "btnCancel");

    // The designed places, in twips; the resize handler moves the chart, the chart list, the frame and
    // the Close button.
    Place(lblInformation, 80, 560, 6000, 330);
    Place(lblSelect, 5705, 600, 950, 285);
    Place(cmbChtType, 6705, 540, 4400, 315);
    Place(fraMonth, 80, 5640, 11205, 1440);
    for (QLabel *l : {lblView, lblOr, lblTo, lblAccount, lblSystem, lblWinMode})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(lblView, 0, 90, 1100, 285);
    Place(cmbMonth, 1200, 60, 2200, 315);
    Place(lblOr, 3450, 90, 800, 285);
    Place(dtStartDate, 4320, 60, 1600, 315);
    Place(lblTo, 5950, 90, 300, 285);
    Place(dtEndDate, 6330, 60, 1600, 315);
    Place(lblAccount, 0, 540, 1100, 285);
    Place(cmbAccount, 1200, 510, 2800, 315);
    Place(lblSystem, 4050, 540, 600, 285);
    Place(cmbSystem, 4720, 510, 2800, 315);
    Place(lblWinMode, 0, 990, 1100, 285);
    Place(cmbInstrument, 1200, 960, 2800, 315);
    Place(btnCancel, 8505, 930, 1215, 375);

    for (auto *picker : {dtStartDate, dtEndDate}) {
        // With DateFormat empty the pickers keep the format they were created with.
        if (!DateFormat.isEmpty()) {
            picker->SetFormat(DatePicker::dtpCustom);
            picker->SetCustomFormat(DateFormat);
        }
        // A date typed and taken applies as a picked one does.
        connect(picker, &DatePicker::CloseUp, this, [this] { DatesChosen(); });
        connect(picker, &DatePicker::DateTyped, this, [this] { DatesChosen(); });
    }
    connect(cmbChtType, &QComboBox::activated, this, [this] { cmbChtType_Click(); });
    connect(cmbMonth, &QComboBox::activated, this, [this] { cmbMonth_Click(); });
    for (QComboBox *filter : {cmbAccount, cmbSystem, cmbInstrument})
        connect(filter, &QComboBox::activated, this, [this] { Filter_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    // The width depends on the chart's font, so chtMain has to exist first. Form_Load hands the
    // same width and height to StartupWindowpos.
    resize(OpeningWidth(chtMain) / Tw, DefaultHeight / Tw);
    modWindows::Dock(this);
    Form_Load();
}

// Covers a window destroyed without a close event; after a normal close unloaded_ is already set
// and the call returns at once.
frmCharts::~frmCharts()
{
    Form_Unload();
}

void frmCharts::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        StartupWindowpos(this, false, true, true, true, true, OpeningWidth(chtMain), DefaultHeight);
        // From here until the first chart is chosen, cmbMonth_Click and Filter_Click return at
        // once, so filling and presetting the lists causes no redraws. cmbChtType_Click does not
        // test the flag.
        blnLoading = true;

        const zv::Date today = zv::Clock::Today();
        // Index 0 carries no date, and Period() reads it as all dates. The months after it keep
        // their date as item data, which cmbMonth_Click and DatesChosen read back.
        cmbMonth->addItem(QStringLiteral("All Trades"));
        for (const zv::Date &month : reports::PeriodMonths(today))
            cmbMonth->addItem(zv::Format(zv::Variant(month), QStringLiteral("mmmm yyyy")), QVariant::fromValue(month));

        // For each list: the text of its entry 0, which Filters() takes as no filter, then the
        // statement and the names of its id and text columns. Only active rows are offered.
        const struct {
            QComboBox *list;
            const char *first;
            const char *sql;
            const char *id;
            const char *text;
        } lists[] = {
            {cmbInstrument, "All Trades", "SELECT Instrument_ID, Instrument FROM tblInstruments WHERE Active = True",
             "Instrument_ID", "Instrument"},
            {cmbAccount, "All Accounts", "SELECT Account_ID, Accountname FROM tblAccount WHERE Active = True",
             "Account_ID", "Accountname"},
            {cmbSystem, "All Systems", "SELECT System_ID, SystemName FROM tblSystem WHERE Active = True", "System_ID",
             "SystemName"},
        };
        for (const auto &l : lists)
            FillFilterList(l.list, QString::fromLatin1(l.first), QString::fromLatin1(l.sql), QString::fromLatin1(l.id),
                           QString::fromLatin1(l.text));

        cmbChtType->addItems(ChartEntries());

        // Index 1 is the first month after "All Trades". cmbMonth_Click does nothing during
        // loading, so the pickers are given their dates here, from today's month.
        SetComboIndex(cmbMonth, 1);
        dtStartDate->SetValue(reports::FirstOfMonth(today));
        dtEndDate->SetValue(reports::LastDayOfMonth(today));
        for (QComboBox *filter : {cmbInstrument, cmbAccount, cmbSystem})
            SetComboIndex(filter, 0);
        Inform(QString());

        // Chosen last because drawing a chart reads the filters and pickers, which must hold their
        // starting values by then.
        SetComboIndex(cmbChtType, 0);
        blnLoading = false;
        QCoreApplication::processEvents();
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

// Runs its work once, whichever comes first of the close event and the destructor. unloaded_ is
// set before the call that can throw, so a failure is reported once and not tried again.
void frmCharts::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, DefaultWidth, DefaultHeight);
    } catch (const zv::Error &e) {
        Report("Form_Unload", e);
    }
}

// Form_Unload comes first, while the window still exists with its geometry. Forms::Unload follows
// only when the close was accepted and the zvUnloaded property is not already set.
void frmCharts::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // The close box unloads as Close does, so the next opening starts afresh.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmCharts::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Works out the least size, then places everything from the right and bottom edges. W and H are
// never below that least size, so a smaller window is laid out as if it had it and the controls do
// not run into each other.
void frmCharts::Form_Resize()
{
    // The least size that lays nothing over anything: the filters' rows whole, Close clear of the row it
    // stands in, "Select Chart" leaving the message some room, and the filters below the chart list with a
    // little chart between them.
    int rows = 0, beside = 0;
    for (auto *w : fraMonth->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Close is left out of the measuring because its place follows the window's width rather
        // than the filters.
        if (w == btnCancel)
            continue;
        rows = std::max(rows, w->geometry().right() + 1);
        // A control shares Close's row when their vertical extents overlap. QRect::right() is the
        // last pixel inside, hence the + 1 for the first free one.
        if (w->geometry().bottom() >= btnCancel->y() && w->y() <= btnCancel->geometry().bottom())
            beside = std::max(beside, w->geometry().right() + 1);
    }
    // The width is the largest of three needs: the filter rows with the frame's left offset and
    // 200 twips to spare; 8 pixels between Close, which stands 2700 twips from the right, and its
    // nearest neighbour; and about 2000 twips of message left of "Select Chart", which stands 5500
    // from the right.
    const QSize least(std::max({(80 + 200) / Tw + rows, beside + 8 + 2700 / Tw, (5500 + 80 + 2000) / Tw}), 4500 / Tw);
    // Raising the minimum can itself resize the window and lead back into this method, so it is
    // set only when it changes.
    if (minimumSize() != least)
        setMinimumSize(least);
    const int W = std::max(width(), least.width()) * Tw;
    const int H = std::max(height(), least.height()) * Tw;
    TopBar->setGeometry(0, 0, W / Tw, ctlTopBar::HeightTwips / Tw);
    // The chart runs from 1000 twips down to H - 1500, exactly where the frame starts. At the
    // design height of 7140 it is 4640 tall and ends at 5640, the frame's design top.
    Place(chtMain, 80, 1000, W - 140, H - 2500);
    fraMonth->setGeometry(80 / Tw, (H - 1500) / Tw, W / Tw, fraMonth->height());
    // These offsets reproduce the design places at the design width: 11205 - 4500 = 6705 for the
    // list, 5705 for its label and 8505 for Close.
    cmbChtType->move((W - 4500) / Tw, cmbChtType->y());
    lblSelect->move((W - 5500) / Tw, lblSelect->y());
    btnCancel->move((W - 2700) / Tw, btnCancel->y());
    // Has to follow the moves above, since it reads the new position of lblSelect and the height
    // of TopBar.
    PlaceInformation();
}

// The label is placed again with each text because its height depends on how that text wraps; an
// empty text clears the message.
void frmCharts::Inform(const QString &text)
{
    lblInformation->setText(text);
    PlaceInformation();
}

void frmCharts::PlaceInformation()
{
    // Left of "Select Chart", below the title strip; a second line rises towards the strip and, when
    // that is not room enough, reaches down over the chart, which is hidden while there is nothing to
    // show.
    const int left = 80 / Tw;
    // At most 6000 twips, less when "Select Chart" is nearer, with 8 pixels between them, and
    // never negative.
    const int width = std::max(0, std::min(6000 / Tw, lblSelect->x() - 8 - left));
    const int needed = lblInformation->heightForWidth(width);
    int top = 560 / Tw, bottom = (560 + 330) / Tw;
    // The normal slot runs from 560 to 890 twips. With 15 twips to the pixel that is pixels 37 to
    // 59; a text needing 32 moves the bottom to 65 and the top to 33, or to just under the title
    // strip if that is lower, in which case the bottom is pushed down to fit.
    if (needed > bottom - top) {
        bottom = 1000 / Tw - 1;
        top = std::max(TopBar->height() + 1, bottom - needed);
        bottom = std::max(bottom, top + needed);
    }
    // setGeometry is bound by a widget's minimum size, so any minimum is cleared for the label to
    // take exactly the size worked out above.
    lblInformation->setMinimumSize(0, 0);
    lblInformation->setGeometry(left, top, width, bottom - top);
}

void frmCharts::ctlTopBar_HelpClick()
{
    // Without a help object the click does nothing.
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(HelpTopic);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// An id of 0 stands for no filter. It is given for entry 0 and also for a list with nothing
// selected, whose index is -1.
reports::ChartFilters frmCharts::Filters() const
{
    auto idOf = [](const QComboBox *list) { return list->currentIndex() > 0 ? ChosenId(list) : 0; };
    reports::ChartFilters f;
    f.instrumentId = idOf(cmbInstrument);
    f.accountId = idOf(cmbAccount);
    f.systemId = idOf(cmbSystem);
    return f;
}

// For "All Trades" first and last keep their defaults, so allDates has to be looked at before
// them. Otherwise the range comes from the pickers and not from the month list, which lets a range
// chosen by hand count.
reports::ChartPeriod frmCharts::Period() const
{
    reports::ChartPeriod p;
    p.allDates = cmbMonth->currentIndex() == 0;
    if (!p.allDates) {
        p.first = dtStartDate->DateValue();
        p.last = dtEndDate->DateValue();
    }
    return p;
}

void frmCharts::SetPeriodEnabled(bool on)
{
    cmbMonth->setEnabled(on);
    dtStartDate->setEnabled(on);
    dtEndDate->setEnabled(on);
}

void frmCharts::SetFiltersEnabled(bool on)
{
    cmbAccount->setEnabled(on);
    cmbSystem->setEnabled(on);
    cmbInstrument->setEnabled(on);
}

// The one place where a chart is drawn or redrawn; the month, date and filter handlers call it
// too. It works from the current list index, so it can be called again at any time to refresh the
// same chart.
void frmCharts::cmbChtType_Click()
{
    modWindows::WaitCursor hourglass;
    try {
        SetupChart();
        switch (cmbChtType->currentIndex()) {
        case 0:
        case 1:
        case 2:
            // Indexes 0, 1 and 2 become modes 1, 2 and 3; "by % Instrument" at index 3 is mode 4.
            ShowHoldings(cmbChtType->currentIndex() + 1);
            SetPeriodEnabled(false);
            SetFiltersEnabled(true);
            break;
        case 3: ShowHoldings(4); break;
        case 4:
            ShowCurrentValue();
            SetPeriodEnabled(false);
            SetFiltersEnabled(false);
            break;
        case 6:
            SetPeriodEnabled(true);
            SetFiltersEnabled(true);
            DoEachTradeProfitloss();
            break;
        case 7:
        case 8:
            SetPeriodEnabled(false);
            SetFiltersEnabled(false);
            // The type is set here because one method draws both the bar and the line entry and
            // StartColumns leaves the type alone. Index 7 gives bars and 8 a line.
            chtMain->SetType(cmbChtType->currentIndex() == 7 ? ChartType::Bar2D : ChartType::Line2D);
            ShowMonthlyTotals();
            break;
        case 9:
        case 10:
            SetPeriodEnabled(false);
            SetFiltersEnabled(true);
            // Here the line entry comes first in the list, so index 9 is the line and 10 the bars.
            chtMain->SetType(cmbChtType->currentIndex() == 10 ? ChartType::Bar2D : ChartType::Line2D);
            ShowTradeProfitLoss();
            break;
        case 12:
            SetPeriodEnabled(true);
            SetFiltersEnabled(true);
            DoWins();
            break;
        default:
            // A separator leaves the last chart and the states as they were.
            break;
        }
    } catch (const zv::Error &e) {
        Report("cmbChtType_Click", e);
    }
}

void frmCharts::cmbMonth_Click()
{
    if (blnLoading)
        return;
    try {
        const int index = cmbMonth->currentIndex();
        if (index == 0) {
            dtStartDate->setEnabled(false);
            dtEndDate->setEnabled(false);
            cmbChtType_Click();
            // For the charts with a period, cmbChtType_Click has just enabled both pickers again.
            // They are turned off a second time because they have no effect under "All Trades".
            dtStartDate->setEnabled(false);
            dtEndDate->setEnabled(false);
        } else if (index > 0) {
            dtStartDate->setEnabled(true);
            dtEndDate->setEnabled(true);
            const zv::Date month = cmbMonth->itemData(index).value<zv::Date>();
            // Period() reads the pickers, so they must hold the month's bounds before the chart is
            // redrawn.
            dtStartDate->SetValue(reports::FirstOfMonth(month));
            dtEndDate->SetValue(reports::LastDayOfMonth(month));
            cmbChtType_Click();
        }
    } catch (const zv::Error &e) {
        Report("cmbMonth_Click", e);
    }
}

// Runs when a picker's calendar closes or a typed date is taken. The function given to
// NameTheRange supplies the month behind a list entry, and an invalid date for "All Trades" at
// index 0, which has none.
void frmCharts::DatesChosen()
{
    // Shown only: the chart takes the pickers' range, and a month picked later sets them again.
    PeriodList::NameTheRange(
        cmbMonth, dtStartDate->DateValue().ToQDate(), dtEndDate->DateValue().ToQDate(),
        [this](int item) { return item >= 1 ? cmbMonth->itemData(item).value<zv::Date>().ToQDate() : QDate(); });
    cmbChtType_Click();
}

void frmCharts::Filter_Click()
{
    if (!blnLoading)
        cmbChtType_Click();
}

// Puts back the look shared by the chart kinds before each draw. It catches its own errors, so a
// failure here is reported and cmbChtType_Click still goes on to draw the chart.
void frmCharts::SetupChart()
{
    try {
        // Painting stays off while the chart is rebuilt, and the drawing method turns it on again
        // once its data is in. A method that finds no data hides the chart instead.
        chtMain->SetRepaint(false);
        chtMain->SetBackdropFill(zv::controls::FillStyle::Brush, ChartColor{246, 246, 246});
        chtMain->SetBackdropFrame(zv::controls::FrameStyle::ThickInner);
        chtMain->SetBackdropShadow(zv::controls::ShadowStyle::None);
        chtMain->SetWallFill(zv::controls::FillStyle::Brush, ChartColor{255, 255, 255});
        chtMain->SetBase(chtMain->BaseHeight(), zv::controls::FillStyle::Brush, ChartColor{0, 0, 255},
                         zv::controls::PenStyle::Solid);
        // ShowHoldings turns the pie to suit its slices; without this reset the breakdown and the
        // win pies would inherit that angle.
        chtMain->SetPieStartAngle(0);
    } catch (const zv::Error &e) {
        Report("SetupChart", e);
    }
}

// Each slice is a column and each pie a row. With A and B held and C short there are two rows:
// columns 1 and 2 are filled in row 1 and column 3 in row 2. When all slices are short they share
// row 1. An empty list gives one row and no columns.
void frmCharts::DrawPie(const std::vector<reports::Slice> &slices)
{
    // Short positions are a pie of their own beside the holdings, each pie captioned.
    const auto isShort = [](const reports::Slice &s) { return s.isShort; };
    const bool owed = std::any_of(slices.begin(), slices.end(), isShort);
    const bool held = !std::all_of(slices.begin(), slices.end(), isShort);
    chtMain->SetRowCount(held && owed ? 2 : 1);
    if (owed) {
        chtMain->SetRow(1);
        chtMain->SetRowLabel(held ? QStringLiteral("Holdings") : QStringLiteral("Short positions"));
        if (held) {
            chtMain->SetRow(2);
            chtMain->SetRowLabel(QStringLiteral("Short positions"));
        }
    }
    const int n = static_cast<int>(slices.size());
    chtMain->SetColumnCount(n);
    for (int p = 1; p <= n; ++p) {
        chtMain->SetColumn(p);
        chtMain->SetColumnLabel(slices[p - 1].label);
        chtMain->SetRow(held && slices[p - 1].isShort ? 2 : 1);
        chtMain->SetData(NumberText(slices[p - 1].value));
    }
    chtMain->SetRow(1);
}

// Sets up the chart for one pie with no data; DrawPie then widens the grid to the real slices.
void frmCharts::StartPie()
{
    chtMain->SetRowCount(1);
    chtMain->SetColumnCount(1);
    chtMain->SetShowLegend(true);
    Inform(QString());
    chtMain->SetType(ChartType::Pie2D);
    chtMain->SetRow(1);
    chtMain->SetRowLabel(QString());
    // Columns are the series here, so the SetPoints calls of the pie methods address slice p by
    // its column number.
    chtMain->SetSeriesInRows(false);
    // A title left by a result chart does not belong above the holdings.
    chtMain->SetTitle(QString());
}

// Prepares one row read as a single series, with no legend since there is nothing to tell apart.
// The chart type is left to the caller, and so is a title, which must be set after this call
// because it is cleared here. `columns` is a starting count that may be widened later.
void frmCharts::StartColumns(int columns, const QString &valueTitle, bool titleLayout)
{
    chtMain->SetSeriesInRows(true);
    chtMain->SetRowCount(1);
    chtMain->SetRow(1);
    chtMain->SetColumnCount(columns);
    Inform(QString());
    chtMain->SetShowLegend(false);
    chtMain->SetAxisTitle(zv::controls::ChartAxis::Value, valueTitle);
    if (titleLayout)
        chtMain->SetAxisTitleTextLayout(zv::controls::ChartAxis::Value, 2);
    chtMain->SetTitle(QString());
}

// Modes 1 to 4 follow the first four entries of the chart list. Mode 2, by value, labels its
// slices with their names; the others show percentages.
void frmCharts::ShowHoldings(int mode)
{
    try {
        StartPie();

        const std::vector<reports::Slice> slices = reports::HoldingsSlices(Globals::Portfolio(), mode, Filters());
        if (slices.empty()) {
            chtMain->setVisible(false);
            Inform(NoDataText());
            return;
        }
        DrawPie(slices);
        // The named slices come first, "Other" last: they are centred on the right of the (first) pie, where
        // labels outside stand one above another rather than side by side.
        double named = 0, whole = 0;
        // Only slices on the same side as the first one are summed, as the others belong to the
        // second pie.
        for (const reports::Slice &s : slices)
            if (s.isShort == slices.front().isShort && s.value > 0) {
                whole += s.value;
                named += s.rest ? 0 : s.value;
            }
        // Half the named share, in degrees, is taken back from 90 so that its middle lies at 90.
        // With 80 named out of 100, those slices span 288 degrees and the start is 90 - 144 = -54.
        // When nothing positive was summed the share counts as 1, which avoids dividing by zero.
        chtMain->SetPieStartAngle(90 - 180 * (whole > 0 ? named / whole : 1));
        // Where each slice is labelled with its name, the legend would only repeat them in the labels' room;
        // a slice too small for a label is named in the legend alone.
        const bool allLabelled =
            std::all_of(slices.begin(), slices.end(), [](const reports::Slice &s) { return s.labelled; });
        if (mode == 2 && allLabelled)
            chtMain->SetShowLegend(false);
        const int n = static_cast<int>(slices.size());
        chtMain->SetColumnLabelCount(n);
        for (int p = 1; p <= n; ++p) {
            // One colour is drawn per slice, in slice order. colours_ belongs to the window and is
            // not reset here.
            const reports::SliceColour c = colours_.Next();
            chtMain->SetPointsFillColor(p, ChartColor{c.red, c.green, c.blue});
        }
        for (int p = 1; p <= n; ++p) {
            chtMain->SetPointsLabelLocation(p, slices[p - 1].labelled ? zv::controls::LabelLocation::Outside
                                                                      : zv::controls::LabelLocation::None);
            chtMain->SetPointsLabelFontSize(p, 8);
            if (mode == 2) {
                chtMain->SetPointsLabelComponent(p, zv::controls::labelSeriesName);
            } else {
                chtMain->SetPointsLabelComponent(p, zv::controls::labelPercent);
                chtMain->SetPointsPercentFormat(p, QStringLiteral("0%"));
            }
            chtMain->SetPointsValueFormat(p, QStringLiteral("Currency"));
        }
        chtMain->setVisible(true);
        chtMain->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("ShowHoldings", e);
    }
}

// The breakdown takes the whole portfolio, with no filters and no period, which is why its caller
// disables both groups of controls.
void frmCharts::ShowCurrentValue()
{
    try {
        // The breakdown's labels and one series per column expect the holdings pie's set-up, whatever
        // chart was shown before.
        StartPie();

        const std::vector<reports::Slice> slices = reports::BreakdownSlices(Globals::Portfolio());
        DrawPie(slices);
        for (int p = 1; p <= static_cast<int>(slices.size()); ++p) {
            chtMain->SetPointsLabelLocation(p, zv::controls::LabelLocation::Outside);
            chtMain->SetPointsLabelComponent(p, zv::controls::labelPercent);
            chtMain->SetPointsPercentFormat(p, QStringLiteral("0%"));
            chtMain->SetPointsValueFormat(p, QStringLiteral("Currency"));
            chtMain->SetPointsLabelFontSize(p, 10);
        }
        chtMain->setVisible(true);
        chtMain->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("ShowCurrentValue", e);
    }
}

// The grid must already have a column for each entry, since only cells are written here and the
// count is not changed. The chart counts columns from 1 and the vector from 0.
void frmCharts::DrawColumns(const std::vector<reports::Column> &columns)
{
    for (int k = 1; k <= static_cast<int>(columns.size()); ++k) {
        chtMain->SetColumn(k);
        chtMain->SetData(columns[k - 1].value);
        chtMain->SetColumnLabel(columns[k - 1].label);
    }
}

// Bars and lines are drawn from one row, so the fill of series 1 colours them all. The labels are
// switched off explicitly because a pie drawn earlier on the same chart may have left them on.
void frmCharts::PlainSeries(bool valueComponent)
{
    chtMain->SetPointsFillColor(1, ChartColor{0, 200, 200});
    for (int s = 1; s <= chtMain->SeriesCount(); ++s) {
        chtMain->SetPointsLabelLocation(s, zv::controls::LabelLocation::None);
        if (valueComponent) {
            chtMain->SetPointsLabelComponent(s, zv::controls::labelValue);
            chtMain->SetPointsLabelTextLayout(s, 0);
        }
        chtMain->SetPointsLabelFontSize(s, 10);
    }
}

// Does its own set-up instead of calling StartPie because the directions are swapped: here each
// row is a series, a count of wins or losses, and each column is a pie.
void frmCharts::DoWins()
{
    try {
        chtMain->SetSeriesInRows(true);
        chtMain->SetRowCount(1);
        chtMain->SetColumnCount(1);
        chtMain->SetShowLegend(true);
        Inform(QString());
        chtMain->SetType(ChartType::Pie2D);

        const reports::ChartFilters filters = Filters();
        const reports::WinLoss c =
            reports::CountWins(Globals::Portfolio(), Period(), filters, reports::InsuranceCounted(), IncludeFees);
        if (c.trades == 0) {
            chtMain->setVisible(false);
            Inform(NoDataText());
            return;
        }
        const ChartColor green{0, 200, 0};
        const ChartColor red{200, 0, 0};
        // Writes a count and puts it into the row's label as well, so the series name shows the
        // number: a count of 7 with "# Winners = " gives "# Winners = 7" and two spaces.
        auto cell = [this](int row, int col, std::int32_t count, const char *label) {
            chtMain->SetRow(row);
            chtMain->SetColumn(col);
            chtMain->SetData(QString::number(count));
            chtMain->SetRowLabel(QLatin1String(label) + QString::number(count) + QStringLiteral("  "));
        };
        // Puts and calls are split only when one instrument is chosen and its trades include
        // options. Of the 4 by 2 grid only rows 1 and 2 of column 1 and rows 3 and 4 of column 2
        // are filled, so each pie has its own pair of wins and losses.
        if (filters.instrumentId != 0 && c.optionTrades) {
            chtMain->SetColumnCount(2);
            chtMain->SetRowCount(4);
            chtMain->SetColumn(1);
            chtMain->SetColumnLabel(QStringLiteral("Puts"));
            cell(1, 1, c.putWins, "# Put Wins = ");
            cell(2, 1, c.putLosses, "# Put Losses = ");
            chtMain->SetColumn(2);
            chtMain->SetColumnLabel(QStringLiteral("Calls"));
            cell(3, 2, c.callWins, "# Call Wins  = ");
            cell(4, 2, c.callLosses, "# Call Losses  = ");
            for (int s : {1, 3})
                chtMain->SetPointsFillColor(s, green);
            for (int s : {2, 4})
                chtMain->SetPointsFillColor(s, red);
        } else {
            chtMain->SetColumnCount(1);
            chtMain->SetRowCount(2);
            chtMain->SetColumn(1);
            chtMain->SetColumnLabel(QString());
            cell(1, 1, c.wins, "# Winners = ");
            chtMain->SetPointsFillColor(1, green);
            cell(2, 1, c.donations, "# Donations = ");
            chtMain->SetPointsFillColor(2, red);
        }
        // Rows are the series, so RowCount() is the number of slices to label: four with puts and
        // calls, otherwise two.
        for (int s = 1; s <= chtMain->RowCount(); ++s) {
            chtMain->SetPointsLabelLocation(s, zv::controls::LabelLocation::Outside);
            chtMain->SetPointsLabelComponent(s, zv::controls::labelPercent);
            chtMain->SetPointsPercentFormat(s, QStringLiteral("0%"));
            chtMain->SetPointsLabelFontSize(s, 10);
        }
        chtMain->SetTitle(reports::WinLossTitle(c));
        chtMain->setVisible(true);
        chtMain->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("DoWins", e);
    }
}

// Draws sixteen monthly columns worked out from today's date and the filters. The pickers play no
// part, so the caller disables the period. The title comes with the figures and is set after
// StartColumns has cleared the old one.
void frmCharts::ShowTradeProfitLoss()
{
    try {
        StartColumns(16, QStringLiteral("Profit & Loss"), false);

        const reports::MonthlyIncome income =
            reports::MonthlyProfitLoss(Globals::Portfolio(), Filters(), zv::Clock::Today(), IncludeFees, DateFormat);
        DrawColumns(income.columns);
        chtMain->SetTitle(income.title);
        PlainSeries(true);
        chtMain->SetRepaint(true);
        chtMain->setVisible(true);
    } catch (const zv::Error &e) {
        Report("ShowTradeProfitLoss", e);
    }
}

void frmCharts::DoEachTradeProfitloss()
{
    try {
        // Starts with one column because the number of trades is not known yet; the grid is
        // widened below once the list has been read.
        StartColumns(1, QStringLiteral("Profit & Loss"), true);
        chtMain->SetType(ChartType::Bar2D);

        const std::vector<reports::Column> trades =
            reports::TradeResults(Globals::Portfolio(), Period(), Filters(), IncludeFees);
        if (trades.empty()) {
            chtMain->setVisible(false);
            Inform(NoDataText());
        } else {
            // The chart has a fixed limit of columns. The check comes before the count is set or
            // converted to int, and the error goes to this method's own catch, which reports it
            // without a bar being drawn.
            if (trades.size() > std::size_t(Chart::kMaxCount))
                zv::Raise(6, QStringLiteral("There are too many trades to show one bar for each."));
            chtMain->SetColumnCount(static_cast<int>(trades.size()));
            DrawColumns(trades);
            chtMain->setVisible(true);
            chtMain->SetRepaint(true);
        }
        PlainSeries(true);
    } catch (const zv::Error &e) {
        Report("DoEachTradeProfitloss", e);
    }
}

// Shows balances over all accounts, taking neither filters nor period. The message is a caption
// above a visible chart here, not a notice of missing data, and it has to follow StartColumns,
// which empties it.
void frmCharts::ShowMonthlyTotals()
{
    try {
        StartColumns(16, QStringLiteral("Balance"), true);

        DrawColumns(reports::MonthlyBalances(Globals::Portfolio(), zv::Clock::Today()));
        Inform(QStringLiteral("Total Equity over all accounts"));
        PlainSeries(false);
        chtMain->setVisible(true);
        chtMain->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("ShowMonthlyTotals", e);
    }
}

// The entry point the program resolves when the window is first opened.
extern "C" Q_DECL_EXPORT QWidget *zvNewChartsWindow()
{
    // The constructor has already docked the window and run Form_Load by the time the pointer is
    // returned. The window is created without a parent.
    return new frmCharts;
}

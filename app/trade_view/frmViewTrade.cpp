/*
 * Runs the window that lists trades, dividends and results in one grid shared by six tabs. A tab
 * click, a filter or a finished edit leads to Rebuild, which saves a changed layout, takes the
 * tab's statement from QueryFor, shapes the grid through SetupGrid and calls the builder that
 * fills the rows; widths, scroll position and current row are settled afterwards. Edits, clicks
 * and menu commands find their data by column key, because the user can drag the columns. The
 * flags blnFirstload_, blnClick_, blnBuilding_ and updating_ decide which events may act, so their
 * order around a rebuild matters.
 */
#include "trade_view/frmViewTrade.h"

#include "common/DateBoxes.h"
#include "common/FitText.h"
#include "common/Globals.h"
#include "common/GridExport.h"
#include "common/InternetState.h"
#include "common/Look.h"
#include "common/LotState.h"
#include "common/PeriodList.h"
#include "common/PrintReport.h"
#include "common/SettingsStore.h"
#include "common/StopAlerts.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/faces/frmExerciseExpireFace.h"
#include "common/faces/frmFinanceCostsFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/faces/frmSplitFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "shell/frmAlertFace.h"
#include "shell/mdiMainFace.h"
#include "trade_entry/frmTradeFace.h"
#include "trade_view/PriceUpdate.h"
#include "trade_view/TradeGridCommands.h"
#include "trade_view/TradeGridEdits.h"
#include "trade_view/TradeGridLayouts.h"
#include "trade_view/TradeViewQueries.h"

#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "dde/PriceLink.h"
#include "runtime/Clock.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

// The names the common face promises the windows that refresh the view.
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, tabStrip_TabClick);
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, blnClick);
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, mnuGrid_Click);
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, mnuCloseItem_Click);
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, mnuCorporate_Click);
ZV_FACE_CHECK(frmViewTrade, frmViewTradeFace, ShowMarkedLots);

using namespace zv::controls;
using trade_view::ListLayout;

namespace {

const QString kModule = frmViewTradeFace::Name;
// Sizes and positions are written in twips in this window; dividing by Tw gives pixels and
// multiplying goes back.
constexpr int Tw = modWindows::TwipsPerPixel;
// The error number of LoadGrid that counts as a damaged layout file; an error with another number
// is passed on.
constexpr int kCorruptLayout = 321;

const QString kHint =
    QStringLiteral("You can also access an additional menu by right clicking with your mouse on a trade.");
const QString kCorruptText =
    QStringLiteral("The saved layout has become corrupt. We will delete it and revert to the default settings.");

// The layouts of the editor's three options, in their order.
constexpr int kEditorLayouts[3] = {trade_view::TradeLayout, trade_view::IncomeLayout, trade_view::ReconcileLayout};
// The rows whose texts give a column never sized its width.
constexpr int kFittedRows = 30;

// A total is read whole: a column narrower than one of its totals' figures, whoever sized it, takes the
// figure's width. Captions ("Total", "Strategy Total:") run on over the empty cells beside them.
void WidenForTotals(Grid &g)
{
    // The shown total rows, found once for every column (a strategy list has 25,000 among 125,000 rows).
    std::vector<int> totals;
    // Hidden totals are left out, so a total folded away does not widen a column.
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (g.IsSubtotal(r) && !g.RowHidden(r))
            totals.push_back(r);
    if (totals.empty())
        return;
    // Laying a text out is most of the time here, and a column's totals repeat their figures in a font or
    // two: each figure is measured once a font in its column. A column's table holds at most its totals,
    // its room made once (grown a step at a time, a list's 130,000 figures were hashed anew at each step).
    struct Measured {
        QFont font;
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };
    std::vector<Measured> fonts;
    const auto advance = [&](const QFont &font, const QString &text) {
        // A plain search is enough, since a column's totals use a font or two. Inserting can move
        // the vector's storage, so the iterator is replaced by the one insert returns before it is
        // used.
        auto it = std::find_if(fonts.begin(), fonts.end(), [&](const Measured &m) { return m.font == font; });
        if (it == fonts.end()) {
            it = fonts.insert(fonts.end(), {font, QFontMetrics(font), {}});
            it->widths.reserve(qsizetype(totals.size()));
        }
        auto width = it->widths.constFind(text);
        if (width == it->widths.cend())
            width = it->widths.insert(text, it->metrics.horizontalAdvance(text));
        return *width;
    };
    for (int c = g.FixedCols(); c < g.Cols(); ++c) {
        if (g.ColHidden(c))
            continue;
        // The widths are forgotten for the next column but the fonts stay, so their metrics are
        // not made again.
        for (Measured &m : fonts) {
            m.widths.clear();
            m.widths.reserve(qsizetype(totals.size()));
        }
        // Stays 0 when no total has a digit in this column, and the column then keeps its width. A
        // widest figure of 60 pixels asks for 68.
        int widest = 0;
        for (const int r : totals) {
            const QString text = g.TextDisplay(r, c);
            if (std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); }))
                widest = std::max(widest, advance(g.CellFont(r, c), text));
        }
        // Three pixels either side of the text, and the grid line.
        if (widest > 0 && widest + 8 > g.ColWidthPx(c))
            g.SetColWidth(c, (widest + 8) * Tw);
    }
}

void Place(QWidget *w, int left, int top, int width = -1, int height = -1)
{
    // Takes twips. A width or height left at -1 keeps the widget's present size, and a negative
    // one that comes out of a subtraction is held at 0 pixels.
    if (!w)
        return;
    const int wPx = width < 0 ? w->width() : std::max(0, width / Tw);
    const int hPx = height < 0 ? w->height() : std::max(0, height / Tw);
    w->setGeometry(left / Tw, top / Tw, wPx, hPx);
}

QLabel *MakeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Look::ProgramFont(8.25));
    return label;
}

// A file written by another grid loads, but its columns are not this layout's: it counts as corrupt.
bool DescribesLayout(const Grid &grid, const ListLayout &layout)
{
    const int n = int(layout.captions.size());
    if (grid.Cols() != n || grid.FixedRows() != 1 || grid.FixedCols() != 1)
        return false;
    // The order of the columns is free, since the user may have dragged them, but the keys must be
    // exactly 0 to n-1. With n columns, a range test and this table of keys already met, no key
    // can be missing or doubled.
    std::vector<char> seen(std::size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        bool ok = false;
        const int key = grid.ColKey(c).toInt(&ok);
        // The text is compared as well as the number: "07" reads as 7 but would not be found by a
        // lookup for "7".
        if (!ok || key < 0 || key >= n || grid.ColKey(c) != QString::number(key) || seen[std::size_t(key)])
            return false;
        seen[std::size_t(key)] = 1;
    }
    return true;
}

// Whether the cell holds a picture in one of the columns the builders put that picture in: which
// pixmap a builder drew is its own affair.
bool PictureInColumn(const Grid &grid, int row, int col, std::initializer_list<QLatin1String> keys)
{
    if (grid.CellPicture(row, col).isNull())
        return false;
    const QString key = grid.ColKey(col);
    return std::any_of(keys.begin(), keys.end(), [&](QLatin1String k) { return key == k; });
}

// What the user arranges in a layout (the columns' order, widths, hidden state and captions, the header's
// height), to tell whether it changed since it was read or written.
QString Arrangement(const Grid &grid)
{
    QString out = grid.Tag();
    out += QLatin1Char('\n') + QString::number(grid.Rows() > 0 ? grid.RowHeight(0) : -1);
    // One line per column in the order shown, so a dragged column changes the text by its place
    // and needs no test of its own.
    for (int c = 0; c < grid.Cols(); ++c)
        out += QStringLiteral("\n%1\t%2\t%3\t%4")
                   .arg(grid.ColKey(c))
                   .arg(grid.ColWidth(c))
                   .arg(grid.ColHidden(c) ? 1 : 0)
                   .arg(grid.Rows() > 0 ? grid.TextMatrix(0, c) : QString());
    return out;
}

// The record column shown beside the trade-number column it repeats (the same caption and the same ids
// on every row): a workbook has it once, in the trade-number column.
std::vector<int> RepeatedColumns(const Grid &grid)
{
    const int record = grid.ColIndex(QStringLiteral("0"));
    const int number = grid.ColIndex(QStringLiteral("39"));
    if (grid.Tag() != QLatin1String("Trade") || record < 0 || number < 0 || grid.ColHidden(record) ||
        grid.ColHidden(number))
        return {};
    // Starts at row 0, so the captions are compared too. On the Strategies tab column 0 holds the
    // strategy's id, the first row that differs ends the search, and nothing is left out of the
    // workbook.
    for (int r = 0; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, record) != grid.TextMatrix(r, number))
            return {};
    return {record};
}

// The dividend window for the dividend `id` (0: a new one). One open on another stored dividend starts
// afresh, so that nothing of that dividend, its row least of all, reaches the save of this one; so does a
// new one in progress when a stored dividend is asked for. The window already on `id`, or on a new
// dividend when a new one is asked for, comes forward as the trader left it.
QWidget *DividendWindow(std::int32_t id, const QString &module, const QString &routine)
{
    const QString name = QStringLiteral("frmDividend");
    if (IsFormLoaded(name)) {
        // IsFormLoaded leaves the window it found in LoadedForm, so it is taken at once, before
        // another lookup can change it.
        QWidget *open = LoadedForm;
        const auto *label = open->findChild<QLabel *>(QStringLiteral("lblDividend_ID"));
        // A missing label reads as 0, the same as a new dividend.
        const auto shown = static_cast<std::int32_t>(label ? zv::Val(label->text()) : 0);
        if (shown != id)
            Forms::Unload(open);
    }
    return Forms::LoadFormFor(name, module, routine);
}

} // namespace

// Builds the widgets and connects their signals but reads no portfolio data: lists, tabs and the
// first build wait for Form_Load at the first showing.
frmViewTrade::frmViewTrade(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("View Trades"));
    setFont(Look::ProgramFont(8.25));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("View Trades and Income History"));
    TopBar->setEnablePrint(true);
    TopBar->setEnableDisplay(false);
    TopBar->setEnableHelp(true);

    chkGroup = new QPushButton(QStringLiteral("Group Trades"), this);
    chkGroup->setObjectName(QStringLiteral("chkGroup"));
    chkGroup->setCheckable(true);
    chkGroup->setAutoDefault(false);

    tabStrip = new TabStrip(this);
    tabStrip->setObjectName(QStringLiteral("tabStrip"));
    tabStrip->Bar()->setFont(Look::ProgramFont(8.25));
    tabStrip->SetBoldSelected(true);

    // One grid serves the six data tabs, so changing tabs gives it another layout and other rows
    // instead of showing a different widget.
    grdOptions_ = new Grid(tabStrip);
    grdOptions_->setObjectName(QStringLiteral("grdOptions"));
    // Each build fits the columns never sized; the others keep the user's widths.
    FitText::OwnColumns(grdOptions_);
    imgButton_ = Look::Picture(QStringLiteral("menu-diary.svg"), QSize(16, 16));
    imgNote_ = Look::Picture(QStringLiteral("msg-information.svg"), QSize(12, 12));

    // The layout editor's panel.
    fraLayout = new QGroupBox(QStringLiteral("Grid Layouts"), tabStrip);
    fraLayout->setObjectName(QStringLiteral("fraLayout"));
    const char *optionCaptions[3] = {"All / Strategy / Open", "Income Layout", "Reconcile Layout"};
    auto *options = new QVBoxLayout;
    options->addWidget(MakeLabel(QStringLiteral("Select the layout to modify"), fraLayout));
    for (int i = 0; i < 3; ++i) {
        optLayout[i] = new QRadioButton(QString::fromLatin1(optionCaptions[i]), fraLayout);
        optLayout[i]->setObjectName(QStringLiteral("optLayout%1").arg(i));
        options->addWidget(optLayout[i]);
        // Connected to clicked, which Qt sends for the user's click and not when code checks the
        // button.
        connect(optLayout[i], &QRadioButton::clicked, this, [this, i] { optLayout_Click(i); });
    }
    options->addStretch();
    lstCols = new QListWidget(fraLayout);
    lstCols->setObjectName(QStringLiteral("lstCols"));
    lstColsVisible = new QListWidget(fraLayout);
    lstColsVisible->setObjectName(QStringLiteral("lstColsVisible"));
    btnAdd = new QPushButton(QStringLiteral("Add >>"), fraLayout);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("<< Remove"), fraLayout);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnReset = new QPushButton(QStringLiteral("Reset Layout"), fraLayout);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(btnAdd);
    moves->addWidget(btnRemove);
    moves->addSpacing(20);
    moves->addWidget(btnReset);
    moves->addStretch();
    auto *editor = new QGridLayout(fraLayout);
    editor->addLayout(options, 0, 0, 3, 1);
    editor->addWidget(MakeLabel(QStringLiteral("Hidden Colums"), fraLayout), 0, 1);
    editor->addWidget(MakeLabel(QStringLiteral("Visible Colums"), fraLayout), 0, 3);
    editor->addWidget(lstCols, 1, 1);
    editor->addLayout(moves, 1, 2);
    editor->addWidget(lstColsVisible, 1, 3);
    auto *lblMoveCol =
        MakeLabel(QStringLiteral("To move columns left and right use your mouse to drag and drop them."), fraLayout);
    lblMoveCol->setObjectName(QStringLiteral("lblMoveCol"));
    editor->addWidget(lblMoveCol, 2, 1, 1, 3);
    editor->setColumnStretch(1, 1);
    editor->setColumnStretch(3, 1);

    // The filter strip: month, range and the second row of account and system.
    picMonth = new QWidget(this);
    picMonth->setObjectName(QStringLiteral("picMonth"));
    cmbMonth = new QComboBox(picMonth);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    cmbMonth->setMinimumWidth(140);
    dtStartDate = new DatePicker(picMonth);
    dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
    dtEndDate = new DatePicker(picMonth);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    DateBoxes::RefuseNonDates(dtStartDate, QStringLiteral("Start Date"));
    DateBoxes::RefuseNonDates(dtEndDate, QStringLiteral("End Date"));
    cmdMore = new QToolButton(picMonth);
    cmdMore->setObjectName(QStringLiteral("cmdMore"));
    cmdMore->setArrowType(Qt::DownArrow);
    cmdMore->setToolTip(QStringLiteral("More filters"));
    cmbAccount = new QComboBox(picMonth);
    cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
    cmbAccount->setMinimumWidth(140);
    cmbSystem = new QComboBox(picMonth);
    cmbSystem->setObjectName(QStringLiteral("cmbSystem"));
    cmbSystem->setMinimumWidth(140);
    lblAccount = MakeLabel(QStringLiteral("Account"), picMonth);
    lblSystem = MakeLabel(QStringLiteral("System"), picMonth);
    auto *strip = new QGridLayout(picMonth);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setHorizontalSpacing(6);
    strip->addWidget(MakeLabel(QStringLiteral("View"), picMonth), 0, 0, Qt::AlignRight);
    strip->addWidget(cmbMonth, 0, 1);
    strip->addWidget(MakeLabel(QStringLiteral("or select"), picMonth), 0, 2, Qt::AlignRight);
    strip->addWidget(dtStartDate, 0, 3);
    strip->addWidget(MakeLabel(QStringLiteral("to"), picMonth), 0, 4, Qt::AlignRight);
    strip->addWidget(dtEndDate, 0, 5);
    strip->addWidget(cmdMore, 0, 6);
    strip->addWidget(lblAccount, 1, 0, Qt::AlignRight);
    strip->addWidget(cmbAccount, 1, 1);
    strip->addWidget(lblSystem, 1, 2, Qt::AlignRight);
    strip->addWidget(cmbSystem, 1, 3);
    strip->setColumnStretch(7, 1);
    // The second row of filters starts hidden, in step with blnMoreFilters_; cmdMore_Click shows
    // and hides these same four widgets.
    for (QWidget *w : {static_cast<QWidget *>(lblAccount), static_cast<QWidget *>(lblSystem),
                       static_cast<QWidget *>(cmbAccount), static_cast<QWidget *>(cmbSystem)})
        w->setVisible(false);

    cmdUpdate = new QPushButton(QStringLiteral("Update Portfolio"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    cmdAddDividend = new QPushButton(QStringLiteral("Add Dividend"), this);
    cmdAddDividend->setObjectName(QStringLiteral("cmdAddDividend"));
    cmdAddDividend->setVisible(false);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton *b : {cmdUpdate, cmdAddDividend, cmdClose, btnAdd, btnRemove, btnReset})
        b->setAutoDefault(false);

    connect(tabStrip, &TabStrip::TabClick, this,
            [this](const TabStrip::Tab &tab, int button, int shift, double x, double y) {
                tabStrip_TabClick(tab, button, shift, x, y);
            });
    // Qt sends activated for a choice made by the user, not for setCurrentIndex. Filling the lists
    // in Form_Load therefore starts no rebuild; code that wants the handler to run goes through
    // SetComboIndex.
    connect(cmbMonth, &QComboBox::activated, this, [this] { cmbMonth_Click(); });
    connect(cmbAccount, &QComboBox::activated, this, [this] { cmbAccount_Click(); });
    connect(cmbSystem, &QComboBox::activated, this, [this] { cmbSystem_Click(); });
    connect(cmdMore, &QToolButton::clicked, this, [this] { cmdMore_Click(); });
    // A date typed and taken applies as a picked one does.
    for (DatePicker *picker : {dtStartDate, dtEndDate})
        connect(picker, &DatePicker::DateTyped, this,
                [this, picker] { picker == dtStartDate ? dtStartDate_CloseUp() : dtEndDate_CloseUp(); });
    connect(dtStartDate, &DatePicker::CloseUp, this, [this] { dtStartDate_CloseUp(); });
    connect(dtEndDate, &DatePicker::CloseUp, this, [this] { dtEndDate_CloseUp(); });
    connect(chkGroup, &QPushButton::clicked, this, [this] { chkGroup_Click(); });
    connect(cmdAddDividend, &QPushButton::clicked, this, [this] { cmdAddDividend_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAdd_Click(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemove_Click(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
    connect(grdOptions_, &Grid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { grdOptions_BeforeEdit(row, col, cancel); });
    connect(grdOptions_, &Grid::AfterEdit, this, [this](int row, int col) { grdOptions_AfterEdit(row, col); });
    connect(grdOptions_, &Grid::Click, this, [this] { grdOptions_Click(); });
    connect(grdOptions_, &Grid::BeforeMouseDown, this, [this](int button, int shift, double x, double y, bool &cancel) {
        grdOptions_BeforeMouseDown(button, shift, x, y, cancel);
    });
    connect(grdOptions_, &Grid::MouseDown, this,
            [this](int button, int shift, double x, double y) { grdOptions_MouseDown(button, shift, x, y); });
    connect(grdOptions_, &Grid::MouseMove, this,
            [this](int button, int shift, double x, double y) { grdOptions_MouseMove(button, shift, x, y); });
    // The highlight would go with its row, and its look be given back to whichever row came there.
    connect(grdOptions_, &Grid::BeforeSort, this, [this](int, int &) { RestoreHoverRow(); });
    connect(grdOptions_, &Grid::AfterSort, this, [this](int col, int &order) { grdOptions_AfterSort(col, order); });
    connect(grdOptions_, &Grid::BeforeMoveColumn, this,
            [this](int col, int &position) { grdOptions_BeforeMoveColumn(col, position); });
    connect(grdOptions_, &Grid::AfterMoveColumn, this,
            [this](int col, int &position) { grdOptions_AfterMoveColumn(col, position); });
    connect(TopBar, &ctlTopBar::Exportreport, this, [this] { ctlTopBar_Exportreport(); });
    connect(TopBar, &ctlTopBar::Printreport, this, [this] { ctlTopBar_Printreport(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    resize(12000 / Tw, 6505 / Tw);
    modWindows::Dock(this);
}

// Covers a window destroyed without having been closed. After a normal close unloaded_ is set and
// Form_Unload returns at once.
frmViewTrade::~frmViewTrade()
{
    Form_Unload();
}

void frmViewTrade::Log(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

// ---- loading and unloading

void frmViewTrade::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading waits for the first showing, so the builders of a subclass are the ones called.
    if (!loaded_)
        Form_Load();
}

void frmViewTrade::Form_Load()
{
    if (loaded_)
        return;
    // Set before the work, because the tab click at the end of this method calls Form_Load again
    // while loaded_ is false; setting it last would recurse.
    loaded_ = true;
    try {
        modWindows::WaitCursor hourglass;
        // Held until the first build is done, so the filter handlers return at once while their
        // lists are being filled.
        blnFirstload_ = true;
        blnMoreFilters_ = false;

        cmbMonth->clear();
        for (const trade_view::MonthItem &item : trade_view::MonthItems(zv::Clock::Today().ToQDate()))
            cmbMonth->addItem(item.text, QVariant::fromValue<qlonglong>(item.dayNumber));
        cmbMonth->setCurrentIndex(0);

        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a screen a width of 15360 twips is assumed.
        const long screenWidth = screen ? long(screen->geometry().width()) * Tw : 15360;
        StartupWindowpos(this, false, true, true, true, true, screenWidth - 800, 6505);

        const struct {
            const char *key, *caption;
        } tabs[] = {{"1I", "All"},     {"2I", "Strategies"},       {"3I", "Open Positions"}, {"7I", "Income"},
                    {"4I", "Results"}, {"5I", "Reconcile Trades"}, {"6I", "Layout"}};
        tabStrip->Clear();
        // The keys are those QueryFor, Rebuild and HelpTopic test. The editor's tab has its own
        // panel; the other six are given the same grid.
        for (const auto &t : tabs) {
            const QString key = QString::fromLatin1(t.key);
            tabStrip->Add(key, QString::fromLatin1(t.caption),
                          key == QLatin1String("6I") ? static_cast<QWidget *>(fraLayout) : grdOptions_);
        }
        tabStrip->SetSelected(QStringLiteral("3I"));

        cmbAccount->clear();
        // Carries the id 0 at index 0, which AccountFilter reads as "no filter". If the query
        // yields no open recordset, this stays the one choice.
        cmbAccount->addItem(QStringLiteral("All Accounts"), 0);
        if (auto rs = OpenRS(QStringLiteral("SELECT tblAccount.Account_ID, tblAccount.Accountname, tblAccount.Active"
                                            " From tblAccount Where (((tblAccount.Active) = True)) ORDER BY "
                                            "tblAccount.Accountname;"));
            rs && rs->IsOpen()) {
            AddRSToCombo(cmbAccount, QStringLiteral("Account_ID"), QStringLiteral("AccountName"), *rs);
            CloseRS(rs);
        }
        cmbAccount->setEnabled(true);
        cmbAccount->setCurrentIndex(0);
        cmbSystem->clear();
        cmbSystem->addItem(QStringLiteral("All Systems"), 0);
        if (auto rs = OpenRS(QStringLiteral("SELECT tblSystem.System_ID, tblSystem.SystemName, tblSystem.Active From "
                                            "tblSystem WHERE (((tblSystem.Active)=-1));"));
            rs && rs->IsOpen()) {
            AddRSToCombo(cmbSystem, QStringLiteral("System_ID"), QStringLiteral("SystemName"), *rs);
            CloseRS(rs);
        }
        cmbSystem->setEnabled(true);
        cmbSystem->setCurrentIndex(0);

        // Without a settings store the grouping starts off.
        const QString group = AppRegistry ? AppRegistry->GetSetting(QStringLiteral("Settings"), QStringLiteral("Group"),
                                                                    QStringLiteral("0"))
                                          : QStringLiteral("0");
        chkGroup->setChecked(group.trimmed() == QLatin1String("1"));

        const zv::Date today = zv::Clock::Today();
        for (DatePicker *picker : {dtStartDate, dtEndDate}) {
            picker->SetValue(today);
            // "All Trades" is selected and ignores the pickers, so they stay disabled until a
            // month is chosen.
            picker->setEnabled(false);
            picker->SetFormat(DatePicker::dtpCustom);
            picker->SetCustomFormat(DateFormat);
        }
        Form_Resize();

        // Comes after the filters, the grouping and the date formats, since the build reads them.
        // The tab was selected above, and this call fills it.
        tabStrip_TabClick(tabStrip->SelectedTab(), 1, 0, 0, 0);

        blnFirstload_ = false;
        // Pending paint events run first, so the trader sees the filled grid behind the hint.
        QCoreApplication::processEvents();
        ShowMessage(kHint, 0, 2, QString(), QStringLiteral("ViewTrades"), QString());
    } catch (const zv::Error &e) {
        // Cleared on failure too; left set, the month, account, system and grouping handlers would
        // ignore the trader from then on.
        blnFirstload_ = false;
        Log("Form_Load", e);
    }
}

void frmViewTrade::Form_Unload()
{
    // Reached from closeEvent and from the destructor, so the work is done once. A window never
    // shown has no layout or position of its own to save.
    if (unloaded_ || !loaded_)
        return;
    unloaded_ = true;
    // Written even if nothing changed since the last save.
    SaveLayout("Form_Unload", true);
    try {
        StartupWindowpos(this, true, true, true, true, true, 0, 0);
    } catch (const zv::Error &e) {
        Log("Form_Unload", e);
    }
}

void frmViewTrade::closeEvent(QCloseEvent *event)
{
    // The update works on this window's grid to its end.
    if (updating_) {
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
    // The close box unloads as Close does, so the next opening starts afresh.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

// Refuses while a price update runs, as closeEvent does, because that update still uses this
// window and its grid.
void frmViewTrade::cmdClose_Click()
{
    if (updating_)
        return;
    try {
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        Log("cmdClose_Click", e);
    }
}

// Runs the price update and then shows what it changed. The window is locked first, the progress
// box and hooks report from inside RunPriceUpdate, and the lock is lifted before the rebuild and
// the alerts. The lots alerted are recorded before the rebuild, because the lists it makes mark
// them.
void frmViewTrade::cmdUpdate_Click()
{
    if (updating_)
        return;
    // Held by pointer so that a hook can end the wait cursor before it shows a message; resetting
    // it again later does no harm.
    auto hourglass = std::make_unique<modWindows::WaitCursor>();
    MessageText = QStringLiteral("For more information about using the update function please read the help file. "
                                 "This can be accessed by pressing F1 or using the Help menu.");
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QStringLiteral("Update"));

    // Nothing closes the view until the update has ended: the buttons, its close and Unload refuse.
    updating_ = true;
    setProperty(Forms::BusyProperty, true);
    cmdUpdate->setEnabled(false);
    cmdClose->setEnabled(false);
    const int left = grdOptions_->LeftCol();
    auto status = [](const QString &text) { mdiMainFace::SetPanelText(6, text); };

    const trade_view::LinkSettings settings = trade_view::ReadLinkSettings();
    // Incomplete settings do not end the routine here: the status panel says so, and
    // RunPriceUpdate gets the settings as they are.
    if (!settings.Complete()) {
        status(QStringLiteral("No DDE settings specified in setup"));
        hourglass.reset();
    }

    // Modal over the whole program, so no window can switch the portfolio or exit meanwhile.
    QWidget *owner = mdiMainFace::Find() ? mdiMainFace::Find() : window();
    QProgressDialog progress(QStringLiteral("Updating Trade"), QStringLiteral("Cancel"), 0, 1, owner);
    progress.setObjectName(QStringLiteral("prgUpdate"));
    progress.setWindowTitle(QStringLiteral("Update Portfolio"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself on reaching its maximum; here it
    // stays until progress.close().
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(300);

    trade_view::UpdateHooks hooks;
    hooks.status = status;
    hooks.progress = [&progress](int n, int total) {
        progress.setMaximum(total);
        progress.setLabelText(QStringLiteral("Updating Trade %1 of %2").arg(n).arg(total));
        // Shows the number of lots finished: while lot 3 of 10 is being read the bar stands at 2.
        // On a modal dialog setValue also processes events, which is how a click on Cancel gets
        // through and is seen on the next line.
        progress.setValue(n - 1);
        return !progress.wasCanceled();
    };
    hooks.noConnection = [&hourglass] {
        hourglass.reset();
        MessageText = QStringLiteral("There was no DDE connection available. Please check your DDE settings in program "
                                     "setup and the DDE server is running.\r\n\r\nThe DDE update status is also "
                                     "visible at the bottom right in the status bar.");
        ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QStringLiteral("DDE"));
    };
    hooks.noInternet = [&hourglass] {
        hourglass.reset();
        ShowMessage(InternetState::NoConnectionText, zv::ui::buttons::OK, zv::ui::icon::Information);
    };
    zv::dde::PriceLink link;
    const trade_view::UpdateResult result =
        trade_view::RunPriceUpdate(Globals::Portfolio(), settings, link, Notifications, hooks);
    // The lock is lifted before the result is looked at, so a failed run frees the window as well.
    progress.close();
    hourglass.reset();
    updating_ = false;
    setProperty(Forms::BusyProperty, false);
    // The lots it alerted are marked in the lists the rebuild makes, until the next update.
    std::vector<long> alerted;
    for (const trade_view::StopAlert &alert : result.alerts)
        alerted.push_back(alert.buyId);
    // An update without alerts passes an empty list.
    stop_alerts::Set(Globals::Portfolio().Path(), alerted);

    // A failed run is logged without a rebuild, so the grid keeps the rows it had. The alerts
    // collected in the result are still shown further down.
    if (result.failure) {
        cmdUpdate->setEnabled(true);
        cmdClose->setEnabled(true);
        Log("cmdUpdate_Click", *result.failure);
    } else {
        tabStrip_TabClick(tabStrip->SelectedTab(), 1, 0, 0, 0);
        cmdClose->setEnabled(true);
        cmdUpdate->setEnabled(true);
        // Tested against the columns the new build has, which may be fewer than before.
        if (left < grdOptions_->Cols())
            grdOptions_->SetLeftCol(left);
    }

    // The status panel shares the bar with the others and cuts a long reason: lots left without a price
    // are told whole, once the view shows what was priced.
    if (result.end == trade_view::UpdateEnd::Complete && result.priced < result.done)
        ShowMessage(result.EndReport(), zv::ui::buttons::OK, zv::ui::icon::Information,
                    QStringLiteral("Update Portfolio"));

    // The alerts rise with no update running, so their "Close the Trade..." can open the closing window.
    // A few come one by one; more would bury the screen, so one alert counts them and opens their list.
    if (result.alerts.size() > std::size_t(stop_alerts::kOneByOne)) {
        // Used when there are more alerts than kOneByOne; exactly that many still come one at a
        // time.
        if (QWidget *w = frmAlertFace::NewAlert())
            frmAlertFace::DisplayStopList(
                w, QStringLiteral("%1 of your trades have hit their stop loss").arg(result.alerts.size()),
                QStringLiteral("Stop Losses Were Triggered!"), 5000);
        return;
    }
    for (const trade_view::StopAlert &alert : result.alerts) {
        // When no further alert window can be had, the remaining alerts are dropped and not tried
        // again.
        QWidget *w = frmAlertFace::NewAlert();
        if (!w)
            break;
        frmAlertFace::DisplayAlert(w, alert.text, QStringLiteral("A Stop Loss Was Triggered!"),
                                   std::int32_t(alert.buyId), 5000, 1);
    }
}

void frmViewTrade::ShowMarkedLots()
{
    // The open positions, where the lots the last update alerted carry the stop picture; the first of
    // them is made current and scrolled into view.
    const auto marked = stop_alerts::Of(Globals::Portfolio().Path());
    tabStrip->SetSelected(QStringLiteral("3I"));
    // Selecting the tab above is followed by its click handler, so the rows come from a fresh
    // build that knows the marked lots.
    tabStrip_TabClick(tabStrip->SelectedTab(), 1, 0, 0, 0);
    Grid &g = *grdOptions_;
    const int idCol = GetColByKey(QStringLiteral("39"));
    for (int row = 1; row < g.Rows(); ++row) {
        // Totals carry no lot, and a row inside a folded group cannot be scrolled to.
        if (g.IsSubtotal(row) || !g.RowIsVisible(row))
            continue;
        QString idText = g.TextMatrix(row, idCol);
        // PercentValue takes its text by reference, which is why the cell is copied first. The
        // search stops at the first marked lot, and if there is none the current row stays as the
        // rebuild left it.
        if (marked->contains(long(std::lround(PercentValue(idText, 0))))) {
            g.SetRow(row);
            g.SetTopRow(row);
            break;
        }
    }
}

void frmViewTrade::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewTrade::Form_Resize()
{
    // The least size that lays nothing over anything: the caption beside "Group Trades", the filter strip
    // beside the two buttons, and room for the grid's header and a few rows.
    const auto *caption = TopBar->findChild<QLabel *>(QStringLiteral("lblCaption"));
    const int strip = std::max(picMonth->minimumWidth(), picMonth->minimumSizeHint().width());
    const QSize least(
        std::max((caption ? caption->geometry().right() + 1 : 0) + 8 + 2400 / Tw, 120 / Tw + strip + 4400 / Tw),
        (blnMoreFilters_ ? 5300 : 4400) / Tw);
    // Set only when it differs, since setting a minimum size can itself resize the window and
    // bring control back here.
    if (minimumSize() != least)
        setMinimumSize(least);
    // Measured from the least size if the window is still smaller, so the subtractions below do
    // not lay widgets over one another.
    const int W = std::max(width(), least.width()) * Tw, H = std::max(height(), least.height()) * Tw;
    const int bar = ctlTopBar::HeightTwips;
    Place(TopBar, 0, 0, W, bar);
    Place(chkGroup, W - 2400, 60, 1500, bar - 120);
    // The button lies over the top bar, so it has to be raised above it.
    chkGroup->raise();
    if (blnMoreFilters_) {
        Place(tabStrip, 120, 500, W - 250, H - 1500);
        Place(picMonth, 120, H - 950, W - 4400, 900);
    } else {
        Place(tabStrip, 120, 550, W - 250, H - 1100);
        // The strip starts at 120 and is W - 4400 wide, so it ends at W - 4280, just short of the
        // button that starts at W - 4150.
        Place(picMonth, 120, H - 480, W - 4400, 420);
    }
    Place(cmdClose, W - 2090, H - 420, 1935, 375);
    Place(cmdUpdate, W - 4150, H - 420, 1935, 375);
    // Takes the same place as cmdUpdate. Rebuild shows at most one of the two for a data tab.
    Place(cmdAddDividend, W - 4150, H - 420, 1935, 375);
}

// ---- what the builders read

int frmViewTrade::GetColByKey(const QString &key, const Grid &grd)
{
    const int count = grd.Cols();
    for (int i = 0; i < count; ++i)
        if (grd.ColKey(i) == key)
            return i;
    // A key that is not there gives 0, not -1. In the Reconcile layout that is useful: a lookup of
    // key 39 lands on the hidden id column. Code that must tell "absent" from "found" has to test
    // for 0, as the research command does with the exchange column.
    return 0;
}

int frmViewTrade::GetColByKey(const QString &key) const
{
    return GetColByKey(key, *grdOptions_);
}

bool frmViewTrade::GroupTrades() const
{
    return chkGroup->isChecked();
}

QString frmViewTrade::SelectedTabKey() const
{
    return tabStrip->SelectedTab().key;
}

long frmViewTrade::AccountFilter() const
{
    // Index 0 is "All Accounts" and -1 an empty list; both give 0, which QueryFor takes as no
    // filter.
    return cmbAccount->currentIndex() >= 1 ? long(cmbAccount->currentData().toLongLong()) : 0;
}

long frmViewTrade::SystemFilter() const
{
    return cmbSystem->currentIndex() >= 1 ? long(cmbSystem->currentData().toLongLong()) : 0;
}

bool frmViewTrade::AllTrades() const
{
    // A range of the user's own counts as a range even if the list still stands on its first item,
    // hence the test of customRange_.
    return !customRange_ && cmbMonth->currentIndex() <= 0;
}

void frmViewTrade::ListTheRange()
{
    // Shown only: the range stays the pickers', and a month picked later sets them again.
    customRange_ = !PeriodList::NameTheRange(
        cmbMonth, dtStartDate->DateValue().ToQDate(), dtEndDate->DateValue().ToQDate(), [this](int item) {
            // Gives the day stored with a month, and a null date for "All Trades", which belongs
            // to no month. customRange_ becomes true when NameTheRange reports false.
            return item >= 1 ? zv::Date(double(cmbMonth->itemData(item).toLongLong())).ToQDate() : QDate();
        });
}

QString frmViewTrade::TotalsCaption() const
{
    return trade_view::TotalsCaption(AllTrades(), dtStartDate->DateValue().ToQDate(), dtEndDate->DateValue().ToQDate());
}

// ---- the builders of this folder: the layout without rows

void frmViewTrade::ShowResults(int) {}
// The bodies are empty so that the window works without its builders: Rebuild still gives the
// headers. A subclass's version runs once SqlText, sqlValues_ and sqlSort_ are set and the grid
// has its layout.
void frmViewTrade::ShowReconcile() {}
void frmViewTrade::MonthResults(const QDate &, const QDate &) {}
void frmViewTrade::ShowIncome() {}

// ---- the rebuild

void frmViewTrade::tabStrip_TabClick(const TabStrip::Tab &Tab, int, int, double, double)
{
    if (!loaded_) {
        // A refresh before the first showing loads the window, which builds its tab.
        Form_Load();
        return;
    }
    Rebuild(Tab.key);
}

// Builds a tab from the present filters. The current row and scroll position are read before the
// grid changes, the old layout is saved before SetupGrid replaces it, and columns are fitted once
// the rows are in. The editor's tab and keys without a layout return early, and a zv::Error is
// logged here instead of reaching the caller.
void frmViewTrade::Rebuild(const QString &key)
{
    try {
        // Tabs other than Open Positions move from "All Trades" or an older month to the current
        // one, unless the user has chosen a filter. A choice leaves blnClick_ set, so it outlasts
        // later tab clicks; chkGroup_Click clears it.
        if (key != QLatin1String("3I") && !blnClick_ && !blnFirstload_) {
            if (cmbMonth->currentIndex() != 1) {
                // Selecting the month runs cmbMonth_Click, which sets blnClick_ and calls this
                // method again. That inner call skips this block and does the build.
                SetComboIndex(cmbMonth, 1);
                // The month's own click has built this tab for the month: a second build would only
                // repeat it.
                if (blnClick_ && key == SelectedTabKey()) {
                    blnClick_ = false;
                    return;
                }
            }
            blnClick_ = false;
        }
        // A save elsewhere rebuilds this tab: the user stays on the row they were on.
        const RowMark mark = key == builtTab_ ? MarkRow() : RowMark();
        // The scroll position as rows and columns scrolled past the fixed ones, so a sheet without a
        // header row (Results) still shows its first row after a list.
        const int topRow = grdOptions_->TopRow() - grdOptions_->FixedRows();
        const int leftCol = grdOptions_->LeftCol() - grdOptions_->FixedCols();
        // The rows are built again: the highlighted row's look belongs to rows that go.
        hoverRow_ = 0;
        hoverLook_.clear();

        trade_view::ViewFilter filter;
        filter.tabKey = key;
        // AllTrades, not the position of the month list, decides whether the pickers count.
        filter.allTrades = AllTrades();
        filter.start = dtStartDate->DateValue().ToQDate();
        filter.end = dtEndDate->DateValue().ToQDate();
        filter.accountId = AccountFilter();
        filter.systemId = SystemFilter();
        QDate start, end;
        trade_view::RangeOf(filter, start, end);

        // A layout the user changed is kept before the next one is read.
        SaveLayout("tabStrip_TabClick");

        if (key == QLatin1String("6I")) {
            // The editor's lists describe the grid: the chosen option builds its layout again.
            for (int i = 0; i < 3; ++i)
                if (optLayout[i]->isChecked()) {
                    optLayout_Click(i);
                    break;
                }
            return;
        }
        const bool trades = key == QLatin1String("1I") || key == QLatin1String("2I") || key == QLatin1String("3I");
        // An unknown key leaves the buttons as they are. Grouping is offered for the All and Open
        // Positions tabs, not for Strategies.
        if (trades || key == QLatin1String("7I") || key == QLatin1String("4I") || key == QLatin1String("5I")) {
            cmdUpdate->setVisible(trades);
            cmdAddDividend->setVisible(key == QLatin1String("7I"));
            chkGroup->setVisible(key == QLatin1String("1I") || key == QLatin1String("3I"));
        }
        const trade_view::TabQuery query = trade_view::QueryFor(filter);
        if (query.layout == 0)
            return;
        // The results sheet has no statement here, so these three keep their earlier values;
        // MonthResults is given its range as arguments.
        if (!query.sql.isEmpty()) {
            SqlText = query.sql;
            sqlValues_ = query.values;
            sqlSort_ = query.sort;
        }
        // The builder writes every row again: the old ones go first, not laid out anew for the new
        // columns on the way.
        if (grdOptions_->Rows() > 1) {
            const int redraw = grdOptions_->Redraw();
            // Painting is held off while the rows go, and then put back to what it was, which need
            // not have been on.
            grdOptions_->SetRedraw(zv::controls::redrawNone);
            grdOptions_->SetRows(1);
            grdOptions_->SetRedraw(redraw);
        }
        SetupGrid(query.layout);
        // While this is set, grdOptions_AfterSort ignores sorts, so a builder's own order is not
        // saved as the user's. The catch below clears it for every kind of exception and passes
        // the exception on.
        blnBuilding_ = true;
        try {
            // The Strategies tab passes -1 and the other two trade tabs 0, which is how one
            // builder serves all three.
            if (key == QLatin1String("2I"))
                ShowResults(-1);
            else if (trades)
                ShowResults(0);
            else if (key == QLatin1String("7I"))
                ShowIncome();
            else if (key == QLatin1String("4I"))
                MonthResults(start, end);
            else
                ShowReconcile();
        } catch (...) {
            blnBuilding_ = false;
            throw;
        }
        blnBuilding_ = false;
        // Columns never sized (a layout's defaults, a column a layout change brought in) are as wide as
        // their header, the texts of their first rows and every figure they hold; that is no change of the
        // user's to keep. The others keep the widths they were given.
        const bool unchanged = Arrangement(*grdOptions_) == layoutKept_;
        std::vector<int> before(std::size_t(grdOptions_->Cols()));
        for (int c = 0; c < grdOptions_->Cols(); ++c)
            before[std::size_t(c)] = grdOptions_->ColWidth(c);
        grdOptions_->WidenColumnsToText(kFittedRows, true);
        // The columns WidenColumnsToText changed are those never sized. Their width is recorded
        // after WidenForTotals has run, so fitted_ holds the final figure SaveLayout compares
        // with. A column widened for its totals alone is not recorded.
        std::vector<int> sized;
        for (int c = 0; c < grdOptions_->Cols(); ++c)
            if (grdOptions_->ColWidth(c) != before[std::size_t(c)])
                sized.push_back(c);
        WidenForTotals(*grdOptions_);
        for (const int c : sized)
            fitted_.insert(grdOptions_->ColKey(c), grdOptions_->ColWidth(c));
        if (unchanged)
            layoutKept_ = Arrangement(*grdOptions_);

        // The scroll position survives the rebuild, as far as the new rows and columns reach.
        const int top = grdOptions_->FixedRows() + std::max(0, topRow);
        const int left = grdOptions_->FixedCols() + std::max(0, leftCol);
        if (top < grdOptions_->Rows())
            grdOptions_->SetTopRow(top);
        if (left < grdOptions_->Cols())
            grdOptions_->SetLeftCol(left);
        // Recorded once the build is done, so a key that failed is not taken for the tab on
        // screen. The marked row comes last because it may move the scroll position just restored.
        builtTab_ = key;
        FindMarkedRow(mark);
    } catch (const zv::Error &e) {
        Log("tabStrip_TabClick", e);
    }
}

int frmViewTrade::MarkColumn() const
{
    // The lot in the Trade layout, even on the Strategies tab whose column 0 is the strategy's.
    return grdOptions_->Tag() == QLatin1String("Trade") ? GetColByKey(QStringLiteral("39"))
                                                        : GetColByKey(QStringLiteral("0"));
}

frmViewTrade::RowMark frmViewTrade::MarkRow() const
{
    const Grid &g = *grdOptions_;
    const int row = g.Row();
    RowMark mark;
    // The mark stays unset when there is no row worth returning to: no layout yet, the results
    // sheet, the header, or a row that is hidden.
    if (g.Tag().isEmpty() || g.Tag() == QLatin1String("Results") || row < g.FixedRows() || row >= g.Rows() ||
        !g.RowIsVisible(row))
        return mark;
    mark.total = g.IsSubtotal(row);
    mark.level = mark.total ? g.RowOutlineLevel(row) : 0;
    // A total has no lot number, so it is known by its text in column 2 together with its outline
    // level.
    mark.id = g.TextMatrix(row, mark.total ? std::min(2, g.Cols() - 1) : MarkColumn()).trimmed();
    mark.set = !mark.id.isEmpty();
    mark.col = g.Col();
    const int top = g.TopRow();
    // Counts the visible rows between the top of the screen and the marked one. With TopRow 10,
    // the mark on 15 and row 12 hidden, the count is 4. A row scrolled out of view gets no count.
    if (row >= top && row <= g.BottomRow()) {
        const std::vector<char> shown = g.RowsShown();
        mark.shownAbove = 0;
        for (int r = top; r < row; ++r)
            mark.shownAbove += shown[std::size_t(r)] ? 1 : 0;
    }
    return mark;
}

void frmViewTrade::FindMarkedRow(const RowMark &mark)
{
    Grid &g = *grdOptions_;
    // Without a mark, or when the marked row is no longer listed, the selection and scrolling are
    // left alone.
    if (!mark.set)
        return;
    const int idCol = mark.total ? std::min(2, g.Cols() - 1) : MarkColumn();
    int row = -1;
    // Stops at the first match. A total must agree in outline level as well as text, since an
    // inner and an outer group can carry the same text.
    for (int r = g.FixedRows(); r < g.Rows() && row < 0; ++r)
        if (g.IsSubtotal(r) == mark.total && (!mark.total || g.RowOutlineLevel(r) == mark.level) &&
            g.TextMatrix(r, idCol).trimmed() == mark.id)
            row = r;
    if (row < 0)
        return;
    // A lot folded away in its group is shown: its group row stands below it.
    if (!mark.total && !g.RowIsVisible(row)) {
        for (int r = row + 1; r < g.Rows(); ++r)
            if (g.IsSubtotal(r) && g.RowOutlineLevel(r) >= 0) {
                g.SetIsCollapsed(r, zv::controls::outlineExpanded);
                break;
            }
    }
    // The upper bound is kept at or above the lower one, as std::clamp requires, even when there
    // are no columns beyond the fixed ones.
    g.Select(row, std::clamp(mark.col, g.FixedCols(), std::max(g.FixedCols(), g.Cols() - 1)));
    // At the same place on screen as before, or brought into view when it was scrolled away.
    const std::vector<char> shown = g.RowsShown();
    // Walks up until as many visible rows stand above as before: with a count of 4, row 20 and
    // nothing hidden, the top becomes 16. It stops at the first row below the header.
    int top = row;
    for (int above = 0; above < mark.shownAbove && top > g.FixedRows();) {
        --top;
        above += shown[std::size_t(top)] ? 1 : 0;
    }
    // Without a count, top is still the row itself, so a row out of view is put at the top and one
    // already in view is left where it is.
    if (mark.shownAbove >= 0 || row < g.TopRow() || row > g.BottomRow())
        g.SetTopRow(top);
}

void frmViewTrade::SaveLayout(const char *routine, bool always)
{
    const QString tag = grdOptions_->Tag();
    // An empty tag means no layout has been set up yet, so there is no file to write to.
    if (tag.isEmpty())
        return;
    const QString arrangement = Arrangement(*grdOptions_);
    // Compares with the arrangement last read or written, so switching tabs without changing
    // anything writes no file.
    if (!always && arrangement == layoutKept_)
        return;
    // A column still as wide as a build made it is written unsized, as the user left it: read again, it
    // fits what it holds then, in the forms of the locale then.
    Grid &g = *grdOptions_;
    // A fitted column whose width differs from its recorded one was resized by the user, so it is
    // saved with its width and is not listed here.
    std::vector<std::pair<int, int>> given;
    for (int c = 0; c < g.Cols(); ++c)
        if (const auto it = fitted_.constFind(g.ColKey(c)); it != fitted_.cend() && *it == g.ColWidth(c))
            given.emplace_back(c, *it);
    const int redraw = g.Redraw();
    // Painting is off while the widths stand at -1, so the trader does not see them change and
    // change back.
    g.SetRedraw(redrawNone);
    for (const auto &[c, width] : given)
        g.SetColWidth(c, -1);
    // Runs after a successful save and after a failed one, so the grid on screen keeps its widths
    // either way.
    const auto putBack = [&] {
        for (const auto &[c, width] : given)
            g.SetColWidth(c, width);
        g.SetRedraw(redraw);
    };
    try {
        // The layout without its rows, which every build makes again.
        g.SaveGrid(trade_view::LayoutFile(tag), fileLayout);
        putBack();
        // Updated on success alone: after a failure the arrangement still counts as changed, and
        // the next call tries again.
        layoutKept_ = arrangement;
    } catch (const zv::Error &e) {
        putBack();
        // A layout that cannot be kept is no reason to stop: logged, without a message each time.
        LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e, false);
    }
}

// ---- the layouts

void frmViewTrade::SetupGrid(int layout)
{
    // The recorded widths belong to the layout being replaced. The same keys mean other columns in
    // the next one, so they must not be compared with it.
    fitted_.clear();
    SetupGridOnce(layout, true);
    // Which cells take typing is BeforeEdit's choice, whatever a loaded file set.
    grdOptions_->SetEditable(edKbdMouse);
    // The starting point for later comparisons, taken once the layout is complete, whether it was
    // loaded or built.
    layoutKept_ = Arrangement(*grdOptions_);
}

// Shapes the grid in one of three ways: the fixed results sheet, a saved layout file, or the
// built-in description from ListLayoutOf. mayLoad is false on the second call after a corrupt
// file, which forces the built-in way and ends the recursion.
void frmViewTrade::SetupGridOnce(int layout, bool mayLoad)
{
    Grid &g = *grdOptions_;
    try {
        if (layout == trade_view::ResultsLayout) {
            g.SetRedraw(redrawNone);
            // Going through 0 columns removes those of the previous layout, so their settings do
            // not stay on the new ones.
            g.SetCols(0);
            g.SetCols(2);
            g.SetFixedRows(0);
            g.SetFixedCols(0);
            g.Clear();
            g.SetTag(QStringLiteral("Results"));
            g.SetRows(22);
            g.SetRowHeight(0, 300);
            g.SetColWidth(0, 3000);
            g.SetColWidth(1, 3000);
            g.SetExplorerBar(ebNone);
            g.SetCol(0);
            g.SetSelectionMode(selFree);
            const QString title = trade_view::ResultsTitle(AllTrades(), dtStartDate->DateValue().ToQDate(),
                                                           dtEndDate->DateValue().ToQDate());
            g.SetTextMatrix(0, 0, title);
            // Both cells get the same text because merging joins neighbours with equal contents:
            // the title, and likewise the headings in rows 10 and 15, then run across the two
            // columns.
            g.SetTextMatrix(0, 1, title);
            const QStringList labels = trade_view::ResultsLabels();
            for (int r = 1; r < labels.size(); ++r) {
                g.SetTextMatrix(r, 0, labels[r]);
                if (r == 10 || r == 15)
                    g.SetTextMatrix(r, 1, labels[r]);
            }
            g.SetMergeCells(mergeRestrictRows);
            g.SetMergeCompare(mcIncludeNulls);
            for (int r : {0, 10, 15})
                g.SetMergeRow(r, true);
            g.SetCell(cpBackColor, 1, 0, g.Rows() - 1, 0, RGBColor(224, 224, 224));
            g.SetCell(cpAlignment, 1, 0, g.Rows() - 1, 0, alignRightCenter);
            const long lightBlue = RGBColor(187, 206, 255);
            g.SetCell(cpBackColor, 0, 0, lightBlue);
            // Comes after the shading and right alignment of the whole label column, which would
            // otherwise overwrite the headings' look.
            for (int r : {10, 15}) {
                g.SetCell(cpAlignment, r, 0, alignLeftCenter);
                g.SetCell(cpBackColor, r, 0, r, 1, lightBlue);
                g.SetCell(cpFontBold, r, 0, true);
            }
            g.SetCell(cpFontBold, 0, 0, true);
            g.SetFocusRect(focusNone);
            g.SetRedraw(redrawBuffered);
            return;
        }
        const ListLayout l = trade_view::ListLayoutOf(layout);
        // Covers a number without a list layout; the grid is left as it is.
        if (l.tag.isEmpty())
            return;
        const QString file = trade_view::LayoutFile(l.tag);
        if (mayLoad && FileExists(file)) {
            bool corrupt = false;
            try {
                g.LoadGrid(file, fileLayout);
                // A file may load without an error and still hold other columns, so its keys are
                // checked before anything looks a column up by them.
                corrupt = !DescribesLayout(g, l);
            } catch (const zv::Error &e) {
                // An error with another number goes to the outer handler, which logs it; the
                // layout files are then not deleted.
                if (e.Number() != kCorruptLayout)
                    throw;
                corrupt = true;
            }
            if (corrupt) {
                MessageText = kCorruptText;
                ShowMessage(MessageText, 0, 2);
                // The saved layouts of all three lists are removed, not just the one that failed
                // to load.
                for (const char *tag : {"Income", "Trade", "Reconcile"})
                    QFile::remove(trade_view::LayoutFile(QString::fromLatin1(tag)));
                // Once only: a file that could not be deleted is not read again.
                SetupGridOnce(layout, false);
                return;
            }
            // The tag and the captions with a currency symbol come from the present settings, not
            // from the file, which may have been saved under another symbol.
            g.SetTag(l.tag);
            for (const auto &[key, caption] : l.currencyCaptions)
                g.SetTextMatrix(0, GetColByKey(QString::number(key)), caption);
            return;
        }

        const int n = int(l.captions.size());
        g.SetRedraw(redrawNone);
        g.SetCols(0);
        g.SetCols(n);
        g.SetFixedRows(1);
        g.SetFixedCols(1);
        g.Clear();
        g.SetTag(l.tag);
        // Leaves just the header row. The Reconcile layout skips this, because its builder sets
        // the row count.
        if (l.rowsOne)
            g.SetRows(1);
        g.SetWordWrap(true);
        g.SetRowHeight(0, 800);
        g.SetExplorerBar(ebMove);
        g.SetSelectionMode(selByRow);
        // What the results sheet set is not carried into a list.
        g.SetMergeCells(mergeNever);
        g.SetMergeCompare(mcExact);
        g.SetFocusRect(focusLight);
        g.SetRow(0);
        for (int k = 0; k < n; ++k) {
            g.SetCol(k);
            g.SetTextMatrix(0, k, l.captions[k]);
            // The key stays with its column when the user drags it, while the column's index
            // changes. That is why lookups elsewhere go through GetColByKey.
            g.SetColKey(k, QString::number(k));
            // Column 0 holds the record's id. It is hidden from the trader but still read by the
            // click and menu handlers.
            if (k == 0)
                g.SetColHidden(0, true);
        }
        for (int k : l.dateKeys)
            g.SetColDataType(k, dtDate);
        for (int k : l.booleanKeys)
            g.SetColDataType(k, dtBoolean);
        for (int k : l.boldKeys)
            g.SetCell(cpFontBold, 0, k, true);
        g.SetCell(cpFontSize, 0, 0, 0, n - 1, 8.0);
        g.SetCell(cpAlignment, 0, 0, 0, n - 1, alignCenterCenter);
        // Centres the columns first; the left-aligned one is set afterwards, or this loop would
        // undo it.
        for (int k = 0; k < n; ++k)
            g.SetColAlignment(k, alignCenterCenter);
        if (l.leftKey >= 0)
            g.SetColAlignment(l.leftKey, alignLeftCenter);
        g.SetRedraw(redrawBuffered);
    } catch (const zv::Error &e) {
        // Painting may have been switched off when the error came, and the grid would stay frozen
        // without this.
        g.SetRedraw(redrawBuffered);
        Log("SetupGrid", e);
    }
}

// ---- the filters

void frmViewTrade::cmbMonth_Click()
{
    if (blnFirstload_)
        return;
    try {
        // Tells Rebuild that the range is the user's choice, so it does not move the list to the
        // current month.
        blnClick_ = true;
        customRange_ = false;
        const int index = cmbMonth->currentIndex();
        // With "All Trades" the pickers keep their old dates but are disabled, and RangeOf does
        // not read them.
        if (index <= 0) {
            dtStartDate->setEnabled(false);
            dtEndDate->setEnabled(false);
        } else {
            dtStartDate->setEnabled(true);
            dtEndDate->setEnabled(true);
            // The item carries one day of its month as a whole number, and MonthRange widens it:
            // an item holding 15 March gives 1 to 31 March.
            const zv::Date day(double(cmbMonth->itemData(index).toLongLong()));
            QDate first, last;
            trade_view::MonthRange(day.ToQDate(), first, last);
            dtStartDate->SetValue(zv::Date::FromQDate(first));
            dtEndDate->SetValue(zv::Date::FromQDate(last));
        }
        Rebuild(SelectedTabKey());
    } catch (const zv::Error &e) {
        Log("cmbMonth_Click", e);
    }
}

void frmViewTrade::cmbAccount_Click()
{
    if (blnFirstload_)
        return;
    // Choosing an account counts as the user's choice of view, so the range on screen stays as it
    // is.
    blnClick_ = true;
    Rebuild(SelectedTabKey());
}

void frmViewTrade::cmbSystem_Click()
{
    if (blnFirstload_)
        return;
    blnClick_ = true;
    Rebuild(SelectedTabKey());
}

// A range picked or typed is the user's choice, as a month picked from the list is: the rebuild it starts
// must not put this month back over it.
void frmViewTrade::dtStartDate_CloseUp()
{
    blnClick_ = true;
    // Must come before the rebuild, which asks AllTrades, and that depends on the customRange_ set
    // here.
    ListTheRange();
    Rebuild(SelectedTabKey());
}

void frmViewTrade::dtEndDate_CloseUp()
{
    blnClick_ = true;
    ListTheRange();
    Rebuild(SelectedTabKey());
}

void frmViewTrade::cmdMore_Click()
{
    try {
        blnMoreFilters_ = !blnMoreFilters_;
        if (blnMoreFilters_) {
            cmdMore->setArrowType(Qt::UpArrow);
            for (QWidget *w : {static_cast<QWidget *>(lblAccount), static_cast<QWidget *>(lblSystem),
                               static_cast<QWidget *>(cmbAccount), static_cast<QWidget *>(cmbSystem)})
                w->setVisible(true);
        } else {
            // Hidden filters filter nothing: each list that changes rebuilds the view.
            if (cmbSystem->currentIndex() != 0)
                SetComboIndex(cmbSystem, 0);
            if (cmbAccount->currentIndex() != 0)
                SetComboIndex(cmbAccount, 0);
            for (QWidget *w : {static_cast<QWidget *>(lblAccount), static_cast<QWidget *>(lblSystem),
                               static_cast<QWidget *>(cmbAccount), static_cast<QWidget *>(cmbSystem)})
                w->setVisible(false);
            cmdMore->setArrowType(Qt::DownArrow);
        }
        // The open strip takes a second row and the tabs give up the height, so everything is
        // placed again.
        Form_Resize();
    } catch (const zv::Error &e) {
        Log("cmdMore_Click", e);
    }
}

void frmViewTrade::chkGroup_Click()
{
    if (blnFirstload_)
        return;
    // blnClick_ is cleared, so the next tab click may move to the current month again.
    // blnFirstload_ is borrowed for this one rebuild to stop that move now, and must be cleared at
    // the end or the filters would stay dead.
    blnClick_ = false;
    blnFirstload_ = true;
    Rebuild(SelectedTabKey());
    try {
        if (AppRegistry)
            AppRegistry->SaveSetting(QStringLiteral("Settings"), QStringLiteral("Group"),
                                     chkGroup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const zv::Error &e) {
        Log("chkGroup_Click", e);
    }
    blnFirstload_ = false;
}

void frmViewTrade::cmdAddDividend_Click()
{
    try {
        // The id 0 asks for a new dividend; one already being entered comes forward instead of
        // being replaced.
        if (QWidget *dividend = DividendWindow(0, kModule, QStringLiteral("cmdAddDividend_Click")))
            modWindows::ShowInFront(dividend);
    } catch (const zv::Error &e) {
        Log("cmdAddDividend_Click", e);
    }
}

// ---- the layout editor

void frmViewTrade::optLayout_Click(int Index)
{
    if (Index < 0 || Index > 2)
        return;
    lstCols->clear();
    lstColsVisible->clear();
    // Gives the shared grid the chosen layout, from its saved file if there is one, so the two
    // lists show what the trader last arranged.
    SetupGrid(kEditorLayouts[Index]);
    const Grid &g = *grdOptions_;
    for (int i = 0; i < g.Cols(); ++i) {
        QListWidget *list = g.ColHidden(i) ? lstCols : lstColsVisible;
        auto *item = new QListWidgetItem(g.TextMatrix(0, i), list);
        // The item carries the column's key, because captions can repeat: the Trade layout has
        // "Trade #" at 0 and at 39.
        item->setData(Qt::UserRole, g.ColKey(i).toInt());
    }
}

void frmViewTrade::MoveColumn(QListWidget *from, QListWidget *to, bool hide)
{
    const int p = from->currentRow();
    QListWidgetItem *chosen = p >= 0 ? from->item(p) : nullptr;
    // A list can have a current row that is not selected, and such a row is not moved.
    if (!chosen || !chosen->isSelected())
        return;
    auto *moved = new QListWidgetItem(chosen->text(), to);
    moved->setData(Qt::UserRole, chosen->data(Qt::UserRole));
    grdOptions_->SetColHidden(GetColByKey(QString::number(chosen->data(Qt::UserRole).toInt())), hide);
    // takeItem hands the item over to the caller, so it has to be deleted here. The text and key
    // were copied before this point.
    delete from->takeItem(p);
    if (from->count() == 0)
        return;
    // Selects the row above the one taken, so repeated clicks go on working: taking row 3 selects
    // row 2, and taking row 0 selects the new row 0.
    from->setCurrentRow(p == 0 ? 0 : p - 1);
    SaveLayout("MoveColumn");
    QCoreApplication::processEvents();
}

void frmViewTrade::btnAdd_Click()
{
    try {
        MoveColumn(lstCols, lstColsVisible, false);
    } catch (const zv::Error &e) {
        Log("btnAdd_Click", e);
    }
}

void frmViewTrade::btnRemove_Click()
{
    try {
        MoveColumn(lstColsVisible, lstCols, true);
    } catch (const zv::Error &e) {
        Log("btnRemove_Click", e);
    }
}

void frmViewTrade::btnReset_Click()
{
    try {
        int index = -1;
        for (int i = 0; i < 3 && index < 0; ++i)
            if (optLayout[i]->isChecked())
                index = i;
        // Without a chosen option there is no layout to reset.
        if (index < 0)
            return;
        // The file has to go before SetupGrid runs, which would otherwise load it again. The other
        // two layouts keep theirs.
        const QString file = trade_view::LayoutFile(trade_view::ListLayoutOf(kEditorLayouts[index]).tag);
        if (FileExists(file))
            QFile::remove(file);
        SetupGrid(kEditorLayouts[index]);
        optLayout_Click(index);
    } catch (const zv::Error &e) {
        Log("btnReset_Click", e);
    }
}

// ---- the grid's edits, check boxes, sort and column moves

void frmViewTrade::grdOptions_BeforeEdit(int, int Col, bool &Cancel)
{
    try {
        // Refuses first and allows afterwards, so another layout, another column or an error
        // leaves the cell locked.
        Cancel = true;
        if (grdOptions_->Tag() != QLatin1String("Trade"))
            return;
        // The margin, market price, target and stop loss, the same four keys StoreGridEdit knows
        // how to store.
        for (const char *key : {"36", "16", "10", "11"})
            if (Col == GetColByKey(QString::fromLatin1(key)))
                Cancel = false;
    } catch (const zv::Error &e) {
        Log("grdOptions_BeforeEdit", e);
    }
}

void frmViewTrade::grdOptions_AfterEdit(int Row, int Col)
{
    try {
        Grid &g = *grdOptions_;
        if (g.Tag() == QLatin1String("Results"))
            return;
        const int key = g.ColKey(Col).toInt();
        // The lot is read from the row's key 39, not from column 0, which on the Strategies tab is
        // the strategy's.
        QString idText = g.TextMatrix(Row, GetColByKey(QStringLiteral("39")));
        const long buyId = long(std::lround(PercentValue(idText, 0)));
        QString refusal;
        const trade_view::EditOutcome stored =
            trade_view::StoreGridEdit(Globals::Portfolio(), buyId, key, g.TextMatrix(Row, Col), Decimals, &refusal);
        // A lot that is gone gets an empty cell. A closed one gets no message; the rebuild below
        // puts the stored value back.
        if (stored == trade_view::EditOutcome::Missing)
            g.SetTextMatrix(Row, Col, QString());
        else if (stored == trade_view::EditOutcome::OutOfRange)
            ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information); // the rebuild shows the stored value
    } catch (const zv::Error &e) {
        Log("grdOptions_AfterEdit", e);
        // No rebuild is queued after an error, so the grid stays as it is.
        return;
    }
    // The edit's commit is still running: the view closes its editor after it, so the rows are
    // rebuilt once it has returned.
    QTimer::singleShot(0, this, [this] {
        try {
            Grid &g = *grdOptions_;
            const int left = g.LeftCol();
            Rebuild(SelectedTabKey());
            if (left < g.Cols())
                g.SetLeftCol(left);
        } catch (const zv::Error &e) {
            Log("grdOptions_AfterEdit", e);
        }
    });
}

void frmViewTrade::grdOptions_Click()
{
    Grid &g = *grdOptions_;
    // The header and the last row, which is the total, have no box to tick.
    if (g.Tag() != QLatin1String("Reconcile") || g.Row() + 1 == g.Rows() || g.Row() < 1)
        return;
    const int row = g.Row(), col = g.Col();
    const QString key = g.ColKey(col);
    if (key != QLatin1String("15") && key != QLatin1String("16"))
        return;
    // Ticking is stored at once, while clearing a tick asks first. A No leaves now equal to was,
    // and nothing is written.
    const bool was = g.IsChecked(row, col);
    bool now = !was;
    if (was) {
        MessageText = QStringLiteral("You have marked this trade as reconciled.\r\nAre you sure you want to mark it as "
                                     "un reconciled?");
        now = ShowMessage(MessageText, zv::ui::buttons::YesNo, 2) != zv::ui::result::Yes;
    }
    if (now == was)
        return;
    g.SetTextMatrix(row, col, now ? QStringLiteral("True") : QStringLiteral("False"));
    try {
        // Column 0 of this layout is the lot's number. Key 16 stands for the closing side and key
        // 15 for the opening one.
        QString idText = g.TextMatrix(row, 0);
        trade_view::StoreReconciled(Globals::Portfolio(), long(std::lround(PercentValue(idText, 0))),
                                    key == QLatin1String("16"), now);
    } catch (const zv::Error &e) {
        // The box shows what is stored.
        g.SetTextMatrix(row, col, was ? QStringLiteral("True") : QStringLiteral("False"));
        Log("grdOptions_Click", e);
    }
}

void frmViewTrade::grdOptions_BeforeMouseDown(int Button, int, double, double, bool &Cancel)
{
    try {
        Grid &g = *grdOptions_;
        const int r = g.MouseRow(), c = g.MouseCol();
        // A negative row or column means the mouse is outside the cells.
        if (Button != mbLeft || r < 0 || c < 0)
            return;
        const QString tag = g.Tag();
        // The notes button: key 29 of the trade layout, key 22 of the reconcile layout.
        const bool button = tag == QLatin1String("Trade")       ? PictureInColumn(g, r, c, {QLatin1String("29")})
                            : tag == QLatin1String("Reconcile") ? PictureInColumn(g, r, c, {QLatin1String("22")})
                                                                : false;
        if (!button)
            return;
        // The press is cancelled below and the grid will not act on it, so the row is made current
        // here.
        g.SetRow(r);
        modWindows::WaitCursor hourglass;
        Cancel = true;
        // The Reconcile layout has no key 39: its hidden column 0 holds the lot.
        QString idText = g.TextMatrix(r, GetColByKey(QStringLiteral("39")));
        const long buyId = long(std::lround(PercentValue(idText, 0)));
        const QString code = g.TextMatrix(r, GetColByKey(QStringLiteral("1")));
        QWidget *notes = frmNotesFace::OpenForTrade(int(buyId), code, QStringLiteral("Trade notes for ") + code,
                                                    kModule, QStringLiteral("grdOptions_BeforeMouseDown"));
        if (!notes)
            return;
        QCoreApplication::processEvents();
        modWindows::ShowInFront(notes);
    } catch (const zv::Error &e) {
        Log("grdOptions_BeforeMouseDown", e);
    }
}

void frmViewTrade::grdOptions_MouseMove(int Button, int, double, double)
{
    // With a button held the user is dragging or selecting, and the highlight stays as it is.
    if (Button != 0)
        return;
    Grid &g = *grdOptions_;
    g.SetToolTipText(QString());
    const int r = g.MouseRow(), c = g.MouseCol();
    // The old row is restored before the new one is tested, so moving onto the header or the total
    // row also removes the highlight.
    RestoreHoverRow();
    if (r < 1 || r + 1 >= g.Rows() || r >= g.Rows())
        return;
    // One entry per column, column 0 included though it is neither coloured nor restored, so the
    // size can be compared with the column count later.
    hoverLook_.assign(std::size_t(g.Cols()), {kNoColor, false});
    for (int col = 1; col < g.Cols(); ++col) {
        // The look is read before it is overwritten on the next two lines; in the other order the
        // blue would be saved as the cell's own colour.
        hoverLook_[std::size_t(col)] = {g.CellForeColor(r, col), g.Cell(cpFontUnderline, r, col).toBool()};
        g.SetCell(cpForeColor, r, col, RGBColor(0, 0, 255));
        g.SetCell(cpFontUnderline, r, col, true);
    }
    hoverRow_ = r;
    // Keys 7 and 19 are the opening and closing price, where a picture marks a lot with several
    // prices.
    if (c >= 1 && PictureInColumn(g, r, c, {QLatin1String("7"), QLatin1String("19")}))
        g.SetToolTipText(QStringLiteral("Multiple entry Price"));
}

void frmViewTrade::RestoreHoverRow()
{
    Grid &g = *grdOptions_;
    // Each cell of the row gets back the colour and underline the build gave it.
    if (hoverRow_ > 0 && hoverRow_ < g.Rows() && int(hoverLook_.size()) == g.Cols()) {
        for (int col = 1; col < g.Cols(); ++col) {
            g.SetCell(cpForeColor, hoverRow_, col, hoverLook_[std::size_t(col)].first);
            g.SetCell(cpFontUnderline, hoverRow_, col, hoverLook_[std::size_t(col)].second);
        }
    }
    hoverLook_.clear();
    hoverRow_ = 0;
}

void frmViewTrade::grdOptions_AfterSort(int Col, int &Order)
{
    // The builders' own sorts are not the user's choice.
    if (blnBuilding_ || !AppRegistry)
        return;
    AppRegistry->SaveSetting(QStringLiteral("Settings"), QStringLiteral("Sort"), QString::number(Order));
    // The column is saved by key, so the setting still names the right one after columns are
    // dragged.
    AppRegistry->SaveSetting(QStringLiteral("Settings"), QStringLiteral("SortCol"), grdOptions_->ColKey(Col));
}

void frmViewTrade::grdOptions_BeforeMoveColumn(int, int &)
{
    // Remembered so that grdOptions_AfterMoveColumn can scroll back to it once the column has been
    // dropped.
    movingLeftCol_ = grdOptions_->LeftCol();
}

void frmViewTrade::grdOptions_AfterMoveColumn(int, int &)
{
    if (movingLeftCol_ < grdOptions_->Cols())
        grdOptions_->SetLeftCol(movingLeftCol_);
}

// ---- the grid menu

namespace {

// The grid menu belongs to the main window, so its commands log errors and open windows under that
// window's name.
const QString kMain = QStringLiteral("mdiMain");

// The main window's hidden grid menu: mnuGrid 0 to 18 are its entries, 9 and 14 the two submenus.
QMenu *GridMenu()
{
    QWidget *main = mdiMainFace::Find();
    return main ? main->findChild<QMenu *>(QStringLiteral("mnuGridMain")) : nullptr;
}

QAction *Item(const QMenu *menu, int index)
{
    // A missing menu or an index beyond its end gives null. The helpers below accept null, so
    // ComposeGridMenu can name entries without testing for them.
    const QList<QAction *> items = menu ? menu->actions() : QList<QAction *>();
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QMenu *Submenu(const QMenu *menu, int index)
{
    QAction *item = Item(menu, index);
    return item ? item->menu() : nullptr;
}

QString Tag(const QAction *item)
{
    return item ? item->property("Tag").toString() : QString();
}

void SetTag(QAction *item, const QString &tag)
{
    if (item)
        item->setProperty("Tag", tag);
}

// The ids of lots and codes carry a blank where a sign would stand.
QString IdTag(long id)
{
    return QLatin1Char(' ') + QString::number(id);
}

void Show(const QMenu *menu, std::initializer_list<int> items, bool visible)
{
    for (int i : items)
        if (QAction *a = Item(menu, i))
            a->setVisible(visible);
}

void Enable(QAction *item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

void LogMain(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, kMain, QString::fromLatin1(routine), e);
}

void SelectInList(QWidget *window, const char *list, long id)
{
    // Does nothing when the window or the list is missing, so the caller need not check.
    if (auto *combo = window ? window->findChild<QComboBox *>(QString::fromLatin1(list)) : nullptr)
        SelectComboByData(std::int32_t(id), combo);
}

} // namespace

void frmViewTrade::grdOptions_MouseDown(int Button, int, double, double)
{
    if (Button != mbRight)
        return;
    try {
        Grid &g = *grdOptions_;
        if (g.Tag() == QLatin1String("Results"))
            return;
        g.setFocus();
        PopupRow = std::int16_t(g.MouseRow());
        PopupCol = std::int16_t(g.MouseCol());
        // The total rows, the last row and the space outside the rows get no menu, since there is
        // no record to act on.
        if (PopupRow + 1 == g.Rows() || PopupRow < 0 || g.IsSubtotal(PopupRow))
            return;
        if (PopupCol < 0)
            return;
        g.SetCol(PopupCol);
        g.SetRow(PopupRow);
        // Checked again on the grid's own row once it has been set; this also rules out the
        // header.
        if (g.Row() < 1 || g.Row() + 1 == g.Rows())
            return;
        QMenu *menu = GridMenu();
        if (!menu)
            return;
        ComposeGridMenu(menu);
        // The clicked cell is made current again after composing, because the entry below is named
        // after its column and the hide command acts on the selected one.
        g.SetRow(PopupRow);
        g.SetCol(PopupCol);
        if (QAction *hide = Item(menu, 1))
            hide->setText(QStringLiteral("Hide Column '") + g.TextMatrix(0, g.Col()) + QLatin1Char('\''));
        // popup returns at once and the command arrives later, so the handlers depend on PopupRow
        // and on the tags left in the menu.
        menu->popup(g.MenuPlace());
    } catch (const zv::Error &e) {
        Log("grdOptions_MouseDown", e);
    }
}

void frmViewTrade::ComposeGridMenu(QMenu *menu)
{
    const QString tag = grdOptions_->Tag();
    QMenu *close = Submenu(menu, 9), *corporate = Submenu(menu, 14);
    if (tag == QLatin1String("Trade")) {
        Show(menu, {6, 9, 10, 12, 14, 15}, true);
        Show(menu, {7, 8, 11, 13, 16}, false);
        if (QAction *print = Item(menu, 16))
            print->setText(QStringLiteral("Print Summary"));
        // A lot that is not found leaves no id of an earlier popup behind.
        for (QAction *a :
             {Item(menu, 10), Item(menu, 12), Item(menu, 16), Item(close, 1), Item(corporate, 0), Item(corporate, 1)})
            SetTag(a, QString());
        // The lot's state is read from the portfolio, not from the grid, which may have been built
        // before a change elsewhere.
        const trade_view::PopupLot lot = trade_view::ReadPopupLot(Globals::Portfolio(), RowId(PopupRow, "39"));
        if (!lot.found)
            return;
        // An open lot can be edited, closed, adjusted and given finance costs. A closed one offers
        // the rollback and the printed summary instead.
        if (lot.open) {
            Show(menu, {6, 9, 10, 14, 15}, true);
            Show(menu, {8}, false);
        } else {
            Show(menu, {6, 9, 14, 15}, false);
            Show(menu, {8, 10, 16}, true);
        }
        // Instrument 1 gets the exercise and expiry entries; for other instruments just the plain
        // close can be enabled.
        if (lot.instrumentId == 1) {
            for (int i = 0; i < 3; ++i)
                Enable(Item(close, i), lot.open);
            if (QAction *exercise = Item(close, 1))
                exercise->setText(lot.isShort ? QStringLiteral("Assign Option") : QStringLiteral("Exercise Option"));
        } else {
            Enable(Item(close, 0), lot.open);
            Enable(Item(close, 1), false);
            Enable(Item(close, 2), false);
        }
        QAction *strategy = Item(menu, 10);
        // The tag is read back by mnuGrid_Click: 1 converts the lot into a strategy, 2 adds a leg
        // to the one it belongs to.
        if (strategy && lot.writeId == 0) {
            strategy->setText(QStringLiteral("Convert to Strategy"));
            SetTag(strategy, QStringLiteral("1"));
        } else if (strategy) {
            strategy->setText(QStringLiteral("Add Leg to Strategy"));
            SetTag(strategy, QStringLiteral("2"));
            // On the Strategies tab the print entry covers the whole strategy. Its text tells
            // mnuGrid_Click which report is wanted, and its tag carries the strategy's id.
            if (SelectedTabKey() == QLatin1String("2I")) {
                Show(menu, {16}, true);
                if (QAction *print = Item(menu, 16)) {
                    print->setText(QStringLiteral("Print Strategy"));
                    SetTag(print, QString::number(lot.writeId));
                }
            }
        }
        // mnuCloseItem_Click reads the lot's id back from the close menu, and mnuCorporate_Click
        // reads the lot's and the code's from the corporate one.
        SetTag(Item(menu, 12), IdTag(lot.buyId));
        SetTag(Item(close, 1), IdTag(lot.buyId));
        SetTag(Item(corporate, 0), IdTag(lot.buyId));
        SetTag(Item(corporate, 1), IdTag(lot.codeId));
    } else if (tag == QLatin1String("Income")) {
        Show(menu, {7, 13}, true);
        Show(menu, {6, 8, 9, 10, 11, 12, 14, 15, 16}, false);
    } else if (tag == QLatin1String("Reconcile")) {
        // A reconciled list offers the rollback and the summary; the commands for open trades and
        // dividends are hidden.
        Show(menu, {8, 16}, true);
        if (QAction *print = Item(menu, 16))
            print->setText(QStringLiteral("Print Summary"));
        Show(menu, {6, 7, 9, 10, 11, 12, 13, 14, 15}, false);
    }
}

long frmViewTrade::RowId(int row, const char *key) const
{
    const Grid &g = *grdOptions_;
    if (row < 0 || row >= g.Rows())
        return 0;
    // A layout without the key reads its hidden id column 0, as the Reconcile layout's lots do.
    return trade_view::IdOf(g.TextMatrix(row, GetColByKey(QString::fromLatin1(key))));
}

void frmViewTrade::Refuse(const QString &text) const
{
    // Returns nothing, so a handler can write "return Refuse(...)" to show the message and end the
    // command in one step.
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
}

bool frmViewTrade::Confirm(const QString &text) const
{
    MessageText = text;
    return ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes;
}

void frmViewTrade::RefreshAfterChange()
{
    // The balances may have changed along with the rows, so the banking window is refreshed as
    // well.
    RefreshTradeView(this);
    frmBankingFace::Refresh();
}

// Carries out a command of the grid menu. The commands that act on a lot or dividend look it up
// again first, because it may have been changed or deleted since the menu was composed. A question
// is asked before a rollback or a delete, and the view is refreshed if the change reports success.
void frmViewTrade::mnuGrid_Click(int Index)
{
    const QString noTrade = QStringLiteral("No trade was selected.");
    const QString noDividend = QStringLiteral("No dividend was selected.");
    try {
        Grid &g = *grdOptions_;
        QMenu *menu = GridMenu();
        zv::db::Connection &db = Globals::Portfolio();
        auto text = [&g, this](int row, const char *key) {
            return g.TextMatrix(row, GetColByKey(QString::fromLatin1(key)));
        };
        switch (Index) {
        case 1:
            // Hides the selected column, the one the menu entry was named after. The change is
            // saved with the layout at the next rebuild or on unloading.
            if (g.ColSel() >= 0 && g.ColSel() < g.Cols())
                g.SetColHidden(g.ColSel(), true);
            break;
        case 3: g.SetSort(sortGenericAscending); break;
        case 4: g.SetSort(sortGenericDescending); break;
        case 6: {
            const long id = RowId(PopupRow, "39");
            const trade_view::PopupLot lot = trade_view::ReadPopupLot(db, id);
            if (!lot.found)
                return Refuse(noTrade);
            // Closed since the menu was shown: the trade window edits an open lot only.
            if (!lot.open)
                return Refuse(lot_state::ClosedMessage());
            // The trade window starts afresh: an entry in progress there is dropped, unless it is the edit of
            // this very lot, which comes forward with the trader's typing.
            if (IsFormLoaded(frmTradeFace::Name)) {
                // LoadedForm holds the window that IsFormLoaded has just found.
                QWidget *open = LoadedForm;
                if (frmTradeFace::Edits(open, int(id))) {
                    modWindows::ShowInFront(open);
                    break;
                }
                Forms::Unload(open);
            }
            QWidget *trade = Forms::LoadFormFor(frmTradeFace::Name, kMain, QStringLiteral("mnuGrid_Click"));
            if (!trade)
                return;
            // The window is given its lot before it is brought to the front.
            Forms::SetChildText(trade, frmTradeFace::names::lblTrade_ID, QString::number(id));
            frmTradeFace::EditTradeOpen(trade, int(id));
            modWindows::ShowInFront(trade);
            break;
        }
        case 7: {
            const long id = RowId(PopupRow, "0");
            if (!trade_view::DividendExists(db, id))
                return Refuse(noDividend);
            QWidget *dividend = DividendWindow(std::int32_t(id), kMain, QStringLiteral("mnuGrid_Click"));
            if (!dividend)
                return;
            Forms::CallByName(dividend, "ShowDividend", {QVariant(qint32(id))});
            modWindows::ShowInFront(dividend);
            break;
        }
        case 8: {
            // Takes the grid's current row, which the right click set to the clicked one.
            const long id = RowId(g.Row(), "39");
            if (!trade_view::ReadPopupLot(db, id).found)
                return Refuse(noTrade);
            if (!Confirm(QStringLiteral("This will rollback the closing side of this transaction and mark the trade as "
                                        "open.\r\nDo you wish to continue?")))
                return;
            // False means that the lot went away while the question was open; the lists are then
            // not refreshed.
            if (trade_view::RollbackTrade(db, id))
                RefreshAfterChange();
            break;
        }
        case 10: {
            const trade_view::PopupLot lot = trade_view::ReadPopupLot(db, RowId(g.Row(), "39"));
            if (!lot.found)
                return;
            // Follows the tag set when the menu was composed: 2 adds a leg to the lot's strategy,
            // and anything else converts the lot.
            if (trade_view::IdOf(Tag(Item(menu, 10))) == 2) {
                // A trade window already open is reused with what it holds.
                QWidget *trade = Forms::LoadFormFor(frmTradeFace::Name, kMain, QStringLiteral("mnuGrid_Click"));
                if (!trade)
                    return;
                Forms::SetChildText(trade, "lblWrite_ID", QString::number(lot.writeId));
                trade->setWindowTitle(QStringLiteral("Adding trade to strategy"));
                modWindows::ShowInFront(trade);
            } else {
                QWidget *strategy =
                    Forms::LoadFormFor(frmWriteOptionFace::Name, kMain, QStringLiteral("mnuGrid_Click"));
                if (!strategy)
                    return;
                frmWriteOptionFace::SetConvertId(strategy, int(lot.buyId));
                modWindows::ShowInFront(strategy);
            }
            break;
        }
        case 12: {
            const long id = RowId(PopupRow, "39");
            if (!trade_view::ReadPopupLot(db, id).found)
                return Refuse(noTrade);
            // The question names the quantity and description from the clicked row, keys 8 and 2,
            // so the trader can check which trade is meant.
            if (!Confirm(QStringLiteral("Do you wish to DELETE the trade for ") + text(PopupRow, "8") +
                         QLatin1Char(' ') + text(PopupRow, "2") +
                         QStringLiteral("\r\n\r\nThis action can not be undone. Continue?")))
                return;
            if (trade_view::DeleteTrade(db, id))
                RefreshAfterChange();
            break;
        }
        case 13: {
            const long id = RowId(PopupRow, "0");
            if (!trade_view::DividendExists(db, id))
                return Refuse(noDividend);
            // Key 1 is the code in the Income layout; the id comes from its hidden column 0.
            if (!Confirm(QStringLiteral("Do you wish to DELETE the dividend payment for ") + text(PopupRow, "1") +
                         QStringLiteral("\r\n\r\nThis action can not be undone.")))
                return;
            if (trade_view::DeleteDividend(db, id))
                RefreshAfterChange();
            break;
        }
        case 15: {
            const long id = RowId(PopupRow, "39");
            if (!trade_view::ReadPopupLot(db, id).found)
                return Refuse(noTrade);
            QWidget *costs = nullptr;
            {
                // The inner block ends the wait cursor before the modal window opens; without it
                // the cursor would stay for as long as that window is up.
                modWindows::WaitCursor hourglass;
                costs = Forms::LoadFormFor(frmFinanceCostsFace::Name, kMain, QStringLiteral("mnuGrid_Click"));
                if (!costs)
                    return;
                frmFinanceCostsFace::GetDetails(costs, std::int32_t(id));
                Forms::CallByName(costs, frmFinanceCostsFace::names::SetCaption,
                                  {QStringLiteral("Finance Costs : ") + text(PopupRow, "1")});
            }
            Forms::ShowModal(costs);
            break;
        }
        case 16: {
            QAction *print = Item(menu, 16);
            // The entry's text decides. "Print Summary" prints the clicked lot, and "Print
            // Strategy" takes the strategy's id from the tag, where an empty tag reads as 0 and is
            // refused.
            if (print && print->text() != QLatin1String("Print Summary")) {
                const long writeId = trade_view::IdOf(Tag(print));
                if (writeId == 0)
                    return Refuse(noTrade);
                PrintReport(printreport::StrategySummaryFile, printreport::StrategySummarySql(), printreport::View,
                            {zv::Variant(std::int32_t(writeId))});
            } else {
                const long id = RowId(PopupRow, "39");
                if (!trade_view::ReadPopupLot(db, id).found)
                    return Refuse(noTrade);
                PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View,
                            {zv::Variant(std::int32_t(id))});
            }
            break;
        }
        case 17: {
            const int row = g.Row();
            if (row < 1 || row >= g.Rows())
                return;
            // Income and Reconcile have no exchange column: the bare code.
            const int exchangeCol = GetColByKey(QStringLiteral("31"));
            const QString exchange = exchangeCol > 0 ? g.TextMatrix(row, exchangeCol) : QString();
            const QUrl address = trade_view::ResearchAddress(db, text(row, "1"), exchange);
            if (address.isValid())
                zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(address), address.toString());
            break;
        }
        default: break;
        }
    } catch (const zv::Error &e) {
        LogMain("mnuGrid_Click", e);
    }
}

// Runs the close submenu: 0 closes the lot, 1 exercises or assigns it, 2 lets it expire. The lot
// comes from the menu's tag and is read again from the portfolio.
void frmViewTrade::mnuCloseItem_Click(int Index)
{
    try {
        QMenu *menu = GridMenu();
        const long id = RowId(PopupRow, "39");
        const trade_view::PopupLot lot =
            trade_view::ReadPopupLot(Globals::Portfolio(), trade_view::IdOf(Tag(Item(Submenu(menu, 9), 1))));
        // The menu's id must still be the clicked row's lot, and the lot must still be there.
        if (id == 0 || !lot.found || lot.buyId != id)
            return Refuse(QStringLiteral("No Trade Selected."));
        const QString routine = QStringLiteral("mnuCloseItem_Click");
        switch (Index) {
        case 0: frmCloseTradeFace::Open(std::int32_t(lot.buyId), kMain, routine); break;
        case 1: {
            using Mode = frmExerciseExpireFace::Mode;
            // Side and kind together give the mode, so a short put becomes ShortPut. A lot that is
            // neither call nor put ends in Expired, which here serves as "no mode" and leads to
            // the other branch.
            const Mode mode = lot.isLong && lot.isCall    ? Mode::LongCall
                              : lot.isLong && lot.isPut   ? Mode::LongPut
                              : lot.isShort && lot.isCall ? Mode::ShortCall
                              : lot.isShort && lot.isPut  ? Mode::ShortPut
                                                          : Mode::Expired;
            if (mode != Mode::Expired) {
                frmExerciseExpireFace::Open(std::int32_t(lot.buyId), mode, kMain, routine);
            } else if (QWidget *exercise = Forms::LoadFormFor(frmExerciseExpireFace::Name, kMain, routine)) {
                // Not an option lot: the window opens on it with no side chosen.
                modWindows::ShowInFront(exercise);
                Forms::SetChildText(exercise, frmExerciseExpireFace::names::lblTrade_ID, QString::number(lot.buyId));
            }
            break;
        }
        case 2:
            frmExerciseExpireFace::Open(std::int32_t(lot.buyId), frmExerciseExpireFace::Expired, kMain, routine);
            break;
        default: break;
        }
    } catch (const zv::Error &e) {
        LogMain("mnuCloseItem_Click", e);
    }
}

void frmViewTrade::mnuCorporate_Click(int Index)
{
    try {
        QMenu *corporate = Submenu(GridMenu(), 14);
        const trade_view::PopupLot lot =
            trade_view::ReadPopupLot(Globals::Portfolio(), trade_view::IdOf(Tag(Item(corporate, 0))));
        // The code the menu was composed for is compared with the code the lot has now, so a lot
        // moved to another code in the meantime is refused.
        const long codeId = trade_view::IdOf(Tag(Item(corporate, 1)));
        if (Index < 0 || Index > 2)
            return;
        if (!lot.found || codeId == 0 || lot.codeId != codeId)
            return Refuse(QStringLiteral("No Trade Selected."));
        const QString routine = QStringLiteral("mnuCorporate_Click");
        switch (Index) {
        case 0: frmSplitFace::Open(std::int32_t(lot.buyId), kMain, routine); break;
        case 1:
            // Asks for a new dividend; the lists are then set from the lot, so the trader does not
            // have to choose them.
            if (QWidget *dividend = DividendWindow(0, kMain, routine)) {
                modWindows::ShowInFront(dividend);
                // Paid into the lot's account, on what that account holds, and booked to the lot's system.
                SelectInList(dividend, "cmbAccount", lot.accountId);
                SelectInList(dividend, "cmbSystem", lot.systemId);
                SelectInList(dividend, "cmbCode", codeId);
            }
            break;
        case 2:
            // Opens with the lot's code already chosen as the old one.
            if (QWidget *change = Forms::LoadFormFor(QStringLiteral("frmCodeChange"), kMain, routine)) {
                modWindows::ShowInFront(change);
                SelectInList(change, "cmbOldCode", codeId);
            }
            break;
        default: break;
        }
    } catch (const zv::Error &e) {
        LogMain("mnuCorporate_Click", e);
    }
}

// ---- export, print and help

void frmViewTrade::ctlTopBar_Exportreport()
{
    RestoreHoverRow(); // the row under the mouse is not blue and underlined in the file
    // The repeated trade-number column is passed along so that the workbook does not get it twice.
    GridExport::ExportGrid(*grdOptions_, kModule, QStringLiteral("ctlTopBar_Exportreport"), this,
                           RepeatedColumns(*grdOptions_));
}

void frmViewTrade::ctlTopBar_Printreport()
{
    try {
        // As for the export, the highlighted row gets its own look back before it is printed.
        RestoreHoverRow();
        grdOptions_->PrintGrid(QStringLiteral("View Trades"), true, 2, 400, 400);
    } catch (const zv::Error &e) {
        Log("ctlTopBar_Printreport", e);
    }
}

void frmViewTrade::ctlTopBar_HelpClick()
{
    // Without a help object there is nothing to show.
    if (!AppHelp)
        return;
    // A tab without a topic does not set one, and the help opens on the topic it already has.
    if (const int topic = trade_view::HelpTopic(SelectedTabKey()))
        AppHelp->SetHHTopicID(topic);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

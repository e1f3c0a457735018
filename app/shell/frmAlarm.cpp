/*
 * Builds a window that lists, in a single grid, the ex-dividend dates and contract expiries
 * falling within two look-ahead periods. The constructor creates the widgets, connects them and
 * then runs Form_Load, which reads the stored settings, queries the portfolio and appends one
 * merged row per line of text. After that only the layout changes: showing the window or resizing
 * the grid's viewport spreads the columns again and fits the row heights. The look-ahead boxes are
 * not watched, so a new number is stored when the window goes and counts at the next load.
 */
#include "shell/frmAlarm.h"

#include "common/Globals.h"
#include "common/NumberRange.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "shell/ProductPages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Form_Load raises this number itself when no portfolio is open, and its handler passes over the
// same number without logging. The two uses must stay in step.
constexpr long NoConnection = 3709;

// Loading and saving both take the section name from here, so a value is read back from where it
// was written.
QString section()
{
    return QStringLiteral("Settings");
}

// The numeric value of a look-ahead text: its leading number, 0 when it holds none.
int days(const QString &text)
{
    return static_cast<int>(zv::Val(text));
}

// A text field, "" for Null.
QString text(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

// Packs the colour with red in the lowest byte, then green, then blue. Red 0, green 120, blue 215
// gives 0 + 30720 + 14090240 = 14120960. QColor's own rgb() has red and blue the other way round
// and can't be passed in its place.
long colourNumber(const QColor &c)
{
    return c.red() + 256L * c.green() + 65536L * c.blue();
}

} // namespace

frmAlarm::frmAlarm(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, QStringLiteral("frmAlarm"));
    setWindowTitle(QStringLiteral("Alarms"));
    setProperty("Tag", QStringLiteral("frmAlarms"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Alarms"));
    layout->addWidget(TopBar);

    grdAlarms = new zv::controls::Grid(this);
    grdAlarms->setObjectName(QStringLiteral("grdAlarms"));
    // Its five columns before anything can show the window: a stored placement may show it while loading.
    grdAlarms->SetCols(5);
    grdAlarms->SetFixedRows(0);
    grdAlarms->SetFixedCols(0);
    // A line wider than the list goes on in its row's next line.
    grdAlarms->SetWordWrap(true);
    // The list's width changes with the window and with its scroll bar, which taller rows may bring.
    grdAlarms->View()->viewport()->installEventFilter(this);
    layout->addWidget(grdAlarms, 1);

    // Builds one row of label, box and label, and returns the box. The validator keeps typing
    // within 0 to 999, but the box can still be emptied, so readers of its text must cope with "".
    auto lookAhead = [this, layout](const QString &name, const QString &tail) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(8, 0, 8, 0);
        row->addWidget(new QLabel(QStringLiteral("Warn me when there is "), this));
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        box->setMaxLength(3);
        box->setValidator(new QIntValidator(0, 999, box));
        box->setFixedWidth(40);
        row->addWidget(box);
        row->addWidget(new QLabel(tail, this));
        row->addStretch(1);
        layout->addLayout(row);
        return box;
    };
    txtExdate = lookAhead(QStringLiteral("txtExdate"), QStringLiteral("days to ex-dividend date"));
    txtContracts = lookAhead(QStringLiteral("txtContracts"), QStringLiteral("days to contract expiry"));

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    chkAlarms = new QCheckBox(QStringLiteral("Show alarms at startup"), this);
    chkAlarms->setObjectName(QStringLiteral("chkAlarms"));
    bottom->addWidget(chkAlarms);
    bottom->addStretch(1);
    cmbCancel = new QPushButton(QStringLiteral("&Close"), this);
    cmbCancel->setObjectName(QStringLiteral("cmbCancel"));
    bottom->addWidget(cmbCancel);
    layout->addLayout(bottom);

    // A user's click emits both toggled and clicked. The loaded_ test in the second handler keeps
    // such a click from being stored twice.
    connect(chkAlarms, &QCheckBox::clicked, this, [this] { chkAlarms_Click(); });
    connect(chkAlarms, &QCheckBox::toggled, this, [this] {
        // A tick set by the load counts as a click, as the box's own event does.
        if (!loaded_ && chkAlarms->isChecked())
            chkAlarms_Click();
    });
    connect(cmbCancel, &QPushButton::clicked, this, [this] { cmbCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    resize(9300 / modWindows::TwipsPerPixel, 4380 / modWindows::TwipsPerPixel);
    modWindows::Dock(this, Qt::Tool);
    // Comes last because the load writes into the widgets made above and relies on the toggled
    // connection already being in place.
    Form_Load();
}

// Covers a window destroyed without a close event. The boxes can still be read here, since QWidget
// deletes its children only after this body has run.
frmAlarm::~frmAlarm()
{
    saveState();
}

// Each part brings its own two leading spaces, so the result can be put straight after the trade's
// kind and is empty when there is nothing to tell. A strike or quantity of 0 or less is left out.
QString frmAlarm::SeriesText(const QString &optionCode, double strike, double quantity)
{
    QString out;
    if (!optionCode.trimmed().isEmpty())
        out += QStringLiteral("  ") + optionCode.trimmed();
    // A strike of 12.35 is 1235 cents, within the tolerance of a whole number, and gets 2 places.
    // 12.345 is 1234.5 cents, half a cent off, and gets Decimals places. The tolerance absorbs the
    // binary rounding of the multiplication.
    if (strike > 0) {
        // Cents as strikes are quoted, more only when the strike has them.
        const bool fine = std::fabs(strike * 100 - std::round(strike * 100)) > 1e-6;
        out += QStringLiteral("  Strike ") + zv::FormatCurrency(zv::Variant(strike), fine ? Decimals : 2);
    }
    if (quantity > 0)
        out += QStringLiteral("  Qty ") + zv::FormatNumber(zv::Variant(quantity), common::QuantityPlaces(quantity));
    return out;
}

// The first match wins, so a trade flagged both long and short with a call reads "Long Call".
// Without a right, a long trade in instrument "CFD" reads "Long CFD" when isOption is false, but
// "Unknown" when it is true.
QString frmAlarm::TradeKind(bool isLong, bool isShort, bool isCall, bool isPut, bool isOption,
                            const QString &instrument)
{
    if (isLong && isCall)
        return QStringLiteral("Long Call");
    if (isLong && isPut)
        return QStringLiteral("Long Put");
    if (isShort && isCall)
        return QStringLiteral("Short Call");
    if (isShort && isPut)
        return QStringLiteral("Short Put");
    // A future, a CFD or a warrant without a call or put is named by its side and instrument.
    if (!isOption && !isCall && !isPut && (isLong || isShort) && !instrument.isEmpty())
        return (isLong ? QStringLiteral("Long ") : QStringLiteral("Short ")) + instrument;
    return QStringLiteral("Unknown");
}

// Appends one row. Rows count from 0, so the old row count is the new row's index. The text goes
// into all five cells because merging joins neighbours that hold the same text; a cell that
// differed would break the line up.
void frmAlarm::addLine(const QString &text)
{
    const int row = grdAlarms->Rows();
    grdAlarms->SetRows(row + 1);
    grdAlarms->SetMergeRow(row, true);
    for (int c = 0; c < 5; ++c)
        grdAlarms->SetTextMatrix(row, c, text);
}

// Shares the viewport's width among the columns and then refits the rows, whose wrapping depends
// on that width. It does nothing while the viewport has no width yet.
void frmAlarm::spreadColumns()
{
    const int columns = std::min(5, grdAlarms->Cols());
    const int room = grdAlarms->View()->viewport()->width();
    if (columns == 0 || room <= 0)
        return;
    for (int c = 0; c < columns; ++c) {
        // Taking differences of running edges leaves no pixel over. A room of 502 has edges at 0,
        // 100, 200, 301, 401 and 502, so the widths are 100, 100, 101, 100 and 101; five times 502
        // / 5 would lose two pixels.
        const int from = room * c / columns, to = room * (c + 1) / columns;
        grdAlarms->SetColWidth(c, (to - from) * modWindows::TwipsPerPixel);
    }
    // The widths are read back from the grid rather than taken from room, so that fitRows measures
    // against what the columns really got after the conversion through twips.
    across_ = 0;
    for (int c = 0; c < columns; ++c)
        across_ += grdAlarms->ColWidthPx(c);
    fitRows();
}

// Measures column 0 only, as every cell of a row holds the same text. Each row uses its own font,
// because the heading rows have a different size.
void frmAlarm::fitRows()
{
    // The merged line is drawn two pixels in from either side of its row.
    const int width = across_ - 6;
    if (width <= 0)
        return;
    for (int r = 0; r < grdAlarms->Rows(); ++r) {
        const QFontMetrics metrics(grdAlarms->CellFont(r, 0));
        const QString line = grdAlarms->TextMatrix(r, 0);
        const bool fits = metrics.horizontalAdvance(line) <= width;
        // The rectangle's height of 65536 is just ample room, so that only the width limits the
        // wrapping. The 4 extra pixels are space above and below the text.
        const int needs = metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, line).height() + 4;
        // The twips are rounded down to pixels: one more keeps the last line inside its row.
        grdAlarms->SetRowHeight(r, fits ? -1 : (needs + 1) * modWindows::TwipsPerPixel);
    }
}

// Does its work at most once. When one of the tests below turns it away, widened_ stays false and
// a later showing may still widen the window.
void frmAlarm::widenOnce()
{
    // At its first opening a line wider than the list widens the window to it, as far as the screen
    // allows; a size the user chose stays, and what is still wider goes on in its row's next line.
    const int missing = widestLine_ - grdAlarms->View()->viewport()->width();
    if (widened_ || missing <= 0 || isMaximized() || modWindows::PlacedBefore(this))
        return;
    widened_ = true;
    const QScreen *shown = screen();
    const int most = shown ? shown->availableGeometry().width() - 20 : width() + missing;
    // With a window 620 wide and 100 pixels missing, the new width is 720, or 680 on a screen 700
    // wide. The inner max keeps a window already wider than the limit from being shrunk.
    resize(std::min(width() + missing, std::max(width(), most)), height());
}

// Expects the row to exist already, so it is called after the heading's text has been written.
void frmAlarm::headerLook(int row)
{
    grdAlarms->SetCell(zv::controls::cpBackColor, row, 0, row, 4,
                       QVariant(qlonglong(colourNumber(palette().color(QPalette::Highlight)))));
    grdAlarms->SetCell(zv::controls::cpFontSize, row, 0, row, 4, QVariant(9.0));
}

void frmAlarm::Form_Load()
{
    // Counts the steps of the load. The handler logs it to tell how far the load came, so a new
    // step needs its own number.
    long line = 1;
    try {
        // This may show the window while loaded_ is still false; showEvent then spreads the
        // columns but leaves the widening to the end of the load.
        StartupWindowpos(this, false, true, true, true, true, 9300, 4380);
        line = 2;
        txtContracts->setText(Settings().GetSetting(section(), QStringLiteral("ShowContracts"), QStringLiteral("7")));
        txtExdate->setText(Settings().GetSetting(section(), QStringLiteral("ShowExdate"), QStringLiteral("7")));

        line = 3;
        // Cuts the list to the first heading's row; the other rows are appended by addLine.
        grdAlarms->SetRows(1);
        grdAlarms->SetMergeCells(zv::controls::mergeFree);
        grdAlarms->SetRow(0);
        grdAlarms->SetCol(0);
        grdAlarms->SetMergeRow(0, true);

        line = 4;
        const int exDays = days(txtExdate->text());
        for (int c = 0; c < 5; ++c)
            grdAlarms->SetTextMatrix(0, c, QStringLiteral("Ex-Dividend dates in the next %1 days").arg(exDays));
        headerLook(0);

        // Tested after the first heading is written, so without an open portfolio the window shows
        // that heading alone.
        if (!PortfolioConnection || !PortfolioConnection->IsOpen())
            zv::Raise(NoConnection, QStringLiteral("The connection is closed."));

        line = 5;
        const zv::Date today = zv::Clock::Today();
        // The listed codes are those whose Active flag is False.
        zv::db::Recordset rsCodes;
        // BETWEEN includes both ends: with 7 days the range runs from today to today + 7, eight
        // dates in all. With 0 days it is today alone.
        rsCodes.Open(QStringLiteral("SELECT Code, Company, DividendDate, DividendAmount, Active, DividendType "
                                    "FROM tblCodes WHERE DividendDate BETWEEN ? AND ? AND Active = False "
                                    "ORDER BY DividendDate"),
                     *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                     {zv::Variant(today), zv::Variant(today.AddDays(exDays))});
        if (rsCodes.Eof())
            addLine(QStringLiteral("No dividend dates in the next ") + txtExdate->text() + QStringLiteral(" days"));
        const QString gap(10, QLatin1Char(' '));
        for (; !rsCodes.Eof(); rsCodes.MoveNext())
            addLine(text(rsCodes.Value(QStringLiteral("Code"))) + gap + text(rsCodes.Value(QStringLiteral("Company"))) +
                    gap + zv::FormatPicture(rsCodes.Value(QStringLiteral("DividendDate")), DateFormat));

        line = 6;
        const int ctDays = days(txtContracts->text());
        addLine(QStringLiteral("Contracts expiring in the next %1 days").arg(ctDays));
        // addLine has just appended the heading, so it is the last row.
        headerLook(grdAlarms->Rows() - 1);

        line = 7;
        zv::db::Recordset rsTrades;
        // The inner join leaves out a trade whose code is not in tblCodes. The left join keeps a
        // trade without a matching instrument; its Instrument is then Null, which text() turns
        // into "".
        rsTrades.Open(QStringLiteral("SELECT tblBuy.ExpireDate, tblBuy.Call, tblBuy.Put, tblBuy.BuyDate, "
                                     "tblBuy.TradeOpen, tblBuy.Long, tblBuy.Short, tblBuy.Instrument_ID, "
                                     "tblBuy.OptionCode, tblBuy.Strike, tblBuy.Opening_Qty, "
                                     "tblCodes.Code, tblInstruments.Instrument "
                                     "FROM (tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) "
                                     "LEFT JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                                     "WHERE tblBuy.ExpireDate BETWEEN ? AND ? AND tblBuy.TradeOpen = True "
                                     "ORDER BY tblBuy.ExpireDate"),
                      *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                      {zv::Variant(today), zv::Variant(today.AddDays(ctDays))});
        if (rsTrades.Eof())
            addLine(QStringLiteral("No contracts expiring in the next ") + txtContracts->text() +
                    QStringLiteral(" days"));
        for (; !rsTrades.Eof(); rsTrades.MoveNext()) {
            // Instrument_ID 1 is what counts as an option here. Any other number lets TradeKind
            // name a trade without a right by its instrument.
            const QString kind = TradeKind(
                zv::CBool(rsTrades.Value(QStringLiteral("Long"))), zv::CBool(rsTrades.Value(QStringLiteral("Short"))),
                zv::CBool(rsTrades.Value(QStringLiteral("Call"))), zv::CBool(rsTrades.Value(QStringLiteral("Put"))),
                zv::CDbl(FieldValue(rsTrades.Value(QStringLiteral("Instrument_ID")))) == 1,
                text(rsTrades.Value(QStringLiteral("Instrument"))));
            const QString series = SeriesText(text(rsTrades.Value(QStringLiteral("OptionCode"))),
                                              zv::CDbl(FieldValue(rsTrades.Value(QStringLiteral("Strike")))),
                                              zv::CDbl(FieldValue(rsTrades.Value(QStringLiteral("Opening_Qty")))));
            addLine(text(rsTrades.Value(QStringLiteral("Code"))) + gap + kind + series +
                    QStringLiteral("         Expiring on ") +
                    zv::FormatPicture(rsTrades.Value(QStringLiteral("ExpireDate")), DateFormat));
        }

        line = 8;
        rsCodes.Close();
        rsTrades.Close();

        line = 9;
        // Ticking the box here emits toggled while loaded_ is false, so a stored tick is written
        // back once.
        chkAlarms->setChecked(
            zv::Val(Settings().GetSetting(section(), QStringLiteral("ShowAlarms"), QStringLiteral("0"))) != 0);
    } catch (const zv::Error &e) {
        // A closed connection is an expected state and goes unlogged. After any zv::Error the rows
        // added so far stay, and the layout work below still runs on them.
        if (e.Number() != NoConnection && AppLog) {
            long number = e.Number();
            QString description = e.Description();
            bool show = true, send = true;
            AppLog->Log(capplog::Form, QStringLiteral("frmAlarm"), QStringLiteral("Form_Load"), number, description,
                        show, send, line);
        }
    }
    // Has to follow the last addLine and precede widenOnce, which compares this width with the
    // viewport's. The 16 pixels leave room beside the text.
    for (int r = 0; r < grdAlarms->Rows(); ++r) {
        const QFontMetrics metrics(grdAlarms->CellFont(r, 0));
        widestLine_ = std::max(widestLine_, metrics.horizontalAdvance(grdAlarms->TextMatrix(r, 0)) + 16);
    }
    // From here on the toggled handler does nothing and showEvent may widen the window.
    loaded_ = true;
    // Shown already by its placement: its first showing came before its lines.
    if (isVisible())
        widenOnce();
    spreadColumns();
}

void frmAlarm::chkAlarms_Click()
{
    Settings().SaveSetting(section(), QStringLiteral("ShowAlarms"),
                           chkAlarms->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmAlarm::cmbCancel_Click()
{
    Forms::Unload(this);
}

void frmAlarm::ctlTopBar_HelpClick()
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(35);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// Reached from both closeEvent and the destructor; saved_ lets only the first call write.
void frmAlarm::saveState()
{
    if (saved_)
        return;
    saved_ = true;
    // Stored exactly as typed; an emptied box is stored empty.
    Settings().SaveSetting(section(), QStringLiteral("ShowExdate"), txtExdate->text());
    Settings().SaveSetting(section(), QStringLiteral("ShowContracts"), txtContracts->text());
    // The same call as in Form_Load except for the second argument, true here for storing the
    // placement and false there for restoring it.
    StartupWindowpos(this, true, true, true, true, true, 9300, 4380);
}

// The widening comes before the spreading, so that the columns are measured after any change of
// the window's size.
void frmAlarm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (loaded_)
        widenOnce();
    spreadColumns();
}

// Only the grid's viewport is watched. The event is passed on, so the viewport still handles its
// own resize, and a burst of resizes leads to one queued spreading.
bool frmAlarm::eventFilter(QObject *watched, QEvent *event)
{
    // After the resize has settled: the columns are spread over the viewport's new width.
    if (event->type() == QEvent::Resize && !spreadQueued_) {
        spreadQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the spreading, because taller rows can bring the scroll bar and
                // so resize the viewport again; that resize must be able to queue another pass.
                spreadQueued_ = false;
                spreadColumns();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void frmAlarm::closeEvent(QCloseEvent *event)
{
    saveState();
    QWidget::closeEvent(event);
}

/*
 * Runs the window that closes open lots of one security: it lists the lots, spreads a quantity
 * over them, shows costs, fees and profit per lot with a total, and saves the result. List reads
 * the position into rows_, which is the working copy; the grid is redrawn from it and is read back
 * only for a typed Close Qty. Edits go through Boxes, which gathers the window's texts for
 * engine_, and the fees it works out return through SetBoxes, with SubTotalRows redrawing the
 * grid. allocation_ says how the quantity is spread, schedule_ holds the broker's rates, and
 * figuresWorkedOut_ tells the save whether the rows agree with the boxes. A position has to be
 * listed before there is anything to work out or save.
 */
#include "closing/frmCloseTrade.h"

#include "closing/CloseTrade.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "trade_entry/BrokerScheduleLabels.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmMultipleFace.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmCloseTrade, frmCloseTradeFace, ShowDetails);
ZV_FACE_CHECK(frmCloseTrade, frmCloseTradeFace, ShowLot);

using namespace zv::controls;
namespace col = closing::col;

namespace {

// One name for the window list, the log entries and the notes opened after a save.
const QString kModule = frmCloseTradeFace::Name;
// In twips, 1440 to the inch: at 96 dots per inch, 15 twips make a pixel, so 11025 by 6075 is 735
// by 405 pixels. StartupWindowpos takes the twips, resize the converted pixels.
constexpr long kWidth = 11025;
constexpr long kHeight = 6075;
// The "Total:" row's background, RGB(252, 255, 225) as a colour number.
constexpr long kTotalBack = 252 + 255 * 256 + 225 * 65536;

// Heading, visibility and width of one grid column; which column it describes follows from its
// place in kColumns alone.
struct Column {
    const char *caption;
    bool shown;
    int width;
};

// The order must be that of closing::col, because SetupGrid reads entry c for column c. An entry
// too many does not compile, but one too few leaves a last column with no caption, hidden and of
// zero width. Hidden columns still receive their cell text in WriteGrid.
const Column kColumns[col::Count] = {
    {"Buy_ID", false, 1080},
    {"Open Date", true, 1260},
    {"Open Price", true, 1020},
    {"Open Qty", true, 870},
    {"Costs", true, 945},
    {"Close Qty", true, 1110},
    {"P/ L $", true, 1320},
    {"P/L %", false, 915},
    {"Brokerage", true, 930},
    {"Tax", true, 825},
    {"Shares Per C", false, 1020},
    {"Total Cost", false, 1020},
    {"TotalSellPrice", false, 1020},
    {"B EX GST", false, 1020},
    {"B Inc GST", false, 1020},
    {"B GST", false, 1020},
    {"OCH EX GST", false, 1020},
    {"OCH INC GST", false, 1020},
    {"OCH GST", false, 1020},
    {"Total", true, 1200},
    {"System", false, 1020},
    {"GST Total", false, 1020},
    {"Stamp Duty", false, 1020},
};

// Makes a right-aligned number box with a set count of decimals. The parent owns it, so it is not
// deleted by hand.
Keybox *NumberBox(QWidget *parent, const char *name, int places)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetDecimals(places);
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

// Builds the widgets, then the layouts, then the connections, and runs Form_Load last, since that
// fills the lists and places the finished window. No lots are listed yet; ShowDetails or ShowLot
// does that afterwards.
frmCloseTrade::frmCloseTrade(QWidget *parent) : QWidget(parent), engine_(Decimals)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Close Trade"));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Close Trade"));
    TopBar->setEnablePrint(false);

    fraClose = new QGroupBox(QStringLiteral("Closing Trade Details"), this);
    fraClose->setObjectName(QStringLiteral("fraClose"));
    lblCode = new QLabel(fraClose);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblAccount = new QLabel(fraClose);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    lblDescription = new QLabel(fraClose);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    txtQtytoClose = NumberBox(fraClose, "txtQtytoClose", 2);
    txtSellPrice = NumberBox(fraClose, "txtSellPrice", 7);
    txtSellPrice->SetCurrencyLook(true);
    txtSellPrice->SetShowButton(true);
    cmbBroker = new QComboBox(fraClose);
    cmbBroker->setObjectName(QStringLiteral("cmbBroker"));
    dtSellDate = new DatePicker(fraClose);
    dtSellDate->setObjectName(QStringLiteral("dtSellDate"));
    DateBoxes::RefuseNonDates(dtSellDate, QStringLiteral("Closing Date"));
    cmbOrderBy = new QComboBox(fraClose);
    cmbOrderBy->setObjectName(QStringLiteral("cmbOrderBy"));
    lblWebSite = new QLabel(fraClose);
    lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    lblWebSite->setStyleSheet(QStringLiteral("color: blue;"));
    lblWebSite->setCursor(Qt::PointingHandCursor);
    lblWebSite->setToolTip(QStringLiteral("Click here to go to your brokers webiste..."));
    // A QLabel has no clicked signal, so eventFilter watches it and turns a mouse release into
    // lblWebSite_Click.
    lblWebSite->installEventFilter(this);

    auto *details = new QGridLayout(fraClose);
    details->setHorizontalSpacing(8);
    details->addWidget(new QLabel(QStringLiteral("Symbol/Code:"), fraClose), 0, 0);
    details->addWidget(lblCode, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Account:"), fraClose), 0, 2);
    details->addWidget(lblAccount, 0, 3);
    details->addWidget(new QLabel(QStringLiteral("Description:"), fraClose), 1, 0);
    details->addWidget(lblDescription, 1, 1, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Qty to Close:"), fraClose), 2, 0);
    details->addWidget(txtQtytoClose, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Closing Price:"), fraClose), 3, 0);
    details->addWidget(txtSellPrice, 3, 1);
    details->addWidget(new QLabel(QStringLiteral("Broker"), fraClose), 2, 2);
    details->addWidget(cmbBroker, 2, 3);
    details->addWidget(new QLabel(QStringLiteral("Closing Date"), fraClose), 3, 2);
    details->addWidget(dtSellDate, 3, 3);
    details->addWidget(new QLabel(QStringLiteral("Order Trades By"), fraClose), 4, 2);
    details->addWidget(cmbOrderBy, 4, 3);
    details->addWidget(lblWebSite, 4, 0, 1, 2);
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);

    fraBrokerage = new QGroupBox(QStringLiteral("Brokerage"), this);
    fraBrokerage->setObjectName(QStringLiteral("fraBrokerage"));
    txtBrokerageInc = NumberBox(fraBrokerage, "txtBrokerageInc", 2);
    txtBrokerageEx = NumberBox(fraBrokerage, "txtBrokerageEx", 2);
    txtGST = NumberBox(fraBrokerage, "txtGST", 2);
    txtOCHInc = NumberBox(fraBrokerage, "txtOCHInc", 2);
    txtOCHEx = NumberBox(fraBrokerage, "txtOCHEx", 2);
    txtOCHGST = NumberBox(fraBrokerage, "txtOCHGST", 2);
    txtStampDuty = NumberBox(fraBrokerage, "txtStampDuty", 2);
    // The clearing fee boxes start disabled and List enables them for an option only. Boxes passes
    // that state on as clearingEnabled.
    for (Keybox *box : {txtOCHInc, txtOCHEx, txtOCHGST})
        box->setEnabled(false);
    // The fees typed here are shared out to the lots' currency columns.
    const std::pair<Keybox *, const char *> typedFees[] = {
        {txtBrokerageInc, "Brokerage Inc GST"}, {txtGST, "Brokerage GST"},   {txtOCHInc, "OCH Fees Inc GST"},
        {txtOCHEx, "OCH Fees Ex GST"},          {txtOCHGST, "OCH Fees GST"}, {txtStampDuty, "Stamp Duty"}};
    // These are the same six boxes that cmdSave_Click hands to RefuseOutOfRange, so a fee box
    // added to one list belongs in the other too.
    for (const auto &[box, caption] : typedFees)
        box->SetStoredAs(zv::VarType::Currency, QString::fromLatin1(caption));
    lblOCH = new QLabel(QStringLiteral("OCH Fees"), fraBrokerage);
    lblOCH->setObjectName(QStringLiteral("lblOCH"));
    auto *fees = new QGridLayout(fraBrokerage);
    fees->addWidget(new QLabel(QStringLiteral("Inc GST"), fraBrokerage), 0, 1, Qt::AlignHCenter);
    fees->addWidget(new QLabel(QStringLiteral("Ex GST"), fraBrokerage), 0, 2, Qt::AlignHCenter);
    fees->addWidget(new QLabel(QStringLiteral("GST"), fraBrokerage), 0, 3, Qt::AlignHCenter);
    fees->addWidget(new QLabel(QStringLiteral("Brokerage"), fraBrokerage), 1, 0);
    fees->addWidget(txtBrokerageInc, 1, 1);
    fees->addWidget(txtBrokerageEx, 1, 2);
    fees->addWidget(txtGST, 1, 3);
    fees->addWidget(lblOCH, 2, 0);
    fees->addWidget(txtOCHInc, 2, 1);
    fees->addWidget(txtOCHEx, 2, 2);
    fees->addWidget(txtOCHGST, 2, 3);
    fees->addWidget(new QLabel(QStringLiteral("Stamp Duty"), fraBrokerage), 3, 0);
    fees->addWidget(txtStampDuty, 3, 1);

    grdTrades = new Grid(this);
    grdTrades->setObjectName(QStringLiteral("grdTrades"));
    SetupGrid();

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);

    auto *top = new QHBoxLayout;
    top->addWidget(fraClose, 3);
    top->addWidget(fraBrokerage, 2);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addLayout(top);
    body->addWidget(grdTrades, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    // activated, used for both lists below, is emitted for a choice the user makes and not for
    // setCurrentIndex, so filling or presetting a list does not by itself start a calculation.
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(cmbOrderBy, &QComboBox::activated, this, [this] { cmbOrderBy_Click(); });
    connect(cmbBroker, &QComboBox::activated, this, [this] { cmbBroker_Click(); });
    // The textEdited connection below runs while the character goes in, before the key is
    // released, so allocation_.typed is already false when this handler spreads the new quantity.
    connect(txtQtytoClose, &Keybox::KeyUp, this, [this] { txtQtytoClose_KeyUp(); });
    // A quantity typed anew is spread again (the lot closed from first, then the order), not as the lots were typed.
    connect(txtQtytoClose, &QLineEdit::textEdited, this, [this] { allocation_.typed = false; });
    connect(grdTrades, &Grid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { grdTrades_BeforeEdit(row, col, cancel); });
    connect(grdTrades, &Grid::AfterEdit, this, [this](int row, int col) { grdTrades_AfterEdit(row, col); });
    // Compares the quantity with the open total kept in the box's Tag. A text that holds no number
    // gives an empty answer here, so only too large a quantity is reported on leaving; the rest is
    // left to Save.
    CheckWhenLeft(
        txtQtytoClose, this,
        [this] {
            return common::HoldsNumber(txtQtytoClose->text())
                       ? closing::MoreThanOpened(txtQtytoClose->text(), txtQtytoClose->property("Tag").toString())
                       : QString();
        },
        cmdCancel);
    connect(txtSellPrice, &Keybox::KeyUp, this, [this] { CalcProfit(); });
    // Only what the user types marks the price as changed, not the price the window writes.
    connect(txtSellPrice, &QLineEdit::textEdited, this, [this] { txtSellPrice->SetDataChanged(true); });
    connect(txtSellPrice, &Keybox::ButtonClick, this, [this] { txtSellPrice_ButtonClick(); });
    // While a fee is being typed only the rows are worked out again. Splitting it into its parts
    // waits for the LostFocus handlers below, so the boxes are not rewritten between two keys.
    for (Keybox *box : {txtBrokerageInc, txtBrokerageEx, txtGST, txtOCHInc, txtOCHEx, txtOCHGST, txtStampDuty})
        connect(box, &Keybox::KeyUp, this, [this] { CalcManualBrokerage(); });
    connect(txtBrokerageInc, &Keybox::LostFocus, this, [this] { txtBrokerageInc_LostFocus(); });
    connect(txtOCHInc, &Keybox::LostFocus, this, [this] { txtOCHInc_LostFocus(); });
    connect(txtStampDuty, &Keybox::LostFocus, this, [this] { txtStampDuty_LostFocus(); });
    // Without a help object the button does nothing.
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(53);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    // Ends by placing the window through StartupWindowpos, so it has to follow the layout, the
    // first size and the docking.
    Form_Load();
}

// Covers a window destroyed without a close event; after a normal close the call does nothing.
frmCloseTrade::~frmCloseTrade()
{
    Form_Unload();
}

// Writes an error to the application log under this window's name and the given routine. The user
// is shown nothing by it, so a caller must leave the window in a state that makes sense without a
// message.
void frmCloseTrade::Report(const char *routine, const zv::Error &e) const
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

// Fills the lists and sets the starting values. A failure to read the brokers is logged and the
// remaining steps still run, so the window opens with whatever brokers were added before the
// error.
void frmCloseTrade::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        cmbBroker->clear();
        // The id travels as the item's data, which is how List finds the position's broker again
        // and how a choice is turned back into an id.
        for (const closing::BrokerItem &b : closing::ActiveBrokers(Globals::Portfolio()))
            cmbBroker->addItem(b.name, b.id);
        // A combo box selects its first item by itself when items are added to an empty one.
        // Clearing that keeps an unpicked broker from looking chosen; cmdSave_Click reads an index
        // below 0 as no broker.
        cmbBroker->setCurrentIndex(-1);
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
    dtSellDate->SetFormat(DatePicker::dtpCustom);
    dtSellDate->SetCustomFormat(DateFormat);
    dtSellDate->SetValue(zv::Clock::Today());
    // The order of these texts must match closing::LotOrder: cmbOrderBy_Click casts the index
    // straight to it, so the third text has to stand for the value 2.
    cmbOrderBy->addItems({QStringLiteral("Oldest to Newest"), QStringLiteral("Newest to Oldest"),
                          QStringLiteral("Highest to Lowest Price"), QStringLiteral("Lowest to Highest Price")});
    SetComboIndex(cmbOrderBy, 0);
    lblOCH->setText(ClearingHouseName + QStringLiteral(" fees"));
    // Placed, and shown where it was left shown, once its lists are filled: its frame takes the size
    // they need.
    StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
}

// Stores the window's position, once. closeEvent and the destructor both come here, and unloaded_
// stops the second call from storing it again.
void frmCloseTrade::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

// The position is stored before the base class handles the close, while the window still stands
// where the user left it.
void frmCloseTrade::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// Sets up the columns and the heading row. Lots arrive later through WriteGrid, which keeps row 0
// as the heading.
void frmCloseTrade::SetupGrid()
{
    grdTrades->SetCols(col::Count);
    grdTrades->SetFixedCols(0);
    grdTrades->SetRows(1);
    grdTrades->SetFixedRows(1);
    // Only a lot's Close Qty is typed into (grdTrades_BeforeEdit).
    grdTrades->SetEditable(edKbdMouse);
    for (int c = 0; c < col::Count; ++c) {
        grdTrades->SetTextMatrix(0, c, InCurrency(QString::fromLatin1(kColumns[c].caption)));
        grdTrades->SetColWidth(c, kColumns[c].width);
        grdTrades->SetColHidden(c, !kColumns[c].shown);
        grdTrades->SetColAlignment(c, alignCenterCenter);
    }
    for (int c : {col::Costs, col::ProfitLoss, col::Brokerage, col::Tax, col::Total})
        grdTrades->SetColFormat(c, QStringLiteral("Currency"));
}

// Takes the window's texts as they stand, without parsing them, together with the allocation. The
// open total and the long or short side come from Tags that List sets, so before a position is
// listed the total is empty and isLong is false.
closing::CloseBoxes frmCloseTrade::Boxes() const
{
    closing::CloseBoxes b;
    b.qty = txtQtytoClose->text();
    b.openTotal = txtQtytoClose->property("Tag").toString();
    b.price = txtSellPrice->text();
    b.stampDuty = txtStampDuty->text();
    b.isLong = lblDescription->property("Tag").toString() == QLatin1String("Long");
    // One box answers for all three clearing fee boxes, since List enables or disables them
    // together.
    b.clearingEnabled = txtOCHEx->isEnabled();
    b.brokerageInc = txtBrokerageInc->text();
    b.brokerageEx = txtBrokerageEx->text();
    b.gst = txtGST->text();
    b.ochInc = txtOCHInc->text();
    b.ochEx = txtOCHEx->text();
    b.ochGST = txtOCHGST->text();
    b.allocation = allocation_;
    return b;
}

// Writes back the fee texts only; quantity, price and stamp duty stay as typed. A text that has
// not changed is skipped because setText would move the cursor to the end and drop the selection.
void frmCloseTrade::SetBoxes(const closing::CloseBoxes &b)
{
    const auto put = [](Keybox *box, const QString &text) {
        if (box->text() != text)
            box->setText(text);
    };
    put(txtBrokerageInc, b.brokerageInc);
    put(txtBrokerageEx, b.brokerageEx);
    put(txtGST, b.gst);
    put(txtOCHInc, b.ochInc);
    put(txtOCHEx, b.ochEx);
    put(txtOCHGST, b.ochGST);
}

// Copies every cell of rows_ into the grid, lot i going to grid row i + 1 below the heading.
// Setting the row count also drops the old total row: three lots give four rows. Redraw is off
// meanwhile, so the grid is not painted cell by cell.
void frmCloseTrade::WriteGrid()
{
    grdTrades->SetRedraw(0);
    grdTrades->SetRows(1 + static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        for (int c = 0; c < col::Count; ++c)
            grdTrades->SetTextMatrix(static_cast<int>(i) + 1, c, rows_[i].cell[c]);
    grdTrades->SetRedraw(1);
}

// Redraws the lots and adds the total row beneath them. That row exists in the grid only, never in
// rows_, so nothing that walks the lots counts it as one.
void frmCloseTrade::SubTotalRows()
{
    try {
        WriteGrid();
        if (rows_.empty())
            return; // nothing listed yet
        // Read before the row is added, so it is the index of the new last row: with three lots
        // the grid has rows 0 to 3, r is 4 and the totals go there.
        const int r = grdTrades->Rows();
        grdTrades->SetRows(r + 1);
        const closing::CloseTotals t = engine_.Totals(rows_);
        grdTrades->SetTextMatrix(r, col::OpenDate, QStringLiteral("Total:"));
        grdTrades->SetTextMatrix(r, col::Costs, t.costs);
        grdTrades->SetTextMatrix(r, col::CloseQty, t.closeQty);
        grdTrades->SetTextMatrix(r, col::ProfitLoss, t.profitLoss);
        grdTrades->SetTextMatrix(r, col::Brokerage, t.brokerage);
        grdTrades->SetTextMatrix(r, col::Tax, t.tax);
        grdTrades->SetTextMatrix(r, col::Total, t.total);
        grdTrades->SetCell(cpFontBold, r, 0, r, col::Count - 1, true);
        grdTrades->SetCell(cpForeColor, r, 0, r, col::Count - 1, 0L);
        grdTrades->SetCell(cpBackColor, r, 0, r, col::Count - 1, kTotalBack);
        // Each figure shows whole, the bold totals' too, whatever the new allocation made of them.
        grdTrades->WidenColumnsToText(grdTrades->Rows());
    } catch (const zv::Error &e) {
        Report("SubTotalRows", e);
    }
}

// Lists the position with no lot put ahead, so the quantity is spread in the listed order.
void frmCloseTrade::ShowDetails(qint32 Buy_ID)
{
    List(Buy_ID, false);
}

// Lists the same position, but the quantity goes to the given lot first and then to the others.
void frmCloseTrade::ShowLot(qint32 Buy_ID)
{
    List(Buy_ID, true);
}

// Loads a position and proposes to close all of it. The read comes before any widget is touched,
// so when it fails the window still shows what it did. Errors are logged as ShowDetails for both
// callers.
void frmCloseTrade::List(qint32 Buy_ID, bool fromLot)
{
    try {
        closing::Position pos = closing::ListPosition(Globals::Portfolio(), Buy_ID, Decimals, DateFormat);
        if (!pos.found)
            return; // nothing listed: the window keeps what it shows
        lblCode->setText(pos.code);
        // The Tags set in this routine are the window's memory of the position: the instrument
        // here, the side, the earliest buy date and the open total. Boxes and cmdSave_Click read
        // them back, so they must be set along with the texts.
        lblCode->setProperty("Tag", pos.instrument);
        lblAccount->setText(pos.account);
        lblDescription->setText(pos.description);
        lblDescription->setProperty("Tag", pos.isLong ? QStringLiteral("Long") : QStringLiteral("Short"));
        SelectComboByData(pos.brokerId, cmbBroker);
        // Otherwise the date box keeps its value, which is today's date in a newly opened window.
        if (pos.hasSoldDate)
            dtSellDate->SetValue(pos.soldDate);
        for (Keybox *box : {txtOCHInc, txtOCHEx, txtOCHGST})
            box->setEnabled(pos.isOption);
        txtSellPrice->setText(pos.price);
        // Kept as a serial number, from which cmdSave_Click builds the date again for the check of
        // the closing date.
        dtSellDate->setProperty("Tag", QVariant::fromValue(pos.firstBuyDate.Serial()));

        // Rows and allocation change together, before anything is calculated: an allocation left
        // from an earlier position could name a lot that is not in this one.
        rows_ = std::move(pos.rows);
        allocation_ = closing::Allocation();
        if (fromLot)
            allocation_.firstLot = QString::number(Buy_ID);
        // The Tag holds the limit and the text the proposal, equal at first. With 500 units open
        // both are 500, and typing 200 changes only the text.
        txtQtytoClose->setProperty("Tag", zv::CStr(zv::Variant(pos.openTotal)));
        txtQtytoClose->setText(zv::CStr(zv::Variant(pos.openTotal)));
        // Shows the lots even if CalcProfit then finds that it has nothing to work from.
        SubTotalRows();
        CalcProfit();
    } catch (const zv::Error &e) {
        Report("ShowDetails", e);
    }
}

// A step that fails leaves the rows with figures of earlier boxes: the save refuses them until a full
// working out succeeds.
void frmCloseTrade::Recalculate(const char *routine, const std::function<void()> &step)
{
    // Runs one step of the calculation and logs its error instead of passing it on to the signal
    // that started it. Success does not raise figuresWorkedOut_; CalcProfit does that itself.
    try {
        step();
    } catch (const zv::Error &e) {
        figuresWorkedOut_ = false;
        Report(routine, e);
    }
}

// The full calculation, run after a change of quantity, price, order, broker or lot share. It
// checks that the boxes can be worked with, lets the engine fill the rows and the fees, and then
// shows both. This is where figuresWorkedOut_ becomes true, so a save depends on one successful
// pass through here.
void frmCloseTrade::CalcProfit()
{
    // A box the figures cannot be worked out from is named on Save; meanwhile nothing is worked out, so
    // typing a number too large for its column raises no error on each key.
    // Nor from a box that holds no quantity or price the close takes (emptied, "4.50" units, a price below 0):
    // figures of an earlier text would stand beside it.
    if (!HoldAmounts({txtQtytoClose, txtSellPrice, txtStampDuty}) ||
        !closing::ClosingValueOutOfRange(txtQtytoClose->text(), txtSellPrice->text(), rows_).isEmpty() ||
        !closing::FiguresCanBeWorkedOut(txtQtytoClose->text(), txtQtytoClose->property("Tag").toString(),
                                        txtSellPrice->text())) {
        ClearFigures(true);
        return;
    }
    Recalculate("CalcProfit", [this] {
        // The engine works on a copy of the texts. If it throws, SetBoxes is not reached and the
        // boxes keep what they held.
        closing::CloseBoxes b = Boxes();
        if (!engine_.CalcProfit(rows_, b, schedule_))
            return;
        figuresWorkedOut_ = true;
        SetBoxes(b);
        // When the lots' quantities were typed one by one, the engine may return a different
        // total, and the box follows it. Otherwise the user's own text is left alone, so that it
        // does not change during typing.
        if (allocation_.typed && txtQtytoClose->text() != b.qty)
            txtQtytoClose->setText(b.qty);
        SubTotalRows();
    });
}

// The figures of a text the boxes no longer hold ("130" on the way to "130,50" with a decimal point) are
// taken away: none is shown for another text than the one in the box.
void frmCloseTrade::ClearFigures(bool fees)
{
    // Lowered first, so that the rows count as unusable for a save from here until CalcProfit
    // succeeds again.
    figuresWorkedOut_ = false;
    closing::CloseBoxes b = Boxes();
    closing::CloseEngine::ClearFigures(rows_, b, fees);
    SetBoxes(b);
    // Has to come before the total's cells are blanked below, because it builds the total row anew
    // with figures in it.
    SubTotalRows();
    // Nor a total of nothing: 0.00 beside the empty cells would read as a result.
    if (!rows_.empty())
        for (const int c : {closing::col::CloseQty, closing::col::ProfitLoss, closing::col::Brokerage,
                            closing::col::Tax, closing::col::Total})
            grdTrades->SetTextMatrix(grdTrades->Rows() - 1, c, QString());
}

// Guards the three fee handlers: true when every amount box can be read. Otherwise the lots'
// figures are cleared, with false passed because the fee boxes are the ones being typed in,
// whereas CalcProfit passes true.
bool frmCloseTrade::FeesHoldNumbers()
{
    if (HoldAmounts({txtQtytoClose, txtSellPrice, txtStampDuty, txtBrokerageInc, txtBrokerageEx, txtGST, txtOCHInc,
                     txtOCHEx, txtOCHGST}))
        return true;
    ClearFigures(false);
    return false;
}

// Shares the fees as typed out to the rows and redraws them. The boxes are not written, and
// figuresWorkedOut_ is not raised: after a failure, fee typing alone does not make the rows fit to
// save.
void frmCloseTrade::CalcManualBrokerage()
{
    if (!FeesHoldNumbers())
        return;
    Recalculate("CalcManualBrokerage", [this] {
        closing::CloseBoxes b = Boxes();
        engine_.CalcManualBrokerage(rows_, b);
        SubTotalRows();
    });
}

// Once the fee is complete, its parts are worked out with the broker's schedule. They are written
// to the boxes before the grid is redrawn, so both show the same split.
void frmCloseTrade::txtBrokerageInc_LostFocus()
{
    if (!FeesHoldNumbers())
        return;
    Recalculate("txtBrokerageInc_LostFocus", [this] {
        closing::CloseBoxes b = Boxes();
        engine_.SplitTypedBrokerage(rows_, b, schedule_);
        SetBoxes(b);
        SubTotalRows();
    });
}

// Does for the clearing fee what the brokerage handler does for the brokerage, through the
// engine's own split for it.
void frmCloseTrade::txtOCHInc_LostFocus()
{
    if (!FeesHoldNumbers())
        return;
    Recalculate("txtOCHInc_LostFocus", [this] {
        closing::CloseBoxes b = Boxes();
        engine_.SplitTypedClearingFee(rows_, b, schedule_);
        SetBoxes(b);
        SubTotalRows();
    });
}

// Only tidies the text to a currency form with two decimals. The rows already carry the duty,
// worked out on each key by CalcManualBrokerage.
void frmCloseTrade::txtStampDuty_LostFocus()
{
    QString text = txtStampDuty->text();
    // A text that holds no number stays as typed for Save to name.
    if (common::HoldsNumber(text))
        txtStampDuty->setText(zv::FormatCurrency(zv::Variant(PercentValue(text, 2)), 2));
}

void frmCloseTrade::cmbOrderBy_Click()
{
    // A chosen order is the whole allocation: no lot goes before it, no typed quantity stays.
    allocation_ = closing::Allocation();
    const int choice = cmbOrderBy->currentIndex();
    // An index of -1 means that nothing is chosen, and casting it would give an order that does
    // not exist. The rows themselves are sorted, so the calculation that follows spreads the
    // quantity in the new order.
    if (choice >= 0 && choice <= 3)
        closing::CloseEngine::Sort(rows_, static_cast<closing::LotOrder>(choice));
    CalcProfit();
}

// Takes over the chosen broker's rates and web address, then works everything out again, since the
// fees depend on the rates. An error is logged and ends the routine before the calculation.
void frmCloseTrade::cmbBroker_Click()
{
    try {
        if (cmbBroker->currentIndex() < 0)
            return;
        const std::int32_t id = ChosenId(cmbBroker);
        // Read into a local first, so a read that breaks off halfway cannot leave schedule_ with a
        // mixture of two brokers' rates.
        trade_entry::BrokerSchedule s;
        if (trade_entry::ReadBrokerSchedule(Globals::Portfolio(), id, s)) {
            schedule_ = s;
            const QString address = closing::BrokerWebAddress(Globals::Portfolio(), id);
            if (!address.isEmpty()) {
                lblWebSite->setText(QStringLiteral("Go to ") +
                                    cmbBroker->currentText().replace(QLatin1Char('&'), QStringLiteral("&&")) +
                                    QStringLiteral(" webiste..."));
                lblWebSite->setProperty("Tag", address);
            } else {
                lblWebSite->clear();
            }
        }
    } catch (const zv::Error &e) {
        Report("cmbBroker_Click", e);
        return;
    }
    CalcProfit();
}

void frmCloseTrade::txtQtytoClose_KeyUp()
{
    // Checked against the lots once whole (CheckWhenLeft, Save): "1,000,000.00" passes "1,0" on its way.
    CalcProfit();
}

// Refuses every edit except in the Close Qty of a lot. Row 0 is the heading and the row after the
// last lot is the total: with two lots, rows 1 and 2 can be edited and row 3 cannot.
void frmCloseTrade::grdTrades_BeforeEdit(int row, int col, bool &cancel)
{
    cancel = col != col::CloseQty || row < 1 || row > static_cast<int>(rows_.size());
}

// Takes a quantity typed for one lot into rows_, sets the quantity box to the sum over all lots,
// and works the figures out from there. The limits are tested again because the row is used as an
// index into rows_.
void frmCloseTrade::grdTrades_AfterEdit(int row, int col)
{
    if (col != col::CloseQty || row < 1 || row > static_cast<int>(rows_.size()))
        return;
    closing::CloseRow &lot = rows_[static_cast<std::size_t>(row - 1)];
    const QString typed = grdTrades->TextMatrix(row, col).trimmed();
    // An emptied cell closes none of the lot; what is no number of units leaves the lot as it was.
    const std::optional<double> units = typed.isEmpty() ? std::optional<double>(0) : common::BoxNumber(typed);
    // A text such as "abc" or "-5" is replaced by the lot's earlier quantity, and neither the
    // allocation nor the figures change.
    if (!units || *units < 0) {
        grdTrades->SetTextMatrix(row, col, lot.cell[col::CloseQty]);
        return;
    }
    lot.cell[col::CloseQty] = zv::CStr(zv::Variant(*units));
    // Set before Allocate and CalcProfit, which both go by it. It outlasts the setText below,
    // because textEdited, which would reset it, is emitted for the user's typing only.
    allocation_.typed = true;
    // The quantity box follows before anything is worked out from it.
    double sum = 0;
    for (double q : closing::CloseEngine::Allocate(rows_, 0, allocation_))
        sum += q;
    // Lot shares of 30 and 20 put 50 in the box, and CalcProfit then starts from that text.
    txtQtytoClose->setText(zv::CStr(zv::Variant(sum)));
    CalcProfit();
    if (!figuresWorkedOut_)
        SubTotalRows(); // the typed figure shows even while nothing can be worked out
}

// Opens the window in which a close is entered as several fills. The quantity is remembered
// beforehand, so that a change made while that window was open can be recognised afterwards.
void frmCloseTrade::txtSellPrice_ButtonClick()
{
    const QString qty = txtQtytoClose->text();
    try {
        auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm(frmMultipleFace::Name));
        if (!fills)
            return;
        // Val gives 0 for a cell without a number, and 0 also stands for an empty list; in both
        // cases no stored fills are looked up.
        const std::int32_t first = rows_.empty() ? 0 : static_cast<std::int32_t>(zv::Val(rows_[0].cell[col::BuyId]));
        if (first > 0)
            fills->ShowStoredFills(closing::StoredCloseFills(Globals::Portfolio(), first));
        // The mark by which cmdSave_Click knows that these fills belong to a close. Without it
        // they would be left out of the save.
        fills->Tag = QStringLiteral("Close");
        Forms::ShowModal(fills);
    } catch (const zv::Error &e) {
        Report("txtSellPrice_ButtonClick", e);
    }
    // The fills' quantity is a new quantity to spread.
    if (txtQtytoClose->text() != qty)
        allocation_.typed = false;
    CalcProfit();
}

// Acts on the release over the web site label and then passes the event to the base class, so the
// label still handles it as usual.
bool frmCloseTrade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblWebSite && event->type() == QEvent::MouseButtonRelease)
        lblWebSite_Click();
    return QWidget::eventFilter(watched, event);
}

void frmCloseTrade::lblWebSite_Click()
{
    // Only a web page is opened, never a program or a file named in the broker's record.
    const QString address = closing::WebAddressToOpen(lblWebSite->property("Tag").toString());
    if (!address.isEmpty())
        zv::ui::OpenUrl(address);
}

// Gathers the entry, runs the checks, asks, saves, and then refreshes the other windows and closes
// this one. Each refusal returns before anything is written and leaves the window as it was, so
// the user can correct it and press Save again.
void frmCloseTrade::cmdSave_Click()
{
    if (DateBoxes::RefuseUnreadDates({dtSellDate}))
        return;
    closing::CloseEntry e;
    e.rows = rows_;
    e.qty = txtQtytoClose->text();
    e.openTotal = txtQtytoClose->property("Tag").toString();
    e.price = txtSellPrice->text();
    e.brokerageEx = txtBrokerageEx->text();
    e.brokerChosen = cmbBroker->currentIndex() >= 0;
    // An id is asked for only when an item is selected; brokerChosen tells the checks that the 0
    // is not a broker.
    e.brokerId = e.brokerChosen ? ChosenId(cmbBroker) : 0;
    e.closeDate = dtSellDate->DateValue();
    e.openDate = zv::Date(dtSellDate->property("Tag").toDouble());
    e.code = lblCode->text();
    e.instrument = lblCode->property("Tag").toString();
    e.isLong = lblDescription->property("Tag").toString() == QLatin1String("Long");
    e.allocation = allocation_;
    e.priceChanged = txtSellPrice->DataChanged();
    // Goes with the rows handed over above: they hold figures worked out earlier, and only this
    // flag says whether those still belong to the texts in the boxes.
    e.figuresWorkedOut = figuresWorkedOut_;

    // Another window may have deleted, closed, split or consolidated a listed lot since: said before anything is
    // asked, and checked again inside the save.
    try {
        if (const QString gone = closing::ListedLotsRefusal(Globals::Portfolio(), rows_); !gone.isEmpty()) {
            ShowMessage(gone, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
    } catch (const zv::Error &err) {
        // If the lots cannot be checked, nothing is saved; the error is logged.
        Report("cmdSave_Click", err);
        return;
    }
    if (RefuseOutOfRange({txtBrokerageInc, txtGST, txtOCHInc, txtOCHEx, txtOCHGST, txtStampDuty}))
        return;
    // The refusal brings both the message and the box it concerns. The cursor is put there after
    // the message closes, or stays where it is when no single box is to blame.
    const closing::CloseRefusal refusal = closing::CheckClose(e, engine_, DateFormat);
    if (!refusal.message.isEmpty()) {
        ShowMessage(refusal.message, zv::ui::buttons::OK, zv::ui::icon::Information);
        if (refusal.focus == closing::CloseFocus::Qty)
            txtQtytoClose->setFocus();
        else if (refusal.focus == closing::CloseFocus::Price)
            txtSellPrice->setFocus();
        else if (refusal.focus == closing::CloseFocus::Date)
            dtSellDate->setFocus();
        return;
    }
    if (ShowMessage(QStringLiteral("Continue to close this trade?"), zv::ui::buttons::YesNo, zv::ui::icon::Information,
                    QStringLiteral("Broker Instructions")) != zv::ui::result::Yes)
        return;

    // Only a fill window opened for this close holds its fills; trade entry's are its own.
    frmMultiple *fillWindow = nullptr;
    // Declared outside the block below because e.fills only points to it: it must live until
    // SaveClose has returned.
    std::vector<trade_entry::FillText> fills;
    if (IsFormLoaded(frmMultipleFace::Name)) {
        // LoadedForm belongs to the IsFormLoaded call just before it. The routine asks again for
        // another window further down, so the two must stay together.
        fillWindow = qobject_cast<frmMultiple *>(LoadedForm.data());
        if (fillWindow && fillWindow->Tag == QLatin1String("Close")) {
            fills = fillWindow->FillRows();
            e.fills = &fills;
        } else {
            fillWindow = nullptr;
        }
    }

    closing::CloseOutcome outcome;
    {
        // The inner block ends the wait cursor as soon as the save returns, before the question
        // about notes appears.
        modWindows::WaitCursor hourglass;
        outcome = closing::SaveClose(e, Decimals);
    }
    if (!outcome.saved)
        return; // told by the save; the window keeps the entries
    // The fill window is closed only once its fills are stored; until then it holds the only copy
    // of what was typed.
    if (outcome.fillsStored && fillWindow)
        Forms::Unload(fillWindow);

    // The setting and the registration are tested first, so the question appears only when a notes
    // window can be opened for a yes.
    if (askNotes && Forms::IsRegistered(frmNotesFace::Name) &&
        ShowMessage(QStringLiteral("Do you wish to add some notes about this trade?"), zv::ui::buttons::YesNo,
                    zv::ui::icon::Information) == zv::ui::result::Yes) {
        // Opened as every window opens a trade's entry: another entry shown there is not carried into this one,
        // and the entry of this trade already open keeps what was typed in it.
        if (QWidget *notes =
                frmNotesFace::OpenForTrade(outcome.firstClosed, e.code, QStringLiteral("Trade Notes for ") + e.code,
                                           kModule, QStringLiteral("cmdSave_Click")))
            modWindows::ShowInFront(notes);
    }
    if (IsFormLoaded(frmViewTradeFace::Name))
        RefreshTradeView(LoadedForm);
    frmBankingFace::Refresh();
    // Kept last: the window is on its way out after this, and its members should not be used any
    // more.
    Forms::Unload(this);
}

/*
 * Builds and runs the dialog that closes one option lot as expired or exercised. Choosing a mode
 * shows one of five stacked frames and has UpdateTradeDetails read the lot into the widgets, some
 * of them hidden labels that carry values for later steps. Leaving an inclusive fee box splits its
 * amount into tax and ex-tax parts and renews the totals. Save collects the widgets' text into an
 * ExpireEntry, puts it through a chain of checks and questions, and then hands it to the closing
 * engine. The lot must be loaded before a fee is split or a save is tried, because the tax figure
 * and the lot's opened state come from that read.
 */
#include "closing/frmExerciseExpire.h"

#include "closing/CorporateActions.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/LotState.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmExerciseExpireFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "trade_entry/OpenTrade.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmExerciseExpire, frmExerciseExpireFace, lblTrade_ID);
ZV_FACE_CHECK(frmExerciseExpire, frmExerciseExpireFace, optMode_Click);

using zv::controls::DatePicker;

namespace {

const QString kModule = frmExerciseExpireFace::Name;
// Design size in twips, 1440 to the inch: at 96 dpi, 15 twips make a pixel, so 11580 by 5640 is
// 772 by 376 pixels.
constexpr long kWidth = 11580;
constexpr long kHeight = 5640;

// This table and the four below share one index, the mode: 0 expired, 1 long call, 2 long put, 3
// short call, 4 short put. The same number indexes the control arrays and is saved as
// ExpireEntry::mode, so an entry moved in one table must move in all of them.
const char *const kModeCaption[5] = {"Mark trade as expired", "Exercise Long Call", "Exercise Long Put",
                                     "Exercise Short Call", "Exercise Short Put"};
const char *const kFrameName[5] = {"fraExpired", "fraLongCall", "fraLongPut", "fraShortCall", "fraShortPut"};
const char *const kFrameCaption[5] = {"Close Trade As Expired", "Exercise Long Call", "Exercise Long Put",
                                      "Exercise Short Call", "Exercise Short Put"};
const char *const kExplainName[5] = {"lblExpire", "lblLongCall", "lblLongPut", "lblShortCall", "lblShortPut"};
// Each pair is the explanation and its tip, which Form_Load joins with a blank line between. The
// text is read as Latin-1, so characters outside that set would come out wrong.
const char *const kExplain[5][2] = {
    {"If your trade has expired use this screen to mark your trade as expired.",
     "Tip: Expired trades do not normally incur brokerage"},
    {"When exercising a long call Zorvane will close your option trade and mark it as exercised.",
     "Tip: To complete the transaction enter a stock trade at the strike price of the option to buy the underlying "
     "security."},
    {"When exercising a long put Zorvane will close your option trade and mark it as exercised.",
     "Tip: To complete the transaction enter a stock trade at the strike price of the option to sell the underlying "
     "security."},
    {"When you have been assigned on your short calls Zorvane will close your option trade and mark it as exercised.",
     "Tip: To complete the transaction enter a stock trade at the strike price to buy the underlying security."},
    {"When you have been assigned on your short puts Zorvane will close your option trade and mark it as exercised.",
     "Tip: To complete your transaction enter a stock trade to buy the underlying security at the strike price."},
};

QLabel *Named(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The six fee boxes come from here so that they share two decimals, right alignment and a minimum
// width. The parent owns the box, as with Named, so nothing has to delete it.
Keybox *FeeBox(QWidget *parent, const char *name)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetDecimals(2);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(80);
    return box;
}

} // namespace

frmExerciseExpire::frmExerciseExpire(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Exercise or Expire Option"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Exercise or Expire Option"));
    TopBar->setEnablePrint(false);

    // The mode buttons are never shown: the opener selects one.
    picHolder = new QWidget(this);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    picHolder->hide();
    // Radio buttons with one parent exclude each other, so checking one clears the rest.
    // btnSave_Click depends on that when it takes the first checked button as the mode. None is
    // checked at the start.
    for (int i = 0; i < 5; ++i) {
        optMode[i] = new QRadioButton(QString::fromLatin1(kModeCaption[i]), picHolder);
        optMode[i]->setObjectName(QStringLiteral("optMode_%1").arg(i));
    }

    auto *frames = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        fraMode[i] = new QGroupBox(QString::fromLatin1(kFrameCaption[i]), this);
        fraMode[i]->setObjectName(QString::fromLatin1(kFrameName[i]));
        lblExplain[i] = Named(fraMode[i], QString::fromLatin1(kExplainName[i]));
        lblExplain[i]->setWordWrap(true);
        lblExplain[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *grid = new QGridLayout(fraMode[i]);
        // Mode 0 has a date and no price or quantity, so slot 0 of the exercise arrays stays null.
        // Code that walks those arrays has to start at 1.
        if (i == 0) {
            dtpExpiredate = new DatePicker(fraMode[i]);
            dtpExpiredate->setObjectName(QStringLiteral("dtpExpiredate"));
            DateBoxes::RefuseNonDates(dtpExpiredate, QStringLiteral("Expiry Date"));
            grid->addWidget(new QLabel(QStringLiteral("Select the date this trade expired"), fraMode[i]), 0, 0);
            grid->addWidget(dtpExpiredate, 0, 1);
            grid->addWidget(lblExplain[i], 1, 0, 1, 2);
            grid->setRowStretch(1, 1);
        } else {
            lblStrikePrice[i] = Named(fraMode[i], QStringLiteral("lblStrikePrice_%1").arg(i));
            lblTotalPurchasePrice[i] = Named(fraMode[i], QStringLiteral("lblTotalPurchasePrice_%1").arg(i));
            lblQty[i] = Named(fraMode[i], QStringLiteral("lblQty_%1").arg(i));
            txtExerciseQty[i] = new Keybox(fraMode[i]);
            txtExerciseQty[i]->setObjectName(QStringLiteral("txtExerciseQty_%1").arg(i));
            txtExerciseQty[i]->SetDecimals(0);
            txtExerciseQty[i]->SetStoredAs(zv::VarType::Long, QStringLiteral("Qty Contracts to Exercise"));
            txtExerciseQty[i]->setAlignment(Qt::AlignRight);
            dtpExerciseDate[i] = new DatePicker(fraMode[i]);
            dtpExerciseDate[i]->setObjectName(QStringLiteral("dtpExerciseDate_%1").arg(i));
            DateBoxes::RefuseNonDates(dtpExerciseDate[i], QStringLiteral("Exercise Date"));
            dtpExerciseDate[i]->setMinimumWidth(130);
            // Mode 3 has a lower-case second word in its price, total and date captions, mode 4 in
            // its date caption alone.
            const bool shortCall = i == 3;
            const bool lowerDate = i == 3 || i == 4;
            grid->addWidget(
                new QLabel(shortCall ? QStringLiteral("Exercise price") : QStringLiteral("Exercise Price"), fraMode[i]),
                0, 0);
            grid->addWidget(lblStrikePrice[i], 0, 1);
            grid->addWidget(
                new QLabel(shortCall ? QStringLiteral("Total price") : QStringLiteral("Total Price"), fraMode[i]), 1,
                0);
            grid->addWidget(lblTotalPurchasePrice[i], 1, 1);
            grid->addWidget(new QLabel(QStringLiteral("Total Qty Underlying Security"), fraMode[i]), 2, 0);
            grid->addWidget(lblQty[i], 2, 1);
            grid->addWidget(new QLabel(QStringLiteral("Qty Contracts to Exercise"), fraMode[i]), 3, 0);
            grid->addWidget(txtExerciseQty[i], 3, 1);
            grid->addWidget(
                new QLabel(lowerDate ? QStringLiteral("Exercise date") : QStringLiteral("Exercise Date"), fraMode[i]),
                4, 0);
            grid->addWidget(dtpExerciseDate[i], 4, 1);
            grid->addWidget(lblExplain[i], 0, 2, 5, 1);
            lblExplain[i]->setMinimumWidth(200);
            grid->setColumnStretch(2, 1);
        }
        frames->addWidget(fraMode[i], 0, 0);
        // The frames share one place; each keeps its room while hidden, so the window fits the widest.
        QSizePolicy keep = fraMode[i]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        fraMode[i]->setSizePolicy(keep);
        fraMode[i]->hide();
        // The index is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(optMode[i], &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
    }

    // A group box title takes a single ampersand as a shortcut mark, so it is doubled to show one.
    fraFees = new QGroupBox(QStringLiteral("Closing Fees && Brokerage"), this);
    fraFees->setObjectName(QStringLiteral("fraFees"));
    txtOCHFees = FeeBox(fraFees, "txtOCHFees");
    txtOCHEx = FeeBox(fraFees, "txtOCHEx");
    txtOCHGST = FeeBox(fraFees, "txtOCHGST");
    txtBrokerage = FeeBox(fraFees, "txtBrokerage");
    txtBrokerageEX = FeeBox(fraFees, "txtBrokerageEX");
    txtBrokerageGST = FeeBox(fraFees, "txtBrokerageGST");
    const std::pair<Keybox *, const char *> stored[] = {
        {txtOCHFees, "Clearing House Fees"},         {txtOCHEx, "Clearing House Fees Excluding Tax"},
        {txtOCHGST, "Clearing House Fees Tax"},      {txtBrokerage, "Brokerage"},
        {txtBrokerageEX, "Brokerage Excluding Tax"}, {txtBrokerageGST, "Brokerage Tax"}};
    for (const auto &[box, caption] : stored)
        box->SetStoredAs(zv::VarType::Currency, QString::fromLatin1(caption));
    lblTotalBrokerage = Named(fraFees, QStringLiteral("lblTotalBrokerage"));
    lblTotalTax = Named(fraFees, QStringLiteral("lblTotalTax"));
    // The totals are labels, not boxes, so they can't be typed into. The frame and the height
    // borrowed from a fee box keep them in line with the boxes above.
    for (QLabel *l : {lblTotalBrokerage, lblTotalTax}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumHeight(txtBrokerage->sizeHint().height());
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    auto *fees = new QGridLayout(fraFees);
    const auto row = [&](int r, const char *label, QWidget *w) {
        fees->addWidget(new QLabel(QString::fromLatin1(label), fraFees), r, 0);
        fees->addWidget(w, r, 1);
    };
    row(0, "Clearing House Fees", txtOCHFees);
    row(1, "Excluding Tax", txtOCHEx);
    row(2, "Tax", txtOCHGST);
    row(3, "Brokerage", txtBrokerage);
    row(4, "Excluding Tax", txtBrokerageEX);
    row(5, "Tax", txtBrokerageGST);
    // A label without a buddy shows its ampersand as written, so this one is not doubled as in the
    // group title.
    fees->addWidget(new QLabel(QStringLiteral("Total Brokerage & Fees"), fraFees), 6, 0);
    fees->addWidget(lblTotalBrokerage, 6, 1);
    row(7, "Total Tax", lblTotalTax);

    // These labels are storage, not display: ExpireTrade reads the id and the code back from them,
    // and the fee split reads the tax. Removing one as unseen would break those steps.
    lblTrade_ID = Named(this, QStringLiteral("lblTrade_ID"));
    lblCode = Named(this, QStringLiteral("lblCode"));
    lblCode_ID = Named(this, QStringLiteral("lblCode_ID"));
    lblTax = Named(this, QStringLiteral("lblTax"));
    for (QLabel *l : {lblTrade_ID, lblCode, lblCode_ID, lblTax})
        l->hide();

    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *top = new QHBoxLayout;
    top->addLayout(frames, 2);
    top->addWidget(fraFees, 1);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addLayout(top, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addWidget(picHolder);
    main->addLayout(body, 1);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    // The two inclusive amounts drive the split; the tax and ex-tax boxes are filled from them and
    // can still be typed over, and the save takes them as they stand.
    connect(txtBrokerage, &Keybox::LostFocus, this, [this] { txtBrokerage_LostFocus(); });
    connect(txtOCHFees, &Keybox::LostFocus, this, [this] { txtOCHFees_LostFocus(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(54);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    // A fixed-size dialog: its frames fill the design size, never more, so the gaps stay as drawn.
    setFixedSize(QSize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight)).expandedTo(minimumSizeHint()));
    modWindows::Dock(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Comes last because it writes to the pickers and explanation labels built above.
    Form_Load();
}

frmExerciseExpire::~frmExerciseExpire()
{
    // Covers a window that is destroyed without a close event. The child widgets still exist while
    // this body runs.
    Form_Unload();
}

void frmExerciseExpire::Report(const char *routine, const zv::Error &e) const
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

void frmExerciseExpire::Form_Load()
{
    // Read once so that the five pickers agree even if midnight passes during the loop. These are
    // starting values: UpdateTradeDetails replaces them with the lot's expiry date.
    const zv::Date today = zv::Clock::Today();
    for (DatePicker *picker :
         {dtpExpiredate, dtpExerciseDate[1], dtpExerciseDate[2], dtpExerciseDate[3], dtpExerciseDate[4]}) {
        picker->SetFormat(DatePicker::dtpCustom);
        picker->SetCustomFormat(DateFormat);
        picker->SetValue(today);
    }
    for (int i = 0; i < 5; ++i)
        lblExplain[i]->setText(QString::fromLatin1(kExplain[i][0]) + QStringLiteral("\n\n") +
                               QString::fromLatin1(kExplain[i][1]));
    StartupWindowpos(this, false, false, false, true, true, kWidth, kHeight);
}

void frmExerciseExpire::Form_Unload()
{
    // Both closeEvent and the destructor come here; the flag lets the window position call below
    // run once per window.
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, false, false, true, true, kWidth, kHeight);
}

void frmExerciseExpire::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// The lot id must be in lblTrade_ID before this is called, since the last step loads that lot. An
// index outside 0 to 4 changes nothing.
void frmExerciseExpire::optMode_Click(int Index)
{
    if (Index < 0 || Index > 4)
        return;
    // Needed when the opener calls this directly, because the save finds its mode by the checked
    // button. setChecked does not emit clicked, so this does not call itself again.
    optMode[Index]->setChecked(true);
    for (int i = 0; i < 5; ++i)
        fraMode[i]->setVisible(i == Index);
    UpdateTradeDetails();
}

// The read comes before the first widget is touched, so a lot that is not found, or a read that
// throws, leaves the window as it was. A successful reload overwrites an edited quantity and date
// but leaves the fee boxes alone.
void frmExerciseExpire::UpdateTradeDetails()
{
    try {
        const closing::OptionLot lot = closing::ReadOptionLot(
            Globals::Portfolio(), static_cast<std::int32_t>(closing::BoxValue(lblTrade_ID->text())));
        if (!lot.found)
            return;
        lblTrade_ID->setText(QString::number(lot.buyId));
        // Kept with the widgets' values so that ExpireTrade can tell whether the lot has changed
        // since this read.
        opened_ = lot.opened;
        // All four exercise frames are filled, whichever is shown. The Tag keeps the lot's full
        // contract count while the box beside it can be edited: for a lot of 10 with 4 typed, the
        // save receives exerciseQty "4" and contracts "10".
        for (int i = 1; i < 5; ++i) {
            lblStrikePrice[i]->setText(lot.strike);
            lblQty[i]->setText(lot.underlying);
            lblQty[i]->setProperty("Tag", lot.contracts);
            txtExerciseQty[i]->setText(lot.contracts);
            lblTotalPurchasePrice[i]->setText(lot.totalPrice);
            dtpExerciseDate[i]->SetValue(lot.expireDate);
        }
        lblCode->setText(lot.code);
        lblCode_ID->setText(QString::number(lot.codeId));
        lblTax->setText(lot.tax);
        dtpExpiredate->SetValue(lot.expireDate);
    } catch (const zv::Error &e) {
        Report("UpdateTradeDetails", e);
    }
}

void frmExerciseExpire::txtBrokerage_LostFocus()
{
    // The split is worked out before any box is written, because the inclusive box is both its
    // input and one of its outputs. The totals follow last, as they read the boxes just filled.
    const closing::FeeParts p = closing::SplitFee(txtBrokerage->text(), lblTax->text());
    txtBrokerageGST->setText(p.tax);
    txtBrokerageEX->setText(p.ex);
    txtBrokerage->setText(p.inc);
    CalcBrokerageTotals();
}

void frmExerciseExpire::txtOCHFees_LostFocus()
{
    const closing::FeeParts p = closing::SplitFee(txtOCHFees->text(), lblTax->text());
    txtOCHGST->setText(p.tax);
    txtOCHEx->setText(p.ex);
    txtOCHFees->setText(p.inc);
    CalcBrokerageTotals();
}

// Inclusive amounts are totalled with each other, and tax parts with each other; the ex-tax boxes
// enter neither total. The results are for display and are not part of the saved entry.
void frmExerciseExpire::CalcBrokerageTotals()
{
    lblTotalBrokerage->setText(closing::FeeTotal(txtOCHFees->text(), txtBrokerage->text()));
    lblTotalTax->setText(closing::FeeTotal(txtOCHGST->text(), txtBrokerageGST->text()));
}

// Mode 0 is the expiry and the others are exercises, hence i > 0. With no mode chosen the button
// does nothing.
void frmExerciseExpire::btnSave_Click()
{
    for (int i = 0; i < 5; ++i)
        if (optMode[i]->isChecked()) {
            ExpireTrade(i > 0, i);
            return;
        }
}

// The order is: local input checks, whether the lot is still as it was read, the engine's own
// check, the questions, the save. Each early return leaves the window open with its entries,
// except when the lot has changed, which closes it.
void frmExerciseExpire::ExpireTrade(bool isExercise, int index)
{
    if (index < 0 || index > 4)
        return;
    // Just the chosen mode's picker is checked, so an unreadable date in a hidden frame can't
    // block the save.
    if (DateBoxes::RefuseUnreadDates({index > 0 ? dtpExerciseDate[index] : dtpExpiredate}))
        return;
    // An expiry has no quantity box, so its place in the list is null.
    if (RefuseOutOfRange({index > 0 ? txtExerciseQty[index] : nullptr, txtOCHFees, txtOCHEx, txtOCHGST, txtBrokerage,
                          txtBrokerageEX, txtBrokerageGST}))
        return;
    closing::ExpireEntry e;
    e.buyId = static_cast<std::int32_t>(closing::BoxValue(lblTrade_ID->text()));
    e.isExercise = isExercise;
    e.mode = index;
    // For an expiry the quantity and contracts fields keep their defaults, and the date comes from
    // the expiry picker.
    if (index > 0) {
        e.exerciseQty = txtExerciseQty[index]->text();
        e.contracts = lblQty[index]->property("Tag").toString();
        e.date = dtpExerciseDate[index]->DateValue();
    } else {
        e.date = dtpExpiredate->DateValue();
    }
    e.code = lblCode->text();
    e.och = txtOCHFees->text();
    e.ochEx = txtOCHEx->text();
    e.ochGST = txtOCHGST->text();
    e.brokerage = txtBrokerage->text();
    e.brokerageEx = txtBrokerageEX->text();
    e.brokerageGST = txtBrokerageGST->text();
    e.opened = opened_;

    // Another window may have deleted, closed, split or consolidated the lot since it was read: said before
    // anything is asked, and the window closes as the save would.
    try {
        if (const QString gone =
                lot_state::AsOpenedRefusal(Globals::Portfolio(), lot_state::Row::Trade, e.buyId, e.opened);
            !gone.isEmpty()) {
            ShowMessage(gone, zv::ui::buttons::OK, zv::ui::icon::Information);
            if (IsFormLoaded(frmViewTradeFace::Name))
                RefreshTradeView(LoadedForm);
            Forms::Unload(this);
            return;
        }
    } catch (const zv::Error &err) {
        // If the lot's state can't be read, the save stops here instead of going on unchecked.
        Report("ExpireTrade", err);
        return;
    }
    // An empty text means the entry may go on; otherwise it is the message to show.
    const QString refusal = closing::CheckExpire(e);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
        return;
    }
    // Both dates start at the option's expiry, which may lie ahead: a date in the future is asked about, as on entry.
    if (trade_entry::IsFarAhead(e.date, zv::Clock::Today()) &&
        ShowMessage(trade_entry::FutureDateQuestion(), zv::ui::buttons::YesNo, zv::ui::icon::Information) !=
            zv::ui::result::Yes)
        return;
    // Asked on every save that gets this far, so a date far ahead brings two questions in turn.
    // Any answer but Yes leaves without saving.
    if (ShowMessage(closing::ExpireQuestion(e, DateFormat), zv::ui::buttons::YesNo, zv::ui::icon::Information) !=
        zv::ui::result::Yes)
        return;
    closing::ExpireResult result;
    {
        // The inner block ends the wait cursor as soon as the save returns, before the other
        // windows are refreshed; result is declared outside so that it outlives the block.
        modWindows::WaitCursor hourglass;
        result = closing::ExpireTrade(e);
    }
    if (result == closing::ExpireResult::Failed)
        return; // logged; the window keeps the entries
    if (IsFormLoaded(frmViewTradeFace::Name))
        RefreshTradeView(LoadedForm);
    frmBankingFace::Refresh();
    // Stays last, after the trade view and banking refreshes, so that nothing uses this window
    // once it is unloaded.
    Forms::Unload(this);
}

/*
 * Runs the entry window for an opening trade, from picking the instrument to the confirmation that
 * precedes saving. A change in a box goes through RunEngine, which copies the boxes into a
 * FeeBoxes, lets the fee engine work on the copy with the broker's schedule, and writes the
 * results back. Save takes a second snapshot with Entry(), checks it and shows it for
 * confirmation. EditTradeOpen fills the same boxes from a stored lot under blnLoading, which holds
 * the schedule's recalculation back so that stored fees are not replaced. figuresFailed_ links the
 * two paths: a calculation that could not be done blocks Save.
 */
#include "trade_entry/frmTrade.h"

#include "common/CodeEditor.h"
#include "common/DateBoxes.h"
#include "common/FigureLabels.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "shell/ProductPages.h"
#include "trade_entry/BrokerScheduleLabels.h"
#include "trade_entry/OpenTradeSave.h"
#include "trade_entry/Rounding.h"
#include "trade_entry/TradeQueries.h"
#include "trade_entry/frmMultiple.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "trade_entry/frmMultipleFace.h"
#include "trade_entry/frmTradeComfirmFace.h"
#include "trade_entry/frmTradeFace.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The names the face promises its callers.
ZV_FACE_CHECK(frmTrade, frmTradeFace, EditTradeOpen);
ZV_FACE_CHECK(frmTrade, frmTradeFace, EditsLot);
ZV_FACE_CHECK(frmTrade, frmTradeFace, lblTrade_ID);
ZV_FACE_CHECK(frmTrade, frmTradeFace, lblNotes_ID);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtSecurityCode);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtLeverage);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtQty);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtStopLoss);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtTarget);
ZV_FACE_CHECK(frmTrade, frmTradeFace, txtPrice);

using trade_entry::FeeBoxes;

namespace {

// Window sizes here are given in twips and divided by this to get the pixels Qt expects.
constexpr int Tw = modWindows::TwipsPerPixel;
const QString kModule = frmTradeFace::Name;
// Name of the dynamic Qt property that carries a second text on the premium label, beside the one
// it shows.
const char *const kTagProperty = "Tag";

// What an instrument does to the boxes. Unset fields leave a box as it is.
enum class Use { Keep, On, Off };
// The three parts are independent, so one rule can hide a box without disabling it or empty it
// without hiding it. A default rule changes nothing.
struct BoxRule {
    Use use = Use::Keep;
    bool clear = false;
    int shown = -1; // -1 keep, 0 hidden, 1 shown
};
// One row of the instrument table. The name is in capitals because it is compared with the
// upper-cased text of the instrument list. Call/Put and expiry are no Keybox, so they carry only
// an on/off choice; clearing covers the three clearing fee boxes together.
struct InstrumentRule {
    const char *name;
    Use callPut;
    BoxRule optionCode, multiplier, convRatio, strike;
    Use expiry;
    BoxRule clearing;
};

// The values stand in the order use, clear, shown. A name without "Cleared" leaves the old text in
// the box even when it switches the box off or hides it.
constexpr BoxRule On{Use::On, false, -1};
constexpr BoxRule Off{Use::Off, false, -1};
constexpr BoxRule OffCleared{Use::Off, true, -1};
constexpr BoxRule OnShown{Use::On, false, 1};
constexpr BoxRule OffShownCleared{Use::Off, true, 1};
constexpr BoxRule OnShownCleared{Use::On, true, 1};
constexpr BoxRule Hidden{Use::Keep, false, 0};
constexpr BoxRule HiddenCleared{Use::Keep, true, 0};
constexpr BoxRule ShownOnly{Use::Keep, false, 1};
constexpr BoxRule OnCleared{Use::On, true, -1};

// The multiplier and conversion ratio columns must stay opposite, since both boxes share one grid
// row: a WARRANT hides the multiplier and shows the ratio, and every other row does the reverse.
// An instrument that is not listed matches nothing and leaves the boxes as the previous one set
// them.
const InstrumentRule kRules[] = {
    {"OPTION", Use::On, On, OnShown, HiddenCleared, On, Use::On, On},
    {"SHARE", Use::Off, OffCleared, OffShownCleared, HiddenCleared, OffCleared, Use::Off, OffCleared},
    {"WARRANT", Use::On, On, {Use::Off, true, 0}, ShownOnly, On, Use::On, OffCleared},
    {"FOREX", Use::Off, Off, OffShownCleared, Hidden, Off, Use::Off, Off},
    {"CFD", Use::Off, OffCleared, OnShown, HiddenCleared, OffCleared, Use::Off, OffCleared},
    {"FUTURE", Use::Off, OffCleared, OnShownCleared, HiddenCleared, Off, Use::On, OffCleared},
    {"ISF", Use::Off, OffCleared, OffShownCleared, HiddenCleared, OnCleared, Use::On, OffCleared},
    {"TRUST", Use::Off, Off, OffShownCleared, Hidden, Off, Use::Off, OffCleared},
    {"MANAGED FUND", Use::Off, OffCleared, OffShownCleared, Hidden, Off, Use::Off, OffCleared},
};

// Keep is not a default state: the widget stays as the last instrument left it.
void Enable(QWidget *w, Use use)
{
    if (use != Use::Keep)
        w->setEnabled(use == Use::On);
}

// A box and its caption label follow one rule.
void Apply(Keybox *box, QLabel *label, const BoxRule &r)
{
    // The label is optional because several boxes can share one caption, as the clearing fees do;
    // their caller then treats the caption itself.
    Enable(box, r.use);
    if (label)
        Enable(label, r.use);
    // The default of -1 skips this block, so visibility changes only where a rule names it.
    if (r.shown >= 0) {
        box->setVisible(r.shown == 1);
        if (label)
            label->setVisible(r.shown == 1);
    }
    if (r.clear)
        box->setText(QString());
}

// FieldValue reads a missing column as 0, so a lot stored without a fee shows a zero amount here
// instead of failing.
QString CurrencyOf(const zv::Variant &v)
{
    return zv::FormatCurrency(FieldValue(v), 2);
}

// An empty label gives 0, which is how a trade that was never stored is told from one with an id.
std::int32_t NumberIn(const QLabel *label)
{
    return static_cast<std::int32_t>(zv::Val(label->text()));
}

// These labels are storage, not display: they keep ids and rates as text for Entry() and the fee
// code. The parent owns them.
QLabel *HiddenLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setVisible(false);
    return l;
}

} // namespace

// Gives an empty string while no tag has been set, since an invalid QVariant converts to one.
QString frmTrade::PremiumTag(const QLabel *premium)
{
    return premium->property(kTagProperty).toString();
}

// The label's own text is formatted for reading. The tag keeps the amount that goes with it for
// the engine and for Save, so whoever changes or clears the premium must set both.
void frmTrade::SetPremiumTag(QLabel *premium, const QString &tag)
{
    premium->setProperty(kTagProperty, tag);
}

// The order matters: the boxes are built, then laid out, then connected, and Form_Load fills them
// last because it reaches nearly all of them through their members.
frmTrade::frmTrade(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Enter Trade"));
    setFont(Look::ProgramFont(9));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Enter Trade"));
    TopBar->setEnablePrint(false);

    // Returns the widget with its own type, so it can be created, named and assigned in one
    // expression. The names are more than labels: Save finds the box to focus by its object name.
    auto named = [this](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The two code boxes, which hold text and not amounts, pass -1 for the decimals.
    auto box = [&](QWidget *parent, const char *name, int decimals, bool currency) {
        auto *k = named(new Keybox(parent), name);
        k->SetDecimals(decimals);
        k->SetCurrencyLook(currency);
        return k;
    };
    auto combo = [&](QWidget *parent, const char *name) { return named(new QComboBox(parent), name); };
    auto label = [&](QWidget *parent, const char *name, const QString &text) {
        auto *l = new QLabel(text, parent);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    // Left frame: what is traded.
    fraTrade = named(new QGroupBox(QStringLiteral("Trade Details"), this), "fraTrade");
    cmbInstrument = combo(fraTrade, "cmbInstrument");
    cmbLongShort = combo(fraTrade, "cmbLongShort");
    txtSecurityCode = box(fraTrade, "txtSecurityCode", -1, false);
    txtSecurityCode->setMaxLength(10);
    txtSecurityCode->SetUpperCase(true);
    txtPrice = box(fraTrade, "txtPrice", 7, true);
    txtPrice->SetShowButton(true);
    txtPrice->Button()->setToolTip(QStringLiteral("Filled at several prices"));
    txtQty = box(fraTrade, "txtQty", 2, false);
    dtBuyDate = named(new zv::controls::DatePicker(fraTrade), "dtBuyDate");
    dtExpire = named(new zv::controls::DatePicker(fraTrade), "dtExpire");
    DateBoxes::RefuseNonDates(dtBuyDate, QStringLiteral("Open Date"));
    DateBoxes::RefuseNonDates(dtExpire, QStringLiteral("Expiry Date"));
    cmbCallPut = combo(fraTrade, "cmbCallPut");
    txtStrike = box(fraTrade, "txtStrike", 2, true);
    txtOptionCode = box(fraTrade, "txtOptionCode", -1, false);
    txtOptionCode->SetUpperCase(true);
    txtOptionCode->setMaxLength(50); // the stored code's length
    txtNumberofShares = box(fraTrade, "txtNumberofShares", 2, false);
    {
        // Tinted only while it can be typed in, so a disabled box still looks disabled.
        QPalette tint = txtNumberofShares->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            tint.setColor(g, QPalette::Base, Look::Colour::EntryTint);
        txtNumberofShares->setPalette(tint);
    }
    txtConvRatio = box(fraTrade, "txtConvRatio", 2, false);
    // Starts hidden, with its caption, because the multiplier has the shared row until an
    // instrument's rule shows the ratio.
    txtConvRatio->setVisible(false);
    cmbBroker = combo(fraTrade, "cmbBroker");
    lblExpiryDate = label(fraTrade, "lblExpiryDate", QStringLiteral("Expiry Date"));
    lblCallPut = label(fraTrade, "lblCallPut", QStringLiteral("Call / Put"));
    lblStrike = label(fraTrade, "lblStrike", QStringLiteral("Strike Price"));
    lblOptionCode = label(fraTrade, "lblOptionCode", QStringLiteral("Derivative Code"));
    lblMultiplier = label(fraTrade, "lblMultiplier", QStringLiteral("Contract Multipler"));
    lblCobversionratio = label(fraTrade, "lblCobversionratio", QStringLiteral("Conversion Ratio"));
    lblCobversionratio->setVisible(false);

    auto *left = new QGridLayout(fraTrade);
    left->setColumnStretch(1, 1);
    int row = 0;
    // Captures row by reference, so each call moves the next one down. The right frame resets and
    // reuses the same counter.
    auto addLeft = [&](QLabel *caption, QWidget *control) {
        left->addWidget(caption, row, 0);
        left->addWidget(control, row, 1);
        ++row;
    };
    addLeft(label(fraTrade, nullptr, QStringLiteral("Instrument")), cmbInstrument);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Long / Short")), cmbLongShort);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Symbol / Name")), txtSecurityCode);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Opening Price")), txtPrice);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Quantity")), txtQty);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Open Date")), dtBuyDate);
    addLeft(lblExpiryDate, dtExpire);
    addLeft(lblCallPut, cmbCallPut);
    addLeft(lblStrike, txtStrike);
    addLeft(lblOptionCode, txtOptionCode);
    // The conversion ratio takes the multiplier's place: a warrant has one, the others the other.
    left->addWidget(lblCobversionratio, row, 0);
    left->addWidget(txtConvRatio, row, 1);
    // The two placements before this do not advance row, so the multiplier lands in the same cells
    // as the conversion ratio.
    addLeft(lblMultiplier, txtNumberofShares);
    addLeft(label(fraTrade, nullptr, QStringLiteral("Broker")), cmbBroker);
    left->setRowStretch(row, 1);

    // Right frame: fees, totals and the position details.
    fraDetails = named(new QGroupBox(QStringLiteral("Trade Details"), this), "fraDetails");
    // Defaults to a currency look with two decimals; stamp duty and leverage are plain numbers and
    // pass their own settings.
    auto fee = [&](const char *name, int decimals = 2, bool currency = true) {
        auto *k = box(fraDetails, name, decimals, currency);
        k->setAlignment(Qt::AlignRight);
        return k;
    };
    txtBrokerageInc = fee("txtBrokerageInc");
    txtBrokerageEx = fee("txtBrokerageEx");
    txtBrokerageGST = fee("txtBrokerageGST");
    txtOCHInc = fee("txtOCHInc");
    txtOCHEx = fee("txtOCHEx");
    txtOCHGST = fee("txtOCHGST");
    txtStampDuty = fee("txtStampDuty", 3, false);
    txtTarget = fee("txtTarget");
    txtStopLoss = fee("txtStopLoss");
    txtLeverage = fee("txtLeverage", 2, false);
    txtMargin = fee("txtMargin");
    lblIncTax = label(fraDetails, "lblIncTax", QStringLiteral("Inc GST"));
    lblExTax = label(fraDetails, "lblExTax", QStringLiteral("Ex GST"));
    lblTaxName = label(fraDetails, "lblTaxName", QStringLiteral("GST"));
    for (QLabel *l : {lblIncTax, lblExTax, lblTaxName})
        l->setAlignment(Qt::AlignCenter);
    lblClearingHouseFees = label(fraDetails, "lblClearingHouseFees", QStringLiteral("OCH Fees"));
    lblTotalTax = label(fraDetails, "lblTotalTax", QStringLiteral("Total GST"));
    lblTotalIncTax = label(fraDetails, "lblTotalIncTax", QStringLiteral("Total Fees Inc GST"));
    // The captions with a currency or tax name are provisional; Form_Load sets them again from the
    // settings.
    lblTarget = label(fraDetails, "lblTarget", InCurrency(QStringLiteral("Target $")));
    lblStopLoss = label(fraDetails, "lblStopLoss", InCurrency(QStringLiteral("Stop Loss $")));
    lblmargin = label(fraDetails, "lblmargin", InCurrency(QStringLiteral("Required Margin $")));
    auto result = [&](const char *name) {
        // Sized by the window, not by the figure: an enormous total cannot push the columns about.
        auto *l = named(new FigureLabel(fraDetails), name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblGstTotal = result("lblGstTotal");
    lblTotalFeesIncGST = result("lblTotalFeesIncGST");
    lblPremium = result("lblPremium");
    lblTotal = result("lblTotal");

    auto *right = new QGridLayout(fraDetails);
    for (int c = 1; c <= 3; ++c)
        right->setColumnStretch(c, 1);
    row = 0;
    right->addWidget(lblIncTax, row, 1);
    right->addWidget(lblExTax, row, 2);
    right->addWidget(lblTaxName, row, 3);
    ++row;
    right->addWidget(label(fraDetails, nullptr, QStringLiteral("Brokerage")), row, 0);
    right->addWidget(txtBrokerageInc, row, 1);
    right->addWidget(txtBrokerageEx, row, 2);
    right->addWidget(txtBrokerageGST, row, 3);
    ++row;
    right->addWidget(lblClearingHouseFees, row, 0);
    right->addWidget(txtOCHInc, row, 1);
    right->addWidget(txtOCHEx, row, 2);
    right->addWidget(txtOCHGST, row, 3);
    ++row;
    // Caption and value each span two of the four columns, so these rows line up with the fee
    // columns above them.
    auto addResult = [&](QLabel *caption, QWidget *value) {
        right->addWidget(caption, row, 0, 1, 2);
        right->addWidget(value, row, 2, 1, 2);
        ++row;
    };
    addResult(lblTotalTax, lblGstTotal);
    addResult(lblTotalIncTax, lblTotalFeesIncGST);
    addResult(label(fraDetails, nullptr, QStringLiteral("Position Credit/Debit")), lblPremium);
    addResult(label(fraDetails, nullptr, QStringLiteral("Total Credit/Debit")), lblTotal);
    addResult(label(fraDetails, nullptr, QStringLiteral("Stamp Duty")), txtStampDuty);
    auto *heading = label(fraDetails, nullptr, QStringLiteral("Position Details"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    right->addWidget(heading, row++, 0, 1, 4);
    addResult(lblTarget, txtTarget);
    addResult(lblStopLoss, txtStopLoss);
    addResult(label(fraDetails, nullptr, QStringLiteral("Leverage")), txtLeverage);
    addResult(lblmargin, txtMargin);
    right->setRowStretch(row, 1);

    btnSave = named(new QPushButton(QStringLiteral("&Save"), this), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("&Close"), this), "btnCancel");

    // For a new trade the id labels stay empty and read as 0. EditTradeOpen fills those that
    // belong to a stored lot, and Entry() hands them on as text.
    lblTrade_ID = HiddenLabel(this, "lblTrade_ID");
    lblAccount_ID = HiddenLabel(this, "lblAccount_ID");
    lblSystem_ID = HiddenLabel(this, "lblSystem_ID");
    lblFinance_ID = HiddenLabel(this, "lblFinance_ID");
    lblInsurance = HiddenLabel(this, "lblInsurance");
    lblWrite_ID = HiddenLabel(this, "lblWrite_ID");
    lblNotes_ID = HiddenLabel(this, "lblNotes_ID");
    lblPercent = HiddenLabel(this, "lblPercent");
    lblMinBrokerage = HiddenLabel(this, "lblMinBrokerage");
    lblClearing_House_Fees = HiddenLabel(this, "lblClearing_House_Fees");
    lblTax = HiddenLabel(this, "lblTax");
    lblPremiumNormal = HiddenLabel(this, "lblPremiumNormal");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(fraDetails, 1);
    rightColumn->addLayout(buttons);
    auto *frames = new QHBoxLayout;
    frames->addWidget(fraTrade, 1);
    frames->addLayout(rightColumn, 1);
    frames->setContentsMargins(6, 4, 6, 6);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(frames, 1);

    // Each call puts its second widget straight after its first, so the chain has to be written
    // from the first box to the last.
    setTabOrder(cmbInstrument, cmbLongShort);
    setTabOrder(cmbLongShort, txtSecurityCode);
    setTabOrder(txtSecurityCode, txtPrice);
    setTabOrder(txtPrice, txtQty);

    // Recalculation triggers: every entry the fee engine reads starts one of its recalculations.
    connect(cmbInstrument, &QComboBox::activated, this, [this] { cmbInstrument_Click(); });
    connect(cmbBroker, &QComboBox::activated, this, [this] { cmbBroker_Click(); });
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so resetting Call
    // / Put in code starts no recalculation through this connection.
    connect(cmbCallPut, &QComboBox::activated, this, [this] { calcTotalsOpen(); });
    connect(cmbLongShort, &QComboBox::activated, this, [this] { calcTotalsOpen(); });
    connect(txtQty, &Keybox::Change, this, [this] { calcTotalsOpen(); });
    connect(txtPrice, &Keybox::Change, this, [this] {
        calcTotalsOpen();
        // Entry() and txtPrice_LostFocus read this mark to tell a price that was written from a
        // box nobody touched. EditTradeOpen takes it back after filling the box.
        txtPrice->SetDataChanged(true);
    });
    connect(txtNumberofShares, &Keybox::Change, this, [this] { txtNumberofShares_Change(); });
    connect(txtBrokerageGST, &Keybox::LostFocus, this, [this] { calcShortBrokerageOpen(); });
    // The inclusive fees wait for the focus to leave, so that a finished amount is split and not
    // every digit on the way to it.
    connect(txtBrokerageInc, &Keybox::LostFocus, this, [this] { txtBrokerageInc_LostFocus(); });
    connect(txtOCHInc, &Keybox::LostFocus, this, [this] { txtOCHInc_LostFocus(); });
    // Typing in these three keeps the fees now in the boxes; only the totals built on them are
    // worked out again.
    for (Keybox *k : {txtLeverage, txtOCHGST, txtStampDuty})
        connect(k, &Keybox::KeyUp, this, [this] { calcShortBrokerageOpen(); });
    connect(txtSecurityCode, &Keybox::LostFocus, this, [this] { txtSecurityCode_LostFocus(); });
    connect(txtPrice, &Keybox::LostFocus, this, [this] { txtPrice_LostFocus(); });
    connect(txtStrike, &Keybox::LostFocus, this, [this] { txtStrike_LostFocus(); });
    connect(txtPrice, &Keybox::ButtonClick, this, [this] { txtPrice_ButtonClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(4);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });
    // The two lists get their Enter key handling from eventFilter, as no signal of QComboBox
    // reports that key.
    cmbCallPut->installEventFilter(this);
    cmbBroker->installEventFilter(this);

    resize(10530 / Tw, 6225 / Tw);
    modWindows::Dock(this);
    // Comes after the connections, so handlers can already run while the defaults are filled in.
    Form_Load();
}

// Covers a window deleted without being closed. After a normal close the call returns at once,
// because Form_Unload runs only one time.
frmTrade::~frmTrade()
{
    Form_Unload();
}

// Fills captions, lists and default dates. An error is logged and not passed on, so the window
// still opens with whatever was filled before it.
void frmTrade::Form_Load()
{
    try {
        modWindows::WaitCursor hourglass;
        StartupWindowpos(this, false, true, true, true, true, 10650, 6645);

        lblExTax->setText(QStringLiteral("Ex ") + TaxName);
        lblIncTax->setText(QStringLiteral("Inc ") + TaxName);
        lblTaxName->setText(TaxName);
        lblTotalTax->setText(QStringLiteral("Total ") + TaxName);
        lblTotalIncTax->setText(QStringLiteral("Total Fees Inc ") + TaxName);
        lblClearingHouseFees->setText(ClearingHouseName + QStringLiteral(" Fees"));
        lblmargin->setText(QStringLiteral("Required Margin ") + CurrencySymbol);
        lblStopLoss->setText(QStringLiteral("Stop Loss ") + CurrencySymbol);
        lblTarget->setText(QStringLiteral("Target ") + CurrencySymbol);

        // The id column becomes the item's data and the name its text; ChosenId and
        // SelectComboByData work with the id, while the instrument rules go by the text.
        FillList(cmbInstrument,
                 QStringLiteral("SELECT Instrument_ID, Instrument, Multipler, Active FROM tblInstruments "
                                "WHERE Active = True ORDER BY Instrument"),
                 QStringLiteral("Instrument_ID"), QStringLiteral("Instrument"));
        SelectComboByData(DefaultInstrumentId, cmbInstrument);

        FillList(cmbBroker,
                 QStringLiteral("SELECT CompanyName, Percent_Fee, Contact, Fee, Broker_ID, Active FROM "
                                "tblBroker WHERE Active = True"),
                 QStringLiteral("Broker_ID"), QStringLiteral("CompanyName"));
        SelectComboByData(DefaultBrokerId, cmbBroker);

        cmbCallPut->addItems({QStringLiteral("Call"), QStringLiteral("Put")});
        // Adding items to an empty QComboBox selects the first one. Going back to -1 makes the
        // trader choose, instead of every trade starting as a Call; Long / Short below is treated
        // the same way.
        cmbCallPut->setCurrentIndex(-1);
        cmbLongShort->addItems({QStringLiteral("Long"), QStringLiteral("Short")});
        cmbLongShort->setCurrentIndex(-1);

        for (auto *picker : {dtBuyDate, dtExpire}) {
            picker->SetFormat(zv::controls::DatePicker::dtpCustom);
            picker->SetCustomFormat(DateFormat);
        }
        // Read once so both dates start from the same day, even if midnight passes during loading.
        // Opened on 1 March, the window proposes 1 March and, 30 days later, 31 March.
        const zv::Date today = zv::Clock::Today();
        dtBuyDate->SetValue(today);
        dtExpire->SetValue(today.AddDays(30));
        // Lets waiting events run while the constructor is still active, so connected handlers
        // must cope with a window that its caller has not yet received.
        QCoreApplication::processEvents();
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

void frmTrade::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, so a failure is logged once and not tried again by the destructor.
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, 10650, 6645);
    } catch (const zv::Error &e) {
        Report("Form_Unload", e);
    }
}

void frmTrade::closeEvent(QCloseEvent *event)
{
    // Runs before the base class handles the close, while the window still has the position and
    // size to be kept.
    Form_Unload();
    QWidget::closeEvent(event);
    // The close box unloads as Close does, so the next opening starts from the defaults.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

// Makes Enter move on from the two lists. Returning true swallows the key; everything else goes to
// the base class, including the FocusOut handled below, which the list still needs for itself.
bool frmTrade::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                                             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    if (watched == cmbCallPut) {
        if (enter) {
            txtPrice->setFocus();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            QString own;
            Findlistindex(cmbCallPut, own);
        }
    } else if (watched == cmbBroker && enter) {
        txtBrokerageEx->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The procedure name is a log entry and need not be the calling method's name: EditTradeOpen logs
// as "ShowTrade" and CodeSaved as "txtSecurityCode_LostFocus".
void frmTrade::Report(const char *procedure, const zv::Error &e) const
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(procedure), e);
}

// A new engine is made for each use, so a change of Decimals takes effect at once. Its error
// callback holds this window's pointer, so an engine must not outlive the window. The callback
// sets figuresFailed_ from a const method, which is why Save can refuse figures after any engine
// error, even one from formatting a price.
trade_entry::OpenFeeEngine frmTrade::Engine() const
{
    return trade_entry::OpenFeeEngine(Decimals, [this](const QString &procedure, const zv::Error &e) {
        figuresFailed_ = true;
        LogToAppLog(capplog::Form, kModule, procedure, e);
    });
}

// Applies the first table row whose name matches, then offers the multiplier for the symbol
// already entered, then recalculates.
void frmTrade::cmbInstrument_Click()
{
    const QString name = cmbInstrument->currentText().toUpper();
    for (const InstrumentRule &r : kRules) {
        if (name != QLatin1String(r.name))
            continue;
        // A call or put chosen for the previous instrument must not carry over, not even to
        // another instrument that uses the list.
        cmbCallPut->setCurrentIndex(-1);
        Enable(cmbCallPut, r.callPut);
        Enable(lblCallPut, r.callPut);
        Apply(txtOptionCode, lblOptionCode, r.optionCode);
        Apply(txtNumberofShares, lblMultiplier, r.multiplier);
        // The conversion ratio is only shown or hidden, never switched on or off.
        Apply(txtConvRatio, lblCobversionratio, {Use::Keep, r.convRatio.clear, r.convRatio.shown});
        Apply(txtStrike, lblStrike, r.strike);
        Enable(dtExpire, r.expiry);
        Enable(lblExpiryDate, r.expiry);
        // The three boxes share one caption, so they are passed without a label and the caption is
        // switched once after the loop.
        for (Keybox *k : {txtOCHInc, txtOCHEx, txtOCHGST})
            Apply(k, nullptr, r.clearing);
        Enable(lblClearingHouseFees, r.clearing.use);
        // A known code's multiplier follows the instrument chosen after it, as it would chosen before.
        if (!blnLoading && !txtSecurityCode->text().isEmpty()) {
            try {
                // The lookup follows the rules because PresetMultiplier writes only into a
                // multiplier box that is shown and enabled for the new instrument.
                if (const auto stored = trade_entry::FindSecurityCode(Globals::Portfolio(), txtSecurityCode->text()))
                    PresetMultiplier(*stored);
            } catch (const zv::Error &e) {
                Report("cmbInstrument_Click", e);
            }
        }
        break;
    }
    // Has to come after the rules: the engine is told whether the clearing fee applies from the
    // enabled state they have just set. It also runs when no row matched.
    calcTotalsOpen();
}

void frmTrade::cmbBroker_Click()
{
    try {
        // With no broker chosen the previous schedule stays in force.
        if (cmbBroker->currentIndex() < 0)
            return;
        // Read even while a stored trade is loading, because later recalculations need this
        // broker's rates. Only the recalculation is held back then, since it would write fees from
        // today's schedule over the stored ones.
        trade_entry::ShowBrokerSchedule(ChosenId(cmbBroker), schedule_,
                                        {lblPercent, lblMinBrokerage, lblClearing_House_Fees, lblTax});
        if (!blnLoading)
            calcTotalsOpen();
    } catch (const zv::Error &e) {
        Report("cmbBroker_Click", e);
    }
}

// Looks the symbol up when the focus leaves it. A known code brings its multiplier and company
// name; an unknown one opens the code editor, whose save comes back through CodeSaved.
void frmTrade::txtSecurityCode_LostFocus()
{
    const QString code = txtSecurityCode->text();
    if (code.isEmpty())
        return;
    try {
        const std::optional<trade_entry::SecurityCode> stored =
            trade_entry::FindSecurityCode(Globals::Portfolio(), code);
        const bool found = stored.has_value();
        if (!found) {
            // Until the user saves the code there, the save adds it with the portfolio's defaults; a
            // save there brings its contract size and name into this trade at once.
            ShowCodeEditorFor(code, this, [this](const QString &saved) { CodeSaved(saved); });
        }
        if (found)
            TakeStoredCode(*stored);
        // The derivative code starts from the symbol where its box is in use, as for an OPTION.
        // isVisibleTo asks whether the box would show inside this window, so it also works while
        // the window itself is not on screen.
        if (txtOptionCode->isVisibleTo(this) && txtOptionCode->isEnabled())
            txtOptionCode->setText(code.toUpper());
        // Takes away the company name of the symbol entered before, which would otherwise stand
        // over an unknown code.
        if (!found)
            TopBar->setCaption(QStringLiteral("Enter Trade"));
    } catch (const zv::Error &e) {
        Report("txtSecurityCode_LostFocus", e);
    }
}

// Shared by a symbol found on leaving its box and one just saved in the code editor, so both have
// the same effect on the trade.
void frmTrade::TakeStoredCode(const trade_entry::SecurityCode &stored)
{
    PresetMultiplier(stored);
    if (!stored.company.isEmpty())
        TopBar->setCaption(QStringLiteral("Enter Trade: ") + stored.company);
}

void frmTrade::PresetMultiplier(const trade_entry::SecurityCode &stored)
{
    // A multiplier is offered only where the trader could type one. A SHARE has the box disabled
    // and a WARRANT has it hidden, so neither gets a value it does not use.
    if (!txtNumberofShares->isVisibleTo(this) || !txtNumberofShares->isEnabled())
        return;
    // An option's or a future's multiplier is the code's; a CFD's follows the code's last CFD, its options'
    // contract size being no measure of it.
    if (trade_entry::MultiplierIsTheCodes(cmbInstrument->currentText()))
        txtNumberofShares->setText(stored.contractSize);
    else
        txtNumberofShares->setText(trade_entry::OwnLotMultiplier(Globals::Portfolio(), txtSecurityCode->text(),
                                                                 ChosenId(cmbInstrument), stored.contractSize));
}

// Called by the code editor after a save. The code is read again from the portfolio, so the trade
// takes what was stored; upper and lower case count as the same symbol.
void frmTrade::CodeSaved(const QString &code)
{
    // The symbol may have been changed while the editor was open: only its own code is taken.
    if (code.compare(txtSecurityCode->text(), Qt::CaseInsensitive) != 0)
        return;
    try {
        if (const auto stored = trade_entry::FindSecurityCode(Globals::Portfolio(), code))
            TakeStoredCode(*stored);
    } catch (const zv::Error &e) {
        Report("txtSecurityCode_LostFocus", e);
    }
}

void frmTrade::txtPrice_LostFocus()
{
    // A box left empty before anything was written in it stays empty: passing through it (or the
    // code editor taking the focus on the way) is no price of 0.
    if (txtPrice->text().isEmpty() && !txtPrice->DataChanged())
        return;
    // Reached also by a box that was filled and then emptied, since its changed mark is set; only
    // a box that is both empty and untouched is left alone.
    txtPrice->setText(Engine().FormatPriceText(txtPrice->text()));
}

void frmTrade::txtStrike_LostFocus()
{
    txtStrike->setText(Engine().FormatPriceText(txtStrike->text(), false));
}

// Takes the texts as they stand, without reading them as numbers; RunEngine has already checked
// those the step depends on.
FeeBoxes frmTrade::ReadFeeBoxes() const
{
    FeeBoxes b;
    b.price = txtPrice->text();
    b.qty = txtQty->text();
    b.multiplier = txtNumberofShares->text();
    b.leverage = txtLeverage->text();
    b.stampDuty = txtStampDuty->text();
    b.longShort = cmbLongShort->currentIndex();
    // One box can speak for all three clearing fees, because the instrument rules always switch
    // them together.
    b.clearingEnabled = txtOCHEx->isEnabled();
    b.brokerageInc = txtBrokerageInc->text();
    b.brokerageEx = txtBrokerageEx->text();
    b.brokerageGST = txtBrokerageGST->text();
    b.ochInc = txtOCHInc->text();
    b.ochEx = txtOCHEx->text();
    b.ochGST = txtOCHGST->text();
    b.premium = lblPremium->text();
    b.premiumTag = PremiumTag(lblPremium);
    b.premiumNormal = lblPremiumNormal->text();
    b.totalFeesIncGST = lblTotalFeesIncGST->text();
    b.gstTotal = lblGstTotal->text();
    b.total = lblTotal->text();
    return b;
}

// Returns only what the engine works out: the six fee boxes, the totals and the premium's tag.
// Price, quantity, multiplier, leverage and stamp duty are inputs and are never written back, so
// the box being typed in is left alone.
void frmTrade::WriteFeeBoxes(const FeeBoxes &b)
{
    // QLineEdit::setText moves the cursor to the end and drops the undo history even for an equal
    // text, so an unchanged box is skipped.
    auto put = [](QLineEdit *box, const QString &text) {
        if (box->text() != text)
            box->setText(text);
    };
    put(txtBrokerageInc, b.brokerageInc);
    put(txtBrokerageEx, b.brokerageEx);
    put(txtBrokerageGST, b.brokerageGST);
    put(txtOCHInc, b.ochInc);
    put(txtOCHEx, b.ochEx);
    put(txtOCHGST, b.ochGST);
    lblPremium->setText(b.premium);
    SetPremiumTag(lblPremium, b.premiumTag);
    lblPremiumNormal->setText(b.premiumNormal);
    lblTotalFeesIncGST->setText(b.totalFeesIncGST);
    lblGstTotal->setText(b.gstTotal);
    lblTotal->setText(b.total);
}

// The engine works on a copy of the boxes; what it wrote goes back into the window.
void frmTrade::RunEngine(void (trade_entry::OpenFeeEngine::*step)(FeeBoxes &, const trade_entry::BrokerSchedule &)
                             const,
                         bool totals)
{
    // A box the figures cannot be worked out from is named on Save; meanwhile nothing is worked out. The
    // schedule's pass writes the fee boxes afresh; every other step reads them, and a typed fee with no
    // number is kept for Save to name, never split as 0.
    const bool fromSchedule = step == &trade_entry::OpenFeeEngine::CalcTotalsOpen;
    // The five inputs are checked for every step, the six fees only for steps that read them. A
    // bad text in the brokerage box therefore stops a split, but not the schedule's pass, which
    // replaces it.
    if (!HoldAmounts({txtPrice, txtQty, txtNumberofShares, txtLeverage, txtStampDuty}) ||
        (!fromSchedule &&
         !HoldAmounts({txtBrokerageInc, txtBrokerageEx, txtBrokerageGST, txtOCHInc, txtOCHEx, txtOCHGST}))) {
        // Makes Save refuse until a later pass that works out the totals gets through without an
        // error.
        figuresFailed_ = true;
        // The figures of the box's shorter text ("1e3" on the way to "1e308") would read as this one's.
        for (QLabel *figure : {lblPremium, lblPremiumNormal, lblTotal, lblTotalFeesIncGST, lblGstTotal})
            figure->clear();
        // The tag must go with the visible premium, as Entry() passes it on to the save.
        SetPremiumTag(lblPremium, QString());
        // The schedule's fees of that shorter text too; the pass writes them afresh from a text that reads.
        if (fromSchedule)
            for (QLineEdit *fee : {txtBrokerageInc, txtBrokerageEx, txtBrokerageGST, txtOCHInc, txtOCHEx, txtOCHGST})
                fee->clear();
        return;
    }
    FeeBoxes b = ReadFeeBoxes();
    // Cleared before the step and not after, because the engine's error callback may set it again
    // during the step. The two splitting steps pass false: they do not renew all totals, so they
    // must not lift an earlier failure.
    if (totals)
        figuresFailed_ = false;
    (Engine().*step)(b, schedule_);
    WriteFeeBoxes(b);
}

// Works the fees out from the broker's schedule, so it overwrites typed ones. That is why it does
// nothing while a stored trade is being shown.
void frmTrade::calcTotalsOpen()
{
    if (!blnLoading)
        RunEngine(&trade_entry::OpenFeeEngine::CalcTotalsOpen, true);
}

// Works from the fees as they stand in the boxes. It needs no loading test of its own, as it is
// started by key releases and by the focus leaving a box, not by filling the boxes.
void frmTrade::calcShortBrokerageOpen()
{
    RunEngine(&trade_entry::OpenFeeEngine::CalcShortBrokerageOpen, true);
}

// Splits a typed inclusive amount into its parts. It passes false, so a failure noted earlier
// stays noted.
void frmTrade::txtBrokerageInc_LostFocus()
{
    RunEngine(&trade_entry::OpenFeeEngine::SplitTypedBrokerage, false);
}

void frmTrade::txtOCHInc_LostFocus()
{
    RunEngine(&trade_entry::OpenFeeEngine::SplitTypedClearingFee, false);
}

void frmTrade::txtNumberofShares_Change()
{
    try {
        // This window's own figures come first, then those of the fills window if it is loaded,
        // since its totals depend on the same multiplier.
        calcTotalsOpen();
        if (IsFormLoaded(frmMultipleFace::Name))
            if (auto *fills = qobject_cast<frmMultiple *>(LoadedForm.data()))
                fills->CalcTotals();
    } catch (const zv::Error &e) {
        Report("txtNumberofShares_Change", e);
    }
}

void frmTrade::txtPrice_ButtonClick()
{
    try {
        auto *fills = qobject_cast<frmMultiple *>(Forms::LoadForm(frmMultipleFace::Name));
        if (!fills)
            return;
        // A new trade reads as 0 and skips the stored fills. The fills window only hides on its
        // Save, so rows entered for the new trade are still there when it is opened again.
        const std::int32_t tradeId = NumberIn(lblTrade_ID);
        if (tradeId > 0)
            fills->ShowStoredFills(trade_entry::StoredFills(Globals::Portfolio(), tradeId));
        // Must be set before ShowModal, which does not come back until the fills window is done.
        fills->Tag = QStringLiteral("Open");
        Forms::ShowModal(fills);
    } catch (const zv::Error &e) {
        Report("txtPrice_ButtonClick", e);
    }
}

// Gathers everything a save needs into one value. Both the save and the record of an untouched
// trade are built from it, so a box added to the window has to be read here to count in either.
trade_entry::OpenTradeEntry frmTrade::Entry() const
{
    trade_entry::OpenTradeEntry e;
    e.instrumentIndex = cmbInstrument->currentIndex();
    e.instrumentText = cmbInstrument->currentText();
    e.instrumentId = ChosenId(cmbInstrument);
    e.longShort = cmbLongShort->currentIndex();
    e.longShortText = cmbLongShort->currentText();
    e.securityCode = txtSecurityCode->text();
    e.price = txtPrice->text();
    e.priceChanged = txtPrice->DataChanged();
    e.qty = txtQty->text();
    // The enabled states travel with the texts because a switched-off box may still hold text from
    // an earlier instrument.
    e.callPutEnabled = cmbCallPut->isEnabled();
    e.callPut = cmbCallPut->currentIndex();
    e.multiplierEnabled = txtNumberofShares->isEnabled();
    e.multiplier = txtNumberofShares->text();
    e.strikeEnabled = txtStrike->isEnabled();
    e.strike = txtStrike->text();
    e.optionCodeEnabled = txtOptionCode->isEnabled();
    e.optionCode = txtOptionCode->text();
    e.convRatio = txtConvRatio->text();
    // An emptied open date counts as today.
    e.buyDate = dtBuyDate->IsEmpty() ? zv::Clock::Today() : dtBuyDate->DateValue();
    e.expiryEnabled = dtExpire->isEnabled();
    // Relies on buyDate being set just above: with the expiry emptied and 5 May as the open date,
    // the expiry becomes 5 May too.
    e.expireDate = dtExpire->IsEmpty() ? e.buyDate : dtExpire->DateValue();
    e.brokerIndex = cmbBroker->currentIndex();
    e.brokerId = ChosenId(cmbBroker);
    e.brokerageInc = txtBrokerageInc->text();
    e.brokerageEx = txtBrokerageEx->text();
    e.brokerageGST = txtBrokerageGST->text();
    e.ochInc = txtOCHInc->text();
    e.ochEx = txtOCHEx->text();
    e.ochGST = txtOCHGST->text();
    e.stampDuty = txtStampDuty->text();
    e.target = txtTarget->text();
    e.stopLoss = txtStopLoss->text();
    e.leverage = txtLeverage->text();
    e.margin = txtMargin->text();
    e.gstTotal = lblGstTotal->text();
    // The tag is taken, not the label's formatted text.
    e.premiumTag = PremiumTag(lblPremium);
    e.total = lblTotal->text();
    e.tradeId = lblTrade_ID->text();
    e.accountId = lblAccount_ID->text();
    e.systemId = lblSystem_ID->text();
    e.financeId = lblFinance_ID->text();
    e.insurance = lblInsurance->text();
    e.writeId = lblWrite_ID->text();
    e.notesId = lblNotes_ID->text();
    // What was remembered when the lot was opened; Save uses it to see whether the stored lot has
    // changed since.
    e.opened = opened_;
    return e;
}

// Asks in a fixed order: unreadable dates, a lot changed since it was opened, the entries
// themselves, failed figures, and last the confirmation. Each refusal returns with the window and
// its entries left as they are.
void frmTrade::btnSave_Click()
{
    try {
        if (DateBoxes::RefuseUnreadDates({dtBuyDate, dtExpire}))
            return;
        // Taken once, so the checks and the confirmation text describe the same values even if a
        // message box lets other events run in between.
        const trade_entry::OpenTradeEntry entry = Entry();
        // Told before any question; the save asks again inside its transaction.
        if (const QString refusal =
                lot_state::AsOpenedRefusal(Globals::Portfolio(), lot_state::Row::Trade,
                                           static_cast<std::int32_t>(zv::Val(entry.tradeId)), entry.opened);
            !refusal.isEmpty()) {
            ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        const trade_entry::SaveCheck check =
            trade_entry::CheckOpenTrade(entry, zv::Clock::Today(), Decimals, [](const QString &question) {
                // Lets the check put a question to the trader without knowing about windows. Any
                // answer but Yes counts as no and can end in Declined, which returns without a
                // further message.
                return ShowMessage(question, zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes;
            });
        if (check.outcome == trade_entry::SaveCheck::Declined)
            return;
        if (check.outcome == trade_entry::SaveCheck::Refused) {
            ShowMessage(check.message, zv::ui::buttons::OK, zv::ui::icon::Information);
            // check.focus holds an object name given in the constructor. A name that matches no
            // widget gives null, and then only the message is shown.
            if (auto *box = findChild<QWidget *>(check.focus))
                box->setFocus();
            return;
        }
        // Comes after the check of the entries, so a box that is wrong in itself is named first;
        // this general message is left for figures that failed although the entries passed.
        if (figuresFailed_) {
            ShowMessage(common::FiguresNotWorkedOut(), zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        MessageText = trade_entry::DescribeOpenTrade(entry, Decimals);
        QWidget *confirm = Forms::LoadForm(frmTradeComfirmFace::Name);
        // Raised so that a missing confirmation window goes through the same handler below as any
        // other error of the save.
        if (!confirm)
            zv::Raise(zv::err::InvalidCall, QStringLiteral("The trade confirmation window is not available."));
        frmTradeComfirmFace::SetTradeDetails(confirm, MessageText);
        // A successful save unloads this window while the confirmation runs: nothing of it is used after.
        Forms::ShowModal(confirm);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSave_Click"), e, e.Number() != 5);
    }
}

void frmTrade::btnCancel_Click()
{
    try {
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        Report("btnCancel_Click", e);
    }
}

// True only when this window shows that stored lot. The test for a positive id matters because an
// empty id label reads as 0 and would match a Buy_ID of 0. Remembers() rules out a lot whose id
// was shown but whose loading never finished.
bool frmTrade::EditsLot(int Buy_ID) const
{
    return Buy_ID > 0 && opened_.Remembers() && zv::Val(lblTrade_ID->text()) == Buy_ID;
}

// Shows a stored lot for editing. The fees and the position come from the stored columns and not
// from the schedule, so opening an old trade does not price it again at the broker's present
// rates.
void frmTrade::EditTradeOpen(int Buy_ID)
{
    // Asked again for the lot it shows: the trader's typing stays.
    if (EditsLot(Buy_ID))
        return;
    // Set before the first box is filled: otherwise each change of price or quantity would start
    // the schedule's pass over half-loaded boxes.
    blnLoading = true;
    // Declared outside the try block so that CloseRS also gets it after a failure part of the way
    // through.
    std::unique_ptr<zv::db::Recordset> rs;
    try {
        rs = trade_entry::OpenStoredTrade(Globals::Portfolio(), static_cast<std::int32_t>(Buy_ID));
        // Without a recordset nothing is filled and the window keeps its defaults.
        if (rs) {
            // A column some lots never had (a share's strike, a lot without finance) reads as 0.
            const zv::db::Recordset &r = *rs;
            lblTrade_ID->setText(zv::CStr(r.Value("Buy_ID")));
            txtStrike->setText(zv::CStr(FieldValue(r.Value("Strike"))));
            txtSecurityCode->setText(zv::CStr(r.Value("Code")));
            // A stored value that is no date leaves the picker on the day set by Form_Load.
            if (const zv::Variant bought = r.Value("BuyDate"); bought.IsDate())
                dtBuyDate->SetValue(zv::CDate(bought));
            SelectComboByData(zv::CLng(FieldValue(r.Value("Instrument_ID"))), cmbInstrument);
            const zv::Variant expire = r.Value("ExpireDate");
            if (!expire.IsNull())
                dtExpire->SetValue(zv::CDate(expire));
            txtLeverage->setText(NullfieldText(r.Value("LVG")));
            txtPrice->setText(zv::CStr(r.Value("Opening_Price")));
            txtQty->setText(zv::CStr(r.Value("Opening_Qty")));
            txtNumberofShares->setText(zv::CStr(FieldValue(r.Value("SharesinOption"))));
            txtMargin->setText(NullfieldText(r.Value("Margin")));
            txtStopLoss->setText(NullfieldText(r.Value("intStopLoss")));
            txtTarget->setText(NullfieldText(r.Value("Target")));
            txtOptionCode->setText(NullfieldText(r.Value("OptionCode")));
            lblWrite_ID->setText(NullfieldText(r.Value("Write_ID")));
            lblAccount_ID->setText(zv::CStr(FieldValue(r.Value("Account_ID"))));
            lblSystem_ID->setText(zv::CStr(FieldValue(r.Value("System_ID"))));
            lblInsurance->setText(zv::CBool(FieldValue(r.Value("Insurance"))) ? QStringLiteral("1")
                                                                              : QStringLiteral("0"));
            lblFinance_ID->setText(zv::CStr(FieldValue(r.Value("Finance_ID"))));
            txtConvRatio->setText(NullfieldText(r.Value("Conv_Ratio")));
            // When neither flag is set, as for a share, the list is left without a new choice.
            // Call is tested first and wins if both are set.
            if (zv::CBool(FieldValue(r.Value("Call"))))
                cmbCallPut->setCurrentIndex(0);
            else if (zv::CBool(FieldValue(r.Value("Put"))))
                cmbCallPut->setCurrentIndex(1);
            // Anything not marked Long is shown as Short, so a loaded lot always has a side.
            cmbLongShort->setCurrentIndex(zv::CBool(FieldValue(r.Value("Long"))) ? 0 : 1);
            const zv::Variant broker = r.Value("Broker_ID");
            if (!broker.IsNull())
                SelectComboByData(zv::CLng(broker), cmbBroker);
            txtBrokerageInc->setText(CurrencyOf(r.Value("BrokerageIn")));
            txtBrokerageEx->setText(CurrencyOf(r.Value("Brokerage_Ex_In")));
            txtBrokerageGST->setText(CurrencyOf(r.Value("Brokerage_GST_In")));
            txtOCHEx->setText(CurrencyOf(r.Value("OCH_Ex_In")));
            txtOCHInc->setText(CurrencyOf(r.Value("OCHFees")));
            txtOCHGST->setText(CurrencyOf(r.Value("OCH_GST_In")));
            // Added up from the boxes just filled, so the total agrees with the amounts on screen:
            // brokerage of 22.00 and a clearing fee of 1.10 show 23.10. The tax total below is
            // formed the same way from the two tax boxes.
            lblTotalFeesIncGST->setText(
                zv::FormatCurrency(zv::Variant(trade_entry::PercentValue(txtBrokerageInc->text(), 2) +
                                               trade_entry::PercentValue(txtOCHInc->text(), 2)),
                                   2));
            lblGstTotal->setText(zv::FormatCurrency(zv::Variant(trade_entry::PercentValue(txtBrokerageGST->text(), 2) +
                                                                trade_entry::PercentValue(txtOCHGST->text(), 2)),
                                                    2));
            txtStampDuty->setText(NullfieldText(r.Value("StampDutyIn")));
            // Kept unformatted, because the position is worked out from this text and it becomes
            // the premium's tag below.
            lblPremiumNormal->setText(zv::CStr(FieldValue(r.Value("TotalCost"))));

            const double lvg = zv::CDbl(FieldValue(r.Value("LVG")));
            const trade_entry::StoredPosition shown = trade_entry::StoredTradePosition(
                lblPremiumNormal->text(), zv::CBool(FieldValue(r.Value("Short"))), lvg,
                zv::CDbl(FieldValue(r.Value("BrokerageIn"))), zv::CDbl(FieldValue(r.Value("OCHFees"))),
                zv::CDbl(FieldValue(r.Value("StampDutyIn"))));
            lblPremium->setText(shown.premium);
            SetPremiumTag(lblPremium, lblPremiumNormal->text());
            lblTotal->setText(shown.total);
            // Read last, after the lot's columns are shown, since EditsLot treats a remembered lot
            // as fully loaded and would not load it again.
            opened_ = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::Trade, Buy_ID);
        }
    } catch (const zv::Error &e) {
        Report("ShowTrade", e);
    }
    CloseRS(rs);
    // Cleared on every path: a failed load must not leave the window without its recalculations.
    blnLoading = false;
    // Filling the price box may have marked it as changed. From here on the mark stands for a
    // price written after loading, which is what Entry() passes on.
    txtPrice->SetDataChanged(false);
    // What a save writes with nothing typed, so that it tells the trader's changes from another window's.
    if (opened_.Remembers())
        opened_.SetUntouched(trade_entry::UntouchedColumns(Entry(), Decimals));
}

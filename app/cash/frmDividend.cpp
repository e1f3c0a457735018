/*
 * Runs the window that enters or edits one dividend, paid out or reinvested. The constructor
 * builds the boxes and Form_Load fills the lists; the answer to the reinvestment question then
 * shows one of two detail panels. While figures are typed, CalcDividend keeps the results in step,
 * with workedFrom_ remembering the inputs they came from so that stored or hand-typed results are
 * not overwritten needlessly. ShowDividend loads a stored dividend into the same boxes. On Save
 * the checks run in a fixed order, Record gathers the boxes into one record, and
 * cash::SaveDividend stores it before the other windows are refreshed.
 */
#include "cash/frmDividend.h"

#include "cash/Dividend.h"
#include "cash/HelpTopic.h"
#include "cash/frmDividendFace.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

// The names the face promises its callers.
ZV_FACE_CHECK(frmDividend, frmDividendFace, ShowDividend);
ZV_FACE_CHECK(frmDividend, frmDividendFace, cmbCode);
ZV_FACE_CHECK(frmDividend, frmDividendFace, cmbAccount);

namespace {

const QString kModule = frmDividendFace::Name;
// In twips, 1440 to the inch, so at 96 dots per inch the window is 526 by 513 pixels. Form_Load
// and saveState must hand StartupWindowpos the same pair.
constexpr long kWidth = 7890;
constexpr long kHeight = 7695;

// The parent owns the box. `currency` is turned off for the share quantity, which is a count and
// not money.
Keybox *Box(QWidget *parent, const char *name, int decimals, bool currency = true)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetDecimals(decimals);
    box->SetCurrencyLook(currency);
    return box;
}

// `name` may be null for a label that no code needs to find again by its object name.
QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Selects the item whose data is `id` without raising its click.
void SelectQuietly(QComboBox *list, std::int32_t id)
{
    // findData gives -1 for an id the list does not hold, and that leaves the list with nothing
    // selected. A default account that is no longer active ends up this way, and Save then asks
    // for an account.
    list->setCurrentIndex(list->findData(QVariant(id)));
}

} // namespace

// Form_Load must come last: it fills lists, labels and pickers that have to exist by then, and it
// places the window after the default size has been set.
frmDividend::frmDividend(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Dividends"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Dividends"));
    TopBar->setEnablePrint(false);

    fraDRPOptions = new QGroupBox(QStringLiteral("Reinvested"), this);
    fraDRPOptions->setObjectName(QStringLiteral("fraDRPOptions"));
    auto *question = new QHBoxLayout(fraDRPOptions);
    question->addWidget(new QLabel(QStringLiteral("Was the Payment Reinvested?"), fraDRPOptions));
    for (int i = 0; i < 2; ++i) {
        // Index 0 is Yes and 1 is No; optDRP_Click, cmdSave_Click and Record all rely on that
        // order.
        optDRP[i] = new QRadioButton(i == 0 ? QStringLiteral("Yes") : QStringLiteral("No"), fraDRPOptions);
        optDRP[i]->setObjectName(QStringLiteral("optDRP_%1").arg(i));
        question->addWidget(optDRP[i]);
        // `clicked`, not `toggled`: optDRP_Click checks the button itself, and setChecked raises
        // only `toggled`, so the handler does not call itself.
        connect(optDRP[i], &QRadioButton::clicked, this, [this, i] { optDRP_Click(i); });
    }
    question->addStretch(1);

    fraMain = new QGroupBox(QStringLiteral("Security Details"), this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    auto *main = new QGridLayout(fraMain);
    auto list = [this](const char *name) {
        auto *l = new QComboBox(fraMain);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    dtDividendDate = new zv::controls::DatePicker(fraMain);
    dtDividendDate->setObjectName(QStringLiteral("dtDividendDate"));
    DateBoxes::RefuseNonDates(dtDividendDate, QStringLiteral("Dividend Pay Date"));
    lblDate = Label(fraMain, "lblDate", QStringLiteral("Dividend Pay Date"));
    cmbCode = list("cmbCode");
    cmbSystem = list("cmbSystem");
    cmbAccount = list("cmbAccount");
    cmbType = list("cmbType");
    cmbStatus = list("cmbStatus");
    lblType = Label(fraMain, "lblType", QStringLiteral("Dividend Type"));
    lblStatus = Label(fraMain, "lblStatus", QStringLiteral("Dividend Status"));
    main->addWidget(lblDate, 0, 0);
    main->addWidget(dtDividendDate, 0, 1);
    main->addWidget(Label(fraMain, nullptr, QStringLiteral("Code")), 0, 2);
    main->addWidget(cmbCode, 0, 3);
    main->addWidget(Label(fraMain, nullptr, QStringLiteral("Account")), 1, 0);
    main->addWidget(cmbAccount, 1, 1);
    main->addWidget(Label(fraMain, nullptr, QStringLiteral("System")), 1, 2);
    main->addWidget(cmbSystem, 1, 3);
    main->addWidget(lblType, 2, 0);
    main->addWidget(cmbType, 2, 1);
    main->addWidget(lblStatus, 2, 2);
    main->addWidget(cmbStatus, 2, 3);

    fraDivdend = new QGroupBox(QStringLiteral("Divdend Details"), fraMain);
    fraDivdend->setObjectName(QStringLiteral("fraDivdend"));
    auto *details = new QGridLayout(fraDivdend);
    txtQty = Box(fraDivdend, "txtQty", 3, false);
    txtDistributionRate = Box(fraDivdend, "txtDistributionRate", 4);
    txtWithHolding = Box(fraDivdend, "txtWithHolding", 4);
    txtFranked = Box(fraDivdend, "txtFranked", 4);
    txtCompanyTaxRate = Box(fraDivdend, "txtCompanyTaxRate", 4);
    txtForeginIncome = Box(fraDivdend, "txtForeginIncome", 3);
    txtForeginCredit = Box(fraDivdend, "txtForeginCredit", 3);
    txtUnfranked = Box(fraDivdend, "txtUnfranked", 4);
    txtFrankedTotal = Box(fraDivdend, "txtFrankedTotal", 4);
    txtInputation = Box(fraDivdend, "txtInputation", 4);
    txtNetTotal = Box(fraDivdend, "txtNetTotal", 4);
    // These five captions stay empty until Form_Load adds the currency symbol to them.
    lblWithholding = Label(fraDivdend, "lblWithholding", QString());
    lblUnfranked = Label(fraDivdend, "lblUnfranked", QString());
    lblFranked = Label(fraDivdend, "lblFranked", QString());
    lblImputation = Label(fraDivdend, "lblImputation", QString());
    lblNetDividend = Label(fraDivdend, "lblNetDividend", QString());
    const struct {
        QLabel *label;
        Keybox *box;
    } inputs[] = {{Label(fraDivdend, nullptr, QStringLiteral("Qty Shares Owned")), txtQty},
                  {Label(fraDivdend, nullptr, QStringLiteral("Rate Per Share")), txtDistributionRate},
                  {lblWithholding, txtWithHolding},
                  {Label(fraDivdend, nullptr, QStringLiteral("% Dividend Franking")), txtFranked},
                  {Label(fraDivdend, nullptr, QStringLiteral("% Company Tax Rate")), txtCompanyTaxRate},
                  {Label(fraDivdend, nullptr, QStringLiteral("Foreign Income")), txtForeginIncome},
                  {Label(fraDivdend, nullptr, QStringLiteral("Foreign Credits")), txtForeginCredit}};
    int row = 0;
    // The label takes `row` and the box takes the same `row` before it is raised, so each pair
    // shares one line.
    for (const auto &input : inputs) {
        details->addWidget(input.label, row, 0);
        details->addWidget(input.box, row++, 1);
    }
    details->addWidget(Label(fraDivdend, nullptr, QStringLiteral("Results")), 0, 2, 1, 2);
    const struct {
        QLabel *label;
        Keybox *box;
    } results[] = {{lblUnfranked, txtUnfranked},
                   {lblFranked, txtFrankedTotal},
                   {lblImputation, txtInputation},
                   {lblNetDividend, txtNetTotal}};
    // Starts at 1 because the "Results" heading takes row 0 of these two columns.
    row = 1;
    for (const auto &result : results) {
        details->addWidget(result.label, row, 2);
        details->addWidget(result.box, row++, 3);
    }
    // The five inputs CalcDividend reads. The foreign income and credit boxes are left out because
    // no result is worked out from them. Code that sets one of the five itself should call
    // CalcDividend afterwards, as FillHeldQuantity does.
    for (Keybox *input : {txtQty, txtDistributionRate, txtWithHolding, txtFranked, txtCompanyTaxRate})
        connect(input, &Keybox::KeyUp, this, [this] { CalcDividend(); });
    // The amounts are stored as currency, the net total also on the cash ledger.
    const std::pair<Keybox *, const char *> amounts[] = {
        {txtForeginIncome, "Foreign Income"}, {txtForeginCredit, "Foreign Credits"}, {txtUnfranked, "Unfranked Amount"},
        {txtFrankedTotal, "Franked Amount"},  {txtInputation, "Imputation Credit"},  {txtNetTotal, "Net Dividend"}};
    for (const auto &[box, caption] : amounts)
        box->SetStoredAs(zv::VarType::Currency, QString::fromLatin1(caption));
    // Refused below 0 on Save; a text with no number is told with the range from 0.
    txtDistributionRate->SetStoredAs(zv::VarType::Double, QStringLiteral("Rate Per Share"), common::Sign::NotNegative);
    txtWithHolding->SetStoredAs(zv::VarType::Currency, QStringLiteral("Withholding Tax"), common::Sign::NotNegative);
    // The only one of the five inputs without the NotNegative rule.
    txtQty->SetStoredAs(zv::VarType::Double, QStringLiteral("Qty Shares Owned"));
    txtFranked->SetStoredAs(zv::VarType::Double, QStringLiteral("% Dividend Franking"), common::Sign::NotNegative);
    txtCompanyTaxRate->SetStoredAs(zv::VarType::Double, QStringLiteral("% Company Tax Rate"),
                                   common::Sign::NotNegative);

    fraReinvest = new QGroupBox(QStringLiteral("Reinvestment Details"), fraMain);
    fraReinvest->setObjectName(QStringLiteral("fraReinvest"));
    auto *reinvest = new QGridLayout(fraReinvest);
    txtTotalDividend = Box(fraReinvest, "txtTotalDividend", 2);
    txtTotalDividend->SetStoredAs(zv::VarType::Currency, QStringLiteral("Total Dividend"));
    lblDRPDetails = Label(fraReinvest, "lblDRPDetails", QString());
    lblDRPDetails->setWordWrap(true);
    reinvest->addWidget(Label(fraReinvest, nullptr, QStringLiteral("Total Dividend")), 0, 0);
    reinvest->addWidget(txtTotalDividend, 0, 1);
    reinvest->addWidget(lblDRPDetails, 1, 0, 1, 2);
    reinvest->setRowStretch(2, 1);
    main->addWidget(fraDivdend, 3, 0, 1, 4);
    main->addWidget(fraReinvest, 4, 0, 1, 4);
    // Nothing but the reinvestment question shows at first. optDRP_Click reveals the main frame
    // and one of the two panels, so no details can be typed before the kind of payment is known.
    fraDivdend->hide();
    fraReinvest->hide();
    fraReinvest->setEnabled(false);
    fraMain->hide();

    // The hidden label is where the window keeps the dividend's id. Its starting text has no
    // leading number, so Val reads it as 0 until ShowDividend or a successful save writes a real
    // id.
    lblDividend_ID = Label(this, "lblDividend_ID", QStringLiteral("lblDividend_ID"));
    lblDividend_ID->hide();
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(fraDRPOptions);
    body->addWidget(fraMain, 1);
    body->addStretch(0);
    body->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(TopBar);
    outer->addLayout(body);

    // `activated` comes from the user's choice and not from setCurrentIndex, so preselecting the
    // default account does not look up a held quantity.
    connect(cmbCode, &QComboBox::activated, this, [this] { cmbCode_Click(); });
    connect(cmbAccount, &QComboBox::activated, this, [this] { cmbAccount_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(56); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    Form_Load();
}

// Covers a window destroyed without being closed; after a normal close saved_ is already set and
// this does nothing.
frmDividend::~frmDividend()
{
    saveState();
}

// An error in any step ends the loading there and is logged; the window still opens, with whatever
// was filled up to that point.
void frmDividend::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
        FillList(cmbAccount,
                 QStringLiteral("SELECT Account_ID, Accountname FROM tblAccount WHERE Active = True "
                                "ORDER BY Accountname"),
                 QStringLiteral("Account_ID"), QStringLiteral("Accountname"));
        // Has to follow FillList, since the id is looked up among the list's items.
        SelectQuietly(cmbAccount, DefaultAccountId);
        FillList(cmbCode, QStringLiteral("SELECT Code_ID, Code, Company FROM tblCodes ORDER BY Code, Company"),
                 QStringLiteral("Code_ID"), QStringLiteral("Code"));
        FillList(cmbSystem,
                 QStringLiteral("SELECT System_ID, SystemName FROM tblSystem WHERE Active = True ORDER BY SystemName"),
                 QStringLiteral("System_ID"), QStringLiteral("SystemName"));
        SelectQuietly(cmbSystem, DefaultSystemId);
        // In id order, and tested by id: an edited reference table cannot turn one kind into another.
        FillList(cmbStatus,
                 QStringLiteral("SELECT Dividend_Status_ID, Dividend_Status FROM tblType_Dividend_Status "
                                "ORDER BY Dividend_Status_ID"),
                 QStringLiteral("Dividend_Status_ID"), QStringLiteral("Dividend_Status"));
        FillList(
            cmbType,
            QStringLiteral("SELECT Dividend_Type_ID, Dividend_Type FROM tblType_Dividend ORDER BY Dividend_Type_ID"),
            QStringLiteral("Dividend_Type_ID"), QStringLiteral("Dividend_Type"));
        dtDividendDate->SetFormat(zv::controls::DatePicker::dtpCustom);
        dtDividendDate->SetCustomFormat(DateFormat);
        dtDividendDate->SetValue(zv::Clock::Today());
        const QString breaks = QStringLiteral("\n\n");
        lblDRPDetails->setText(
            QStringLiteral("If you're using a dividend reinvestment plan (DRP) entering the details is a two step "
                           "process.") +
            breaks +
            QStringLiteral("1) Enter the total amount of the dividend received above. Save the amount by pressing the "
                           "save button.") +
            breaks +
            QStringLiteral("2) Enter a new trade by going to Trading > Enter Trade with the details of the stock "
                           "received."));
        // The symbol is read once, when the window opens; a later change to CurrencySymbol does
        // not reach an open window.
        const QString s = CurrencySymbol;
        lblWithholding->setText(s + QStringLiteral(" Withholding Tax"));
        lblUnfranked->setText(QStringLiteral("Unfranked ") + s);
        lblFranked->setText(QStringLiteral("Franked ") + s);
        lblImputation->setText(QStringLiteral("Imputation ") + s);
        lblNetDividend->setText(QStringLiteral("Net Total Dividend ") + s);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

// The routine name is passed along so that a failed lookup is logged under the handler that
// started it.
void frmDividend::cmbCode_Click()
{
    FillHeldQuantity(QStringLiteral("cmbCode_Click"));
}

void frmDividend::cmbAccount_Click()
{
    FillHeldQuantity(QStringLiteral("cmbAccount_Click"));
}

// Puts the number of shares the chosen account holds of the chosen code into the quantity box,
// replacing what was typed there. It waits until both lists have a selection, so the order in
// which they are chosen does not matter.
void frmDividend::FillHeldQuantity(const QString &routine)
{
    // The dividend is paid into one account, on what that account holds.
    if (cmbCode->currentIndex() < 0 || cmbAccount->currentIndex() < 0)
        return;
    try {
        txtQty->setText(zv::CStr(zv::Variant(cash::HeldQuantity(ChosenId(cmbAccount), ChosenId(cmbCode)))));
        // The figures follow the quantity: worked out from the one before, they would be saved beside this one.
        CalcDividend();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, routine, e);
    }
}

cash::DividendInputs frmDividend::Inputs() const
{
    // The values are matched to the struct's fields by position, so this order has to follow the
    // declaration of DividendInputs. They are the raw texts: CalcDividend compares them as typed,
    // and "0.5" changed to "0.50" counts as an edit.
    return {txtQty->text(), txtDistributionRate->text(), txtWithHolding->text(), txtFranked->text(),
            txtCompanyTaxRate->text()};
}

// Rewrites only the results whose inputs differ from workedFrom_. With a new quantity or rate all
// four change. Franking edited from 100 to 50 changes franked, unfranked and imputation but leaves
// the net total. A new withholding tax changes the net total alone, and a new company tax rate the
// imputation alone. A result the trader typed over therefore survives edits that do not concern
// it.
void frmDividend::CalcDividend()
{
    Keybox *const results[] = {txtNetTotal, txtFrankedTotal, txtUnfranked, txtInputation};
    // A figure the boxes cannot hold is told on Save; meanwhile nothing is worked out from it.
    for (const Keybox *input : {txtQty, txtDistributionRate, txtWithHolding, txtFranked, txtCompanyTaxRate})
        if (!input->OutOfRange().isEmpty() || !cash::RateNotKept(txtDistributionRate->text()).isEmpty()) {
            // Old results must not stand beside an input they were not worked out from. Save later
            // finds the net total empty and cannot store a stale one.
            for (Keybox *result : results)
                result->clear();
            // Forgetting the inputs makes every filled box count as changed on the next good pass,
            // so the results cleared here are worked out again and not just the one tied to the
            // corrected box.
            workedFrom_ = {};
            return;
        }
    try {
        const cash::DividendInputs now = Inputs();
        const cash::DividendResults r = cash::CalcDividend(now);
        // Quantity and rate set the size of the whole dividend, so a change in either also counts
        // as a change for the franking split below.
        const bool shares = now.qty != workedFrom_.qty || now.rate != workedFrom_.rate;
        const bool franking = shares || now.franking != workedFrom_.franking;
        // Money to the cent at least, however few places Decimals shows prices with.
        auto put = [](Keybox *box, double figure) {
            // With Decimals at 0 the figure gets 2 places; with Decimals at 4 it gets 4.
            box->setText(zv::FormatCurrency(zv::Variant(figure), std::max<int>(Decimals, 2)));
        };
        if (shares || now.withholding != workedFrom_.withholding)
            put(txtNetTotal, r.net);
        if (franking) {
            put(txtFrankedTotal, r.franked);
            put(txtUnfranked, r.unfranked);
        }
        // From the franked amount the box holds, worked out just now or as stored.
        if (franking || now.companyTax != workedFrom_.companyTax) {
            // Read back from the box and not taken from r.franked, so that when only the company
            // tax rate changes, the credit follows a franked amount that was stored or typed by
            // hand. This has to come after the franked amount is written above.
            QString franked = txtFrankedTotal->text();
            put(txtInputation, cash::ImputationCredit(PercentValue(franked, 2), now.companyTax));
        }
        // Set only once all the results are in their boxes; if a step throws, the handler below
        // empties both the results and this memory together.
        workedFrom_ = now;
    } catch (const zv::Error &e) {
        for (Keybox *result : results)
            result->clear();
        workedFrom_ = {};
        LogToAppLog(capplog::Form, kModule, QStringLiteral("CalcDividend"), e);
    }
}

// Switches the window between a reinvested payment (0) and one paid out (1). It is run by the
// radio buttons and by ShowDividend, so it also checks the button itself. Any other index changes
// nothing.
void frmDividend::optDRP_Click(int Index)
{
    if (Index != 0 && Index != 1)
        return;
    optDRP[Index]->setChecked(true);
    const bool drp = Index == 0;
    fraMain->setEnabled(true);
    fraReinvest->setEnabled(true);
    // The two panels are shown by opposite conditions, so exactly one of them is visible after an
    // answer.
    fraReinvest->setVisible(drp);
    fraDivdend->setVisible(!drp);
    // A reinvested dividend has a fixed type and status, chosen below, so the trader cannot alter
    // them; the answer No unlocks both again.
    for (QWidget *w : {static_cast<QWidget *>(cmbType), static_cast<QWidget *>(cmbStatus),
                       static_cast<QWidget *>(lblType), static_cast<QWidget *>(lblStatus)})
        w->setEnabled(!drp);
    lblDate->setText(drp ? QStringLiteral("Reinvestment Date") : QStringLiteral("Dividend Date"));
    if (drp) {
        // Going back to No does not undo these two choices. The type then still reads as
        // reinvested, and cmdSave_Click asks for another one.
        SelectQuietly(cmbStatus, cash::StatusPaid);
        SelectQuietly(cmbType, cash::TypeDrp);
    }
    fraMain->show();
}

// Checks run from the general to the particular: answers and selections first, then empty boxes,
// ranges, the net total, and last the rules between figures. The first failure is told and ends
// the save with the window still open.
void frmDividend::cmdSave_Click()
{
    // Ignores a second Save raised while the first is still showing a message or writing.
    if (saving_)
        return;
    saving_ = true;
    // Its destructor clears saving_ on each way out, including the many early returns and an
    // exception; without it one refused save would block every later one.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } release{saving_};

    // Returns nothing, which lets a check tell its message and leave in one `return refuse(...)`.
    // A null `focus` leaves the keyboard focus where it is.
    auto refuse = [](const QString &text, QWidget *focus) {
        ShowMessage(text, zv::ui::buttons::OK, zv::ui::icon::Information);
        if (focus)
            focus->setFocus();
    };
    const bool drp = optDRP[0]->isChecked();
    if (!drp && !optDRP[1]->isChecked())
        return refuse(QStringLiteral("Was the payment was reinvested?"), nullptr);
    if (cmbCode->currentIndex() < 0)
        return refuse(QStringLiteral("Please select the security code for this dividend payment."), cmbCode);
    if (cmbAccount->currentIndex() < 0)
        return refuse(QStringLiteral("Please select the account to assign this dividend payment to."), cmbAccount);
    if (cmbSystem->currentIndex() < 0)
        return refuse(QStringLiteral("Please select the system to assign this dividend payment to."), cmbSystem);
    if (drp) {
        // A reinvested payment needs only its total; the per-share boxes are hidden in this mode
        // and are not checked.
        if (txtTotalDividend->text().isEmpty())
            return refuse(QStringLiteral("What was the total amount reinvested?"), nullptr);
    } else {
        // The reinvested type is refused here because it belongs to the answer Yes. It can still
        // be selected after a switch from Yes to No, or be picked from the list by hand.
        if (cmbType->currentIndex() < 0 || ChosenId(cmbType) == cash::TypeDrp) {
            refuse(QStringLiteral("Please select the dividend type.\n\nIf it was a DRP then use the options at the top "
                                  "of the window to enter a DRP payment."),
                   cmbType);
            cmbType->setCurrentIndex(-1);
            return;
        }
        if (cmbStatus->currentIndex() < 0)
            return refuse(QStringLiteral("Plese select if this dividend is paid or forecast."), cmbStatus);
        if (txtDistributionRate->text().isEmpty())
            return refuse(QStringLiteral("Please enter the dividend rate per share."), txtDistributionRate);
        if (txtFranked->text().isEmpty())
            return refuse(QStringLiteral("Please enter the percent this dividend is franked."), txtFranked);
    }

    // Only the boxes the payment's kind stores. Before the net total is asked for: a figure out of range
    // leaves it unworked.
    if (DateBoxes::RefuseUnreadDates({dtDividendDate}))
        return;
    if (drp ? RefuseOutOfRange({txtTotalDividend})
            : RefuseOutOfRange({txtQty, txtDistributionRate, txtWithHolding, txtFranked, txtCompanyTaxRate,
                                txtForeginIncome, txtForeginCredit, txtUnfranked, txtFrankedTotal, txtInputation,
                                txtNetTotal}))
        return;
    // Before the net total is asked for: a rate it cannot keep leaves it unworked.
    if (const QString places = cash::RateNotKept(txtDistributionRate->text()); !drp && !places.isEmpty())
        return refuse(places, txtDistributionRate);
    // The net total is normally worked out by CalcDividend, so it is empty when nothing could be
    // worked out or the trader cleared it.
    if (!drp && txtNetTotal->text().isEmpty())
        return refuse(QStringLiteral("Please enter a net total for this dividend."), txtNetTotal);
    // Taken once, so the figures that are checked are the same ones that are saved.
    const cash::DividendRecord r = Record();
    if (const cash::DividendRefusal refusal = cash::CheckDividendFigures(r); !refusal.message.isEmpty()) {
        // The last branch takes every box not named before it, so a further DividendBox value
        // needs its own branch or the focus goes to the company tax rate.
        Keybox *box = refusal.box == cash::DividendBox::Rate          ? txtDistributionRate
                      : refusal.box == cash::DividendBox::Withholding ? txtWithHolding
                      : refusal.box == cash::DividendBox::Franking    ? txtFranked
                                                                      : txtCompanyTaxRate;
        return refuse(refusal.message, box);
    }
    std::int32_t id = 0;
    {
        // The inner block ends the wait cursor as soon as the save returns, before the other
        // windows are refreshed.
        modWindows::WaitCursor hourglass;
        id = cash::SaveDividend(r);
    }
    if (id == 0)
        return; // told by the save; the window stays open
    lblDividend_ID->setText(QString::number(id));
    // Refreshed only when it is already open.
    if (IsFormLoaded(frmViewTradeFace::Name))
        RefreshTradeView(LoadedForm);
    // The net total also goes to the cash ledger, so the register may have a line to add or
    // change.
    frmBankingFace::Refresh();
    Forms::Unload(this);
}

// Copies every box whatever the mode, those of the hidden panel included; `reinvested` tells the
// receiver which set counts. Lists are given both as ids and as the texts shown.
cash::DividendRecord frmDividend::Record() const
{
    cash::DividendRecord r;
    r.dividendId = static_cast<std::int32_t>(zv::Val(lblDividend_ID->text()));
    r.reinvested = optDRP[0]->isChecked();
    r.accountId = ChosenId(cmbAccount);
    r.codeId = ChosenId(cmbCode);
    r.systemId = ChosenId(cmbSystem);
    r.statusId = ChosenId(cmbStatus);
    r.typeId = ChosenId(cmbType);
    r.datePaid = dtDividendDate->DateValue();
    r.typeText = cmbType->currentText();
    r.codeText = cmbCode->currentText();
    r.accountText = cmbAccount->currentText();
    r.systemText = cmbSystem->currentText();
    r.qty = txtQty->text();
    r.rate = txtDistributionRate->text();
    r.withholding = txtWithHolding->text();
    r.franking = txtFranked->text();
    r.companyTax = txtCompanyTaxRate->text();
    r.foreignIncome = txtForeginIncome->text();
    r.foreignCredit = txtForeginCredit->text();
    r.unfranked = txtUnfranked->text();
    r.frankedTotal = txtFrankedTotal->text();
    r.imputation = txtInputation->text();
    r.netTotal = txtNetTotal->text();
    r.totalDividend = txtTotalDividend->text();
    // For a loaded dividend this is the row's state as ShowDividend read it; for a new one it is
    // still the default value.
    r.opened = opened_;
    return r;
}

// Loads a stored dividend into the window. An id that is not found leaves the boxes as they are,
// while a different dividend replaces whatever was typed.
void frmDividend::ShowDividend(qint32 lngDividend_ID)
{
    // Asked again for the dividend it shows: the trader's typing stays.
    if (opened_.Remembers() && zv::Val(lblDividend_ID->text()) == lngDividend_ID)
        return;
    try {
        const std::optional<cash::DividendRecord> r = cash::ReadDividend(lngDividend_ID);
        if (!r)
            return;
        lblDividend_ID->setText(QString::number(r->dividendId));
        // Also makes the frames visible, which a window that has not had its question answered
        // still hides.
        optDRP_Click(r->reinvested ? 0 : 1);
        // After the mode: the stored status and type win over the ones the switch chose.
        SelectComboByData(r->accountId, cmbAccount);
        SelectComboByData(r->codeId, cmbCode);
        SelectComboByData(r->systemId, cmbSystem);
        SelectComboByData(r->statusId, cmbStatus);
        SelectComboByData(r->typeId, cmbType);
        dtDividendDate->SetValue(r->datePaid);
        // The stored results are put in as they are and CalcDividend is not called, so a net total
        // that was once adjusted by hand is shown unchanged.
        txtDistributionRate->setText(r->rate);
        txtFrankedTotal->setText(r->frankedTotal);
        txtUnfranked->setText(r->unfranked);
        txtWithHolding->setText(r->withholding);
        txtInputation->setText(r->imputation);
        txtFranked->setText(r->franking);
        txtNetTotal->setText(r->netTotal);
        txtForeginIncome->setText(r->foreignIncome);
        txtForeginCredit->setText(r->foreignCredit);
        txtTotalDividend->setText(r->totalDividend);
        txtCompanyTaxRate->setText(r->companyTax);
        // Set after the account and code lists, so a held quantity filled in by a list's handler
        // could not replace the stored one.
        txtQty->setText(r->qty);
        // Its figures stand as stored until an input they depend on is edited.
        workedFrom_ = Inputs();
        opened_ = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::Dividend, r->dividendId);
        // Built from the boxes and not from the record read, so it holds the values as this window
        // would write them with nothing edited. It therefore has to come after every box is
        // filled, and after opened_ is read, since that assignment would discard it.
        opened_.SetUntouched(cash::DividendColumns(Record()));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowDividend"), e);
    }
}

// Escape leaves the window the way Cancel does, without saving; other keys go on to the base
// class.
void frmDividend::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Forms::Unload(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reached from both closeEvent and the destructor, and only the first call stores anything. The
// second argument is true here to store the window's place, where Form_Load passes false to
// restore it.
void frmDividend::saveState()
{
    if (saved_)
        return;
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmDividend::closeEvent(QCloseEvent *event)
{
    // Done before the base class handles the event, while the window still has its place on the
    // screen.
    saveState();
    QWidget::closeEvent(event);
}

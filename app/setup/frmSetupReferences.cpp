// The preferences' reference pages: the accounts, brokers and finance providers with their editors,
// the instruments, and the global code updates.
#include "common/Globals.h"
#include "common/Look.h"
#include "common/faces/frmCodesFace.h"
#include "common/faces/frmSetupFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/References.h"
#include "setup/frmAddAccountFace.h"
#include "setup/frmAddBrokerFace.h"
#include "setup/frmAddFinanceFace.h"
#include "setup/frmSetup.h"
#include "ui/Ui.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmSetup, frmSetupFace, AddAccounts);
ZV_FACE_CHECK(frmSetup, frmSetupFace, AddBrokers);
ZV_FACE_CHECK(frmSetup, frmSetupFace, AddFinance);

using namespace zv::controls;

namespace {

// The parent frame owns the label, so the pointer kept by the window is never deleted here. Word
// wrap lets the long page texts follow the width of the page instead of forcing it wider.
QLabel *Info(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// A page of the info text, the grid and the Add button at the bottom right.
void ListPage(QWidget *frame, QLabel *info, Grid *grid, QPushButton *add)
{
    auto *box = new QVBoxLayout(frame);
    box->addWidget(info);
    box->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(add);
    box->addLayout(row);
}

// Asks through the shared MessageText, so whatever text it held before is replaced. Any answer
// other than Yes counts as no, and the callers then leave without storing anything.
bool AskYesNo(const QString &question)
{
    MessageText = question;
    return ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes;
}

} // namespace

// Creates the widgets of four pages and wires them, but reads no records; the Add... methods and
// FillInstruments do that later and use these pointers unchecked, so this has to run first. The
// frames 3, 6, 8 and 11 must already exist in fraSetup, because each becomes the parent of its
// page's widgets.
void frmSetup::buildReferencePages()
{
    const QString title = App::Title();
    // Accounts
    lblAccounts = Info(fraSetup[11], "lblAccounts");
    // This text is set once here, while the broker, finance and instrument texts are set again at
    // each fill of their page.
    lblAccounts->setText(title + QStringLiteral(" allows you to manage separate accounts within the one portfolio. "
                                                "This allows viewing and reporting of separate accounts as well as "
                                                "combined accounts."));
    grdAccounts = setup::ListGrid(fraSetup[11], "grdAccounts");
    cmdAdd = setup::Button(fraSetup[11], "cmdAdd", QStringLiteral("&Add"));
    ListPage(fraSetup[11], lblAccounts, grdAccounts, cmdAdd);
    // Brokers
    lblBrokerInfo = Info(fraSetup[6], "lblBrokerInfo");
    grdbroker = setup::ListGrid(fraSetup[6], "grdbroker");
    cmdAddBroker = setup::Button(fraSetup[6], "cmdAddBroker", QStringLiteral("Add"));
    ListPage(fraSetup[6], lblBrokerInfo, grdbroker, cmdAddBroker);
    // Finance Costs
    lblFinanceInfo = Info(fraSetup[3], "lblFinanceInfo");
    grdFinance = setup::ListGrid(fraSetup[3], "grdFinance");
    cmdFinance = setup::Button(fraSetup[3], "cmdFinance", QStringLiteral("Add"));
    ListPage(fraSetup[3], lblFinanceInfo, grdFinance, cmdFinance);
    // Trading Instruments
    {
        QWidget *f = fraSetup[8];
        lblInstrumentsInfo = Info(f, "lblInstrumentsInfo");
        lstInstruments = new QListWidget(f);
        lstInstruments->setObjectName(QStringLiteral("lstInstruments"));
        cmbDefaultInstrument = new QComboBox(f);
        cmbDefaultInstrument->setObjectName(QStringLiteral("cmbDefaultInstrument"));
        auto *box = new QVBoxLayout(f);
        box->addWidget(lblInstrumentsInfo);
        box->addWidget(lstInstruments, 1);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Default Instrument"), f));
        row->addWidget(cmbDefaultInstrument, 1);
        box->addLayout(row);
        // itemChanged fires for every change to an item, whether the user ticks a box or code sets
        // its data, flags or check state. The handler therefore depends on blnLoading to tell a
        // fill from a real tick.
        connect(lstInstruments, &QListWidget::itemChanged, this,
                [this](QListWidgetItem *item) { lstInstruments_Click(lstInstruments->row(item)); });
        // activated fires only when the user picks an entry, not on setCurrentIndex, which is why
        // FillInstruments calls the handler itself.
        connect(cmbDefaultInstrument, &QComboBox::activated, this, [this] { cmbDefaultInstrument_Click(); });
    }
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdAddBroker, &QPushButton::clicked, this, [this] { cmdAddBroker_Click(); });
    connect(cmdFinance, &QPushButton::clicked, this, [this] { cmdFinance_Click(); });
    // The double-click handlers are given no row; openEditor works it out from the mouse position.
    connect(grdAccounts, &Grid::DblClick, this, [this] { grdAccounts_DblClick(); });
    connect(grdbroker, &Grid::DblClick, this, [this] { grdbroker_DblClick(); });
    connect(grdFinance, &Grid::DblClick, this, [this] { grdFinance_DblClick(); });
}

// Lays the columns out before filling them. The first column has no heading and width 0: it
// carries the account's id, which openEditor reads back on a double-click, so it has to stay in
// column 0. An Error ends in Report and does not reach the caller.
void frmSetup::AddAccounts()
{
    try {
        setup::LayoutGrid(grdAccounts, {{"", 0, false},
                                        {"Account", 3000, false},
                                        {"Type", 2000, false},
                                        {"Status", 1500, true},
                                        {"Edit", 800, true}});
        setup::FillGrid(grdAccounts, setup::AccountRows(Globals::Portfolio()));
    } catch (const zv::Error &e) {
        Report("AddAccounts", e);
    }
}

void frmSetup::AddBrokers()
{
    try {
        const QString title = App::Title();
        lblBrokerInfo->setText(QStringLiteral("By setting up broker accounts ") + title +
                               QStringLiteral(" will automatically calculate the brokerage for each trade. You can "
                                              "setup unlimited brokers, which allows you to enter different brokerage "
                                              "rates.\r\n\r\nIf you can't configure one broker to calculate the "
                                              "correct brokeage rates simply enter another broker to handle the "
                                              "different rates."));
        // Column 0 is again the zero-width id column that openEditor depends on; a new visible
        // column has to go after it.
        setup::LayoutGrid(grdbroker, {{"", 0, false}, {"Broker Name", 6200, false}, {"Edit", 1000, true}});
        setup::FillGrid(grdbroker, setup::BrokerRows(Globals::Portfolio()));
    } catch (const zv::Error &e) {
        Report("AddBrokers", e);
    }
}

void frmSetup::AddFinance()
{
    try {
        const QString title = App::Title();
        lblFinanceInfo->setText(QStringLiteral("If you use leverage on your trades you will incur an interest charge "
                                               "on each trade. ") +
                                title +
                                QStringLiteral(" can track these interest calculations for you, giving you an "
                                               "accurate profit/loss figure for your trades.\r\n\r\nYou can configure "
                                               "unlimited finance providers to allow for the different types of "
                                               "financing."));
        setup::LayoutGrid(grdFinance, {{"", 0, false},
                                       {"Fiancer Name", 2000, false},
                                       {"Long %", 800, true},
                                       {"Credit/Debit", 1150, true},
                                       {"Short %", 800, true},
                                       {"Credit/Debit", 1150, true},
                                       {"Status", 900, true},
                                       {"Edit", 0, true}});
        // The rows must supply their values in the column order laid out just above, with the id
        // first, since the headings and the values are matched by position alone.
        setup::FillGrid(grdFinance, setup::FinanceRows(Globals::Portfolio()));
    } catch (const zv::Error &e) {
        Report("AddFinance", e);
    }
}

// Fills the check list and the default drop-down from one read, so both show the same instruments
// in the same order. It has no catch of its own: an Error from the read goes on to the caller,
// whereas the handlers it shares the page with report theirs.
void frmSetup::FillInstruments()
{
    lblInstrumentsInfo->setText(QStringLiteral("These are the instruments you can trade with ") + App::Title() +
                                QStringLiteral(". To mark an instrument as active select the checkbox next to the "
                                               "associated entry.\r\n\r\nWhen an instrument is marked as inactive it "
                                               "will not be available in the other windows."));
    blnLoading = true;
    // Clears blnLoading on every way out, including an Error thrown by the read below. Without it
    // a failed fill would leave the flag set, and lstInstruments_Click would ignore all later
    // ticks.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{blnLoading};
    // The read comes before the two clear calls, so if it throws, the page keeps the entries it
    // had.
    const std::vector<setup::Instrument> rows = setup::Instruments(Globals::Portfolio());
    lstInstruments->clear();
    cmbDefaultInstrument->clear();
    int chosen = -1;
    for (const setup::Instrument &i : rows) {
        // Passing the list to the constructor adds the item at once, so the setters that follow
        // each raise itemChanged. With blnLoading set, none of them writes the active state back
        // to the portfolio.
        auto *item = new QListWidgetItem(i.name, lstInstruments);
        item->setData(Qt::UserRole, i.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i.active ? Qt::Checked : Qt::Unchecked);
        // The drop-down entry carries the id as its data, so cmbDefaultInstrument_Click needs no
        // link between its index and a row of the list.
        cmbDefaultInstrument->addItem(i.name, i.id);
        // The entry just added is the last one, so its index is the count less one: if the third
        // instrument is the default, the count is 3 and chosen becomes 2. Should several rows be
        // marked, the last one wins; with none marked, chosen stays -1.
        if (i.isDefault)
            chosen = cmbDefaultInstrument->count() - 1;
    }
    // Needed even when there is no default: a QComboBox selects its first entry by itself when
    // filled from empty, and -1 takes that selection away again, so no instrument is shown as the
    // default by accident.
    cmbDefaultInstrument->setCurrentIndex(chosen);
    // Choosing the stored default writes it again and sets the program's copy, as a choice does.
    if (chosen >= 0)
        cmbDefaultInstrument_Click();
}

// Runs for each itemChanged signal and stores the tick of one instrument at once, without waiting
// for the window's Save button. A row of -1, which QListWidget gives for an item it does not hold,
// is ignored.
void frmSetup::lstInstruments_Click(int row)
{
    if (blnLoading || row < 0)
        return;
    try {
        const QListWidgetItem *item = lstInstruments->item(row);
        setup::SetInstrumentActive(Globals::Portfolio(), item->data(Qt::UserRole).toInt(),
                                   item->checkState() == Qt::Checked);
        // Reached only once the new state is stored; an Error from the store skips it and goes to
        // Report.
        ReferenceSaved(QStringLiteral("tblInstruments"));
    } catch (const zv::Error &e) {
        Report("lstInstruments_Click", e);
    }
}

// Serves both the user's choice and the call at the end of FillInstruments. It must not test
// blnLoading, because the flag is still set during that call and the stored default would then not
// reach DefaultInstrumentId.
void frmSetup::cmbDefaultInstrument_Click()
{
    const int chosen = cmbDefaultInstrument->currentIndex();
    if (chosen < 0)
        return;
    try {
        const std::int32_t id = cmbDefaultInstrument->itemData(chosen).toInt();
        // The portfolio is written before the program's copy, so a failed write leaves
        // DefaultInstrumentId at its former value.
        setup::MakeDefaultInstrument(Globals::Portfolio(), id);
        DefaultInstrumentId = id;
    } catch (const zv::Error &e) {
        Report("cmbDefaultInstrument_Click", e);
    }
}

// Handler of the button cmbUpdateExchange; the exchange itself is picked in
// cmbUpdateCodesExchange. The change covers every code in the portfolio, so it goes ahead only
// with an exchange chosen and the question answered with Yes.
void frmSetup::cmbUpdateExchange_Click()
{
    try {
        const int chosen = cmbUpdateCodesExchange->currentIndex();
        if (chosen < 0) {
            setup::Refuse(QStringLiteral("Please select an exchange to update the symbols to."));
            return;
        }
        if (!AskYesNo(QStringLiteral("This will update all symbols to use ") + cmbUpdateCodesExchange->currentText() +
                      QStringLiteral(" as the exchange.\r\nDo you wish to proceed?")))
            return;
        // The exchange is passed by the id kept as the entry's data, so the order of the entries
        // does not matter here.
        setup::SetEveryCodeExchange(Globals::Portfolio(), cmbUpdateCodesExchange->itemData(chosen).toInt());
        // The open code list shows each code's exchange, as a code's save leaves it.
        frmCodesFace::RefreshAll();
    } catch (const zv::Error &e) {
        Report("cmbUpdateExchange_Click", e);
    }
}

void frmSetup::cmdUpdateCodesUpdate_Click()
{
    try {
        const int chosen = cmbUpdateCodesUpdate->currentIndex();
        if (chosen < 0) {
            setup::Refuse(QStringLiteral("Please select a method to update via."));
            return;
        }
        if (!AskYesNo(QStringLiteral("This will update all symbols to use ") + cmbUpdateCodesUpdate->currentText() +
                      QStringLiteral(" as the update method.\r\nDo you wish to proceed?")))
            return;
        // Here the entry's index itself is passed as the method: the first entry gives 0, the
        // second 1. Reordering the entries of cmbUpdateCodesUpdate would therefore change what
        // gets stored.
        setup::SetEveryCodeUpdateVia(Globals::Portfolio(), chosen);
    } catch (const zv::Error &e) {
        Report("cmdUpdateCodesUpdate_Click", e);
    }
}

namespace {

// Loads the editor and shows it in front; an open one comes forward as it is.
QWidget *ShowEditor(const QString &editor, const char *routine)
{
    // LoadFormFor can give no window; nothing is shown then, and the null goes back to the caller.
    QWidget *w = Forms::LoadFormFor(editor, frmSetupFace::Name, QString::fromLatin1(routine));
    if (w)
        modWindows::ShowInFront(w);
    return w;
}

} // namespace

void frmSetup::cmdAdd_Click()
{
    // No loader is called, unlike in openEditor, so the editor is handed no id to load.
    ShowEditor(frmAddAccountFace::Name, "cmdAdd_Click");
}

void frmSetup::cmdAddBroker_Click()
{
    ShowEditor(frmAddBrokerFace::Name, "cmdAddBroker_Click");
}

void frmSetup::cmdFinance_Click()
{
    ShowEditor(frmAddFinanceFace::Name, "cmdFinance_Click");
}

// Turns a double-click on a grid into an editor with that record loaded: the row under the mouse
// gives the id in column 0, and the id goes to the editor's loader, which is called by name. For a
// row whose column 0 holds "17", a double-click on the accounts grid calls EditAccount with 17.
void frmSetup::openEditor(const QString &editor, const char *loader, Grid *grid, const char *routine)
{
    // Only a data row: the header and the space below the last row open nothing.
    const int row = setup::DataRowUnderMouse(grid);
    // Row 0 is the answer for no data row, so it can never be taken for a record.
    if (row == 0)
        return;
    const auto id = static_cast<std::int32_t>(zv::Val(grid->TextMatrix(row, 0)));
    QWidget *w = Forms::LoadFormFor(editor, frmSetupFace::Name, QString::fromLatin1(routine));
    if (!w)
        return;
    // The record is loaded before the window comes to the front, so the user does not first see
    // the editor with other contents. The id is passed as a 32-bit integer, which is why the value
    // from Val is cast above.
    Forms::CallByName(w, loader, {id});
    modWindows::ShowInFront(w);
}

void frmSetup::grdAccounts_DblClick()
{
    openEditor(frmAddAccountFace::Name, frmAddAccountFace::names::EditAccount, grdAccounts, "grdAccounts_DblClick");
}

void frmSetup::grdbroker_DblClick()
{
    openEditor(frmAddBrokerFace::Name, frmAddBrokerFace::names::EditBroker, grdbroker, "grdbroker_DblClick");
}

void frmSetup::grdFinance_DblClick()
{
    openEditor(frmAddFinanceFace::Name, frmAddFinanceFace::names::EditFinance, grdFinance, "grdFinance_DblClick");
}

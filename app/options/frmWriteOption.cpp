/*
 * Runs the entry window for an option trade of up to five legs. The grid cells hold the working
 * state as text: a step copies them into a table, lets an options:: function work on the copy, and
 * writes the changed cells back. A complete worksheet leads on to the greeks, while the graphs
 * keep their own table in a hidden grid. blnLoading is set while lists are filled or selected by
 * code, so that handlers which check it do not calculate or load a template. Templates are pairs
 * of files, and saving a trade recalculates, checks, asks and stores in that order. Handlers catch
 * zv::Error and log it, so a fault leaves the window open.
 */
#include "options/frmWriteOption.h"

#include "common/CodeEditor.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/LotState.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/chart/Chart.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "controls/tabstrip/TabStrip.h"
#include "options/StrategySave.h"
#include "options/StrategyTemplates.h"
#include "trade_entry/BrokerScheduleLabels.h"
#include "trade_entry/TradeQueries.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

ZV_FACE_CHECK(frmWriteOption, frmWriteOptionFace, lblConvert_ID);

using namespace zv::controls;
namespace row = options::row;

namespace {

const QString kModule = frmWriteOptionFace::Name;
const QString kSection = QStringLiteral("PricingModel");
// Bars part the entries. The first entry is a single space, so the list also offers a blank beside
// the four leg types.
const QString kTypeList = QStringLiteral(" |Short Call|Short Put|Long Call|Long Put");
constexpr long kCream = RGBColor(252, 255, 225);
constexpr long kLightYellow = RGBColor(255, 255, 192);
// Heights in twips, 1/1440 of an inch: at 96 dots per inch 375 is 25 pixels and 1500 is 100.
// PlaceNotes picks between the two by focus, and the layout reserves the smaller one.
constexpr int kNotesHeight = 375;
constexpr int kNotesFocusHeight = 1500;
constexpr int kLegRowHeight = 255;

// The analysis boxes kept in the settings, by key.
struct StoredBox {
    // The key is the name in the settings section, so renaming it loses the value stored under the
    // old name. The box is a pointer to a member, which lets one constant table serve Form_Load
    // and Form_Unload of whichever window they run on.
    const char *key;
    Keybox *frmWriteOption::*box;
};
// The pricing model is missing from this table because it is a list and not a Keybox. Form_Load
// and Form_Unload handle it beside their loops.
const StoredBox kStoredBoxes[] = {
    {"RiskFree", &frmWriteOption::txtRiskFree},       {"Volatility", &frmWriteOption::txtVolatility},
    {"PriceCentre", &frmWriteOption::txtPriceCentre}, {"GraphIncrement", &frmWriteOption::txtGraphIncrement},
    {"BiSteps", &frmWriteOption::txtBinomialsteps},
};

// The label starts with its own name as its text. For the id labels that is no number, so PresetId
// falls back to the default until somebody puts an id there. The fee labels are blanked in the
// constructor.
QLabel *HiddenLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(QString::fromLatin1(name), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setVisible(false);
    return l;
}

// Starts at "0" rather than empty, because CalculateSheet reads most of these labels back as the
// totals it begins with. The text can be selected with the mouse for copying.
QLabel *ResultBox(QWidget *parent, const char *name)
{
    auto *l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(90);
    return l;
}

// An id from a hidden label, used when it is a number above 0.
std::int32_t PresetId(const QLabel *label, std::int32_t fallback)
{
    const QString text = label->text().trimmed();
    double id = 0;
    // Both tests matter: an untouched label holds its own name and does not parse, and 0 or less
    // names no record. The cast drops a fraction, so "7.9" would give 7.
    if (zv::TryParseNumber(text, id) && id > 0)
        return static_cast<std::int32_t>(id);
    return fallback;
}

using options::Read;

// Where the logic's faults go: the log, shown to the user.
void LogFault(const QString &routine, const zv::Error &e)
{
    // Handed to the options:: functions as their sink, so they can log under this window's module
    // name without knowing the window.
    LogToAppLog(capplog::Form, kModule, routine, e);
}

// A grid's cells as a table of texts (rows of columns), and back: only changed cells are written.
template <typename Table>
Table ReadTable(const Grid *grid)
{
    // The bounds come from the table's own type and not from the grid, so the grid must have at
    // least that shape. CalculateSheet checks this before it reads, since a loaded template can
    // bring another one.
    Table table;
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            table[r][c] = grid->TextMatrix(int(r), int(c));
    return table;
}

template <typename Table>
void WriteTable(Grid *grid, const Table &table)
{
    // Drawing is off for the whole pass, so that the grid is not repainted for each changed cell,
    // and is switched on again at the end.
    grid->SetRedraw(redrawNone);
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            if (grid->TextMatrix(int(r), int(c)) != table[r][c])
                grid->SetTextMatrix(int(r), int(c), table[r][c]);
    grid->SetRedraw(redrawBuffered);
}

QString ShortDate(const zv::Date &date)
{
    // This text goes into the expiry cells, and grdWrite_StartEdit reads it back with CDate. A
    // change of format here has to remain readable there.
    return zv::Format(zv::Variant(date), QStringLiteral("Short Date"));
}

// While it lives, the next input box shown gets the caption strip the program's other dialogs have.
class StripOnInputBox : public QObject {
public:
    // Installed on the application, since the input box is made inside ShowInput and cannot be
    // reached beforehand. The filter sees the events of all objects in this thread, so the object
    // should live no longer than the one call it is meant for.
    explicit StripOnInputBox(QString caption) : caption_(std::move(caption)) { qApp->installEventFilter(this); }
    ~StripOnInputBox() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast gives null for anything but an input dialog, so other events pass straight
        // through.
        auto *box = qobject_cast<QInputDialog *>(watched);
        if (!box)
            return false;
        // The strip is made once, at the first show. It is a child of the box and dies with it,
        // and the QPointer then turns null instead of dangling.
        if (event->type() == QEvent::Show && !bar_) {
            bar_ = new ctlTopBar(box);
            bar_->setObjectName(QStringLiteral("ctlTopBar"));
            bar_->setCaption(caption_);
            bar_->setEnableHelp(false);
            const QMargins m = box->contentsMargins();
            // The strip is laid over the box by hand, so the top margin grows by its height to
            // push the box's own layout down: a margin of 9 with a strip of 30 becomes 39.
            box->setContentsMargins(m.left(), m.top() + bar_->sizeHint().height(), m.right(), m.bottom());
            bar_->setGeometry(0, 0, box->width(), bar_->sizeHint().height());
            // Children are shown before the parent's show event is sent, so one created during
            // that event has to be shown explicitly.
            bar_->show();
        } else if (event->type() == QEvent::Resize && bar_ && bar_->parentWidget() == box) {
            bar_->resize(box->width(), bar_->height());
        }
        return false;
    }

private:
    QString caption_;
    QPointer<ctlTopBar> bar_;
};

} // namespace

frmWriteOption::frmWriteOption(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Multiple leg option trade"));
    setProperty("Tag", QStringLiteral("WriteOption"));
    setFont(Look::ProgramFont(9));

    // Sets the object name and returns the pointer with its own type, so a control can be created,
    // named and stored in one statement.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The number is the decimals the box takes. The security code and the strategy name, which
    // hold words, are given -1.
    auto box = [&](QWidget *parent, const char *name, int decimals) {
        auto *k = named(new Keybox(parent), name);
        k->SetDecimals(decimals);
        return k;
    };
    auto combo = [&](QWidget *parent, const char *name) { return named(new QComboBox(parent), name); };
    auto caption = [](QWidget *parent, const QString &text) { return new QLabel(text, parent); };
    auto frame = [&](QWidget *parent, const char *name) {
        auto *f = named(new QFrame(parent), name);
        f->setFrameShape(QFrame::NoFrame);
        return f;
    };

    TopBar = named(new ctlTopBar(this), "ctlTopBar");
    TopBar->setCaption(QStringLiteral("Multiple leg option trade"));
    TopBar->setEnablePrint(false);
    tabStrip = named(new TabStrip(this), "tabStrip");

    // ---- page "Option strategy"
    fraStrategy = frame(tabStrip, "fraStrategy");
    fraTradeDetails = named(new QGroupBox(QStringLiteral("Trade Details"), fraStrategy), "fraTradeDetails");
    txtCode = box(fraTradeDetails, "txtCode", -1);
    txtCode->setMaxLength(10);
    txtCode->SetUpperCase(true);
    cmbBroker = combo(fraTradeDetails, "cmbBroker");
    dtBuyDate = named(new DatePicker(fraTradeDetails), "dtBuyDate");
    DateBoxes::RefuseNonDates(dtBuyDate, QStringLiteral("Date opened"));
    txtSharesinoption = box(fraTradeDetails, "txtSharesinoption", 2);
    txtSharePrice = box(fraTradeDetails, "txtSharePrice", 4);
    auto *details = new QGridLayout(fraTradeDetails);
    const std::pair<const char *, QWidget *> detailRows[] = {{"Security code", txtCode},
                                                             {"Broker", cmbBroker},
                                                             {"Date opened", dtBuyDate},
                                                             {"Contract multiplier", txtSharesinoption},
                                                             {"Security price", txtSharePrice}};
    int r = 0;
    for (const auto &[text, control] : detailRows) {
        details->addWidget(caption(fraTradeDetails, QString::fromLatin1(text)), r, 0);
        details->addWidget(control, r++, 1);
    }
    details->setColumnStretch(1, 1);
    details->setVerticalSpacing(2);
    details->setContentsMargins(6, 4, 6, 4);

    // Kept in a member as well, because eventFilter watches this panel: when it moves, the notes
    // box has to be put back over its place.
    auto *assign = assign_ = new QWidget(fraStrategy);
    cmbSystem = combo(assign, "cmbSystem");
    cmbAccount = combo(assign, "cmbAccount");
    cmbFinance = combo(assign, "cmbFinance");
    cmbTradeType = combo(assign, "cmbTradeType");
    txtStrategyName = box(assign, "txtStrategyName", -1);
    // The notes box grows while it has the focus: it stands over its place in the layout, on the page
    // itself, so it grows over what is below and nothing else moves.
    notesHolder_ = named(new QWidget(assign), "notesHolder");
    notesHolder_->setFixedHeight(Twips::ToPixels(kNotesHeight));
    txtStrategyNotes = named(new QPlainTextEdit(fraStrategy), "txtStrategyNotes");
    txtStrategyNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the notes instead of typing a tab, and leaving is what shrinks the box again.
    txtStrategyNotes->setTabChangesFocus(true);
    btnSaveStrategy = named(new QPushButton(QStringLiteral("Save Template"), assign), "btnSaveStrategy");
    btnDelete = named(new QPushButton(QStringLiteral("Delete Template"), assign), "btnDelete");
    auto *assignLayout = new QGridLayout(assign);
    assignLayout->setContentsMargins(0, 0, 0, 0);
    assignLayout->setVerticalSpacing(2);
    r = 0;
    auto *lblSystem = caption(assign, QStringLiteral("Assign to System"));
    lblSystem->setObjectName(QStringLiteral("lblSystem"));
    assignLayout->addWidget(lblSystem, r, 0);
    assignLayout->addWidget(cmbSystem, r++, 1);
    assignLayout->addWidget(caption(assign, QStringLiteral("Assign to Account")), r, 0);
    assignLayout->addWidget(cmbAccount, r++, 1);
    assignLayout->addWidget(caption(assign, QStringLiteral("Finance Provider")), r, 0);
    assignLayout->addWidget(cmbFinance, r++, 1);
    assignLayout->addWidget(caption(assign, QStringLiteral("Saved Strategies")), r, 0);
    assignLayout->addWidget(cmbTradeType, r++, 1);
    auto *templateButtons = new QHBoxLayout;
    templateButtons->addWidget(btnSaveStrategy);
    templateButtons->addWidget(btnDelete);
    assignLayout->addLayout(templateButtons, r++, 1);
    assignLayout->addWidget(caption(assign, QStringLiteral("Strategy Name")), r, 0);
    assignLayout->addWidget(txtStrategyName, r++, 1);
    assignLayout->addWidget(caption(assign, QStringLiteral("Strategy Notes")), r, 0, Qt::AlignTop);
    assignLayout->addWidget(notesHolder_, r++, 1, Qt::AlignTop);
    // After the last r++ the counter names the empty row below the controls. That row takes the
    // spare height, so the rows above stay together at the top.
    assignLayout->setRowStretch(r, 1);
    assignLayout->setColumnStretch(1, 1);

    fraResults = named(new QGroupBox(QStringLiteral("Results"), fraStrategy), "fraResults");
    lblCosts = ResultBox(fraResults, "lblCosts");
    lblCredits = ResultBox(fraResults, "lblCredits");
    lblDebits = ResultBox(fraResults, "lblDebits");
    lblSpread = ResultBox(fraResults, "lblSpread");
    lblIncome = ResultBox(fraResults, "lblIncome");
    auto *results = new QGridLayout(fraResults);
    results->setVerticalSpacing(2);
    results->setContentsMargins(6, 4, 6, 4);
    r = 0;
    for (const auto &[text, label] :
         {std::pair{"Credits", lblCredits}, std::pair{"Debits", lblDebits}, std::pair{"Spread", lblSpread},
          std::pair{"Costs", lblCosts}, std::pair{"Income", lblIncome}}) {
        results->addWidget(caption(fraResults, QString::fromLatin1(text)), r, 0);
        results->addWidget(label, r++, 1);
    }
    auto *note = caption(fraResults, QStringLiteral("Credits - Debits - Costs"));
    note->setAlignment(Qt::AlignRight);
    results->addWidget(note, r++, 0, 1, 2);
    results->setRowStretch(r, 1);

    auto *gridNote = caption(fraStrategy, QStringLiteral("For a series to be saved the type must be selected"));
    // The worksheet itself. Its cells are the one place where the legs are kept, so calculation,
    // template and save read them from here.
    grdWrite = named(new Grid(fraStrategy), "grdWrite");
    grdWrite->SetEditable(edKbdMouse);
    grdWrite->SetAllowUserResizing(resizeNone);
    dtPick = named(new DatePicker(fraStrategy), "dtPick");
    // The whole date, as the cell shows it: the day of an expiry matters as much as its month.
    dtPick->SetFormat(DatePicker::dtpCustom);
    dtPick->SetCustomFormat(DateFormat);
    dtPick->setVisible(false);

    auto *top = new QHBoxLayout;
    top->addWidget(fraTradeDetails, 3);
    top->addWidget(assign, 4);
    top->addWidget(fraResults, 2);
    auto *strategy = new QVBoxLayout(fraStrategy);
    strategy->setContentsMargins(6, 4, 6, 4);
    strategy->setSpacing(3);
    strategy->addLayout(top);
    // The note stands beside the grid, where its columns leave room: the rows need the height.
    gridNote->setWordWrap(true);
    gridNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *legs = new QHBoxLayout;
    legs->setSpacing(8);
    legs->addWidget(grdWrite);
    legs->addWidget(gridNote, 1);
    strategy->addLayout(legs, 1);

    // ---- page "Greeks"
    fraGreeks = frame(tabStrip, "fraGreeks");
    fraParameters = named(new QGroupBox(QStringLiteral("Option Parameters"), fraGreeks), "fraParameters");
    cmbModel = combo(fraParameters, "cmbModel");
    txtBinomialsteps = box(fraParameters, "txtBinomialsteps", 0);
    txtRiskFree = box(fraParameters, "txtRiskFree", 2);
    txtVolatility = box(fraParameters, "txtVolatility", 2);
    btnCalc = named(new QPushButton(QStringLiteral("Calculate Values"), fraParameters), "btnCalc");
    // Two rows: on one, the model list at its own width runs over the caption beside it.
    auto *params = new QGridLayout(fraParameters);
    int p = 0;
    for (const auto &[text, control] : {std::pair<const char *, QWidget *>{"Pricing model", cmbModel},
                                        {"Binomial steps", txtBinomialsteps},
                                        {"Risk free rate", txtRiskFree},
                                        {"Volatility", txtVolatility}}) {
        // Two caption and control pairs to a row: for p = 3, Volatility, the caption goes to row
        // 1, column 2 and the box to row 1, column 3.
        params->addWidget(caption(fraParameters, QString::fromLatin1(text)), p / 2, (p % 2) * 2);
        params->addWidget(control, p / 2, (p % 2) * 2 + 1);
        ++p;
    }
    params->addWidget(btnCalc, 1, 4);
    params->setColumnStretch(1, 1);
    params->setColumnStretch(3, 1);
    grdGreeks = named(new Grid(fraGreeks), "grdGreeks");
    auto *greeks = new QVBoxLayout(fraGreeks);
    greeks->setContentsMargins(6, 6, 6, 6);
    greeks->addWidget(fraParameters);
    greeks->addWidget(grdGreeks, 1);

    // ---- page "Profit/Loss graphs"
    fraProfitloss = frame(tabStrip, "fraProfitloss");
    cmbMeasure = combo(fraProfitloss, "cmbMeasure");
    cmbTrade = combo(fraProfitloss, "cmbTrade");
    cmbChartType = combo(fraProfitloss, "cmbChartType");
    txtPriceCentre = box(fraProfitloss, "txtPriceCentre", 4);
    txtGraphIncrement = box(fraProfitloss, "txtGraphIncrement", 4);
    UpDown = named(new QWidget(fraProfitloss), "UpDown");
    UpDownUp = named(new QToolButton(UpDown), "UpDownUp");
    UpDownUp->setArrowType(Qt::UpArrow);
    UpDownDown = named(new QToolButton(UpDown), "UpDownDown");
    UpDownDown->setArrowType(Qt::DownArrow);
    auto *arrows = new QHBoxLayout(UpDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(UpDownUp);
    arrows->addWidget(UpDownDown);
    btnCalculate = named(new QPushButton(QStringLiteral("Calculate"), fraProfitloss), "btnCalculate");
    chkSinglePosition =
        named(new QCheckBox(QStringLiteral("Show single position"), fraProfitloss), "chkSinglePosition");
    auto *showAs = new QGroupBox(QStringLiteral("Show security price as"), fraProfitloss);
    optPrice = named(new QRadioButton(QStringLiteral("Price"), showAs), "optPrice");
    optPercent = named(new QRadioButton(QStringLiteral("Percent"), showAs), "optPercent");
    optPrice->setChecked(true);
    auto *showAsLayout = new QHBoxLayout(showAs);
    showAsLayout->addWidget(optPrice);
    showAsLayout->addWidget(optPercent);
    chtProfit = named(new Chart(fraProfitloss), "chtProfit");
    auto *graphInputs = new QGridLayout;
    graphInputs->addWidget(caption(fraProfitloss, QStringLiteral("Select Measure")), 0, 0);
    graphInputs->addWidget(cmbMeasure, 0, 1);
    graphInputs->addWidget(caption(fraProfitloss, QStringLiteral("Select Trade")), 0, 2);
    graphInputs->addWidget(cmbTrade, 0, 3);
    graphInputs->addWidget(caption(fraProfitloss, QStringLiteral("Chart Type")), 0, 4);
    graphInputs->addWidget(cmbChartType, 0, 5);
    graphInputs->addWidget(caption(fraProfitloss, QStringLiteral("Price in centre of graph")), 1, 0);
    graphInputs->addWidget(txtPriceCentre, 1, 1);
    graphInputs->addWidget(caption(fraProfitloss, QStringLiteral("Graph increments")), 1, 2);
    graphInputs->addWidget(txtGraphIncrement, 1, 3);
    auto *effect = new QHBoxLayout;
    effect->addWidget(UpDown);
    effect->addWidget(caption(fraProfitloss, QStringLiteral("Effect with new share price")));
    graphInputs->addLayout(effect, 1, 4, 1, 2);
    graphInputs->addWidget(btnCalculate, 2, 0);
    graphInputs->addWidget(chkSinglePosition, 2, 1, 1, 2);
    graphInputs->addWidget(showAs, 2, 3, 1, 3);
    auto *graphs = new QVBoxLayout(fraProfitloss);
    graphs->setContentsMargins(6, 6, 6, 6);
    graphs->addLayout(graphInputs);
    graphs->addWidget(chtProfit, 1);

    // The payoff's work table, on no tab and never shown.
    fraRisk = frame(this, "fraRisk");
    fraRisk->setVisible(false);
    grdValues = named(new Grid(fraRisk), "grdValues");
    // No fixed rows or columns, so cell (0, 0) is data like the rest. Rows and points must match
    // options::PayoffTable, because ReadPayoffTable and WritePayoffTable walk the whole of that
    // type.
    grdValues->SetFixedRows(0);
    grdValues->SetFixedCols(0);
    grdValues->SetRows(options::kPayoffRows);
    grdValues->SetCols(options::kPoints);

    btnSave = named(new QPushButton(QStringLiteral("&Save Trade"), this), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("&Close"), this), "btnCancel");

    // These labels hold ids and broker figures as text and are not shown. Form_Load reads the
    // account, system and finance ids as presets, and btnSave_Click reads the trade, conversion
    // and GST labels.
    lblWrite_ID = HiddenLabel(this, "lblWrite_ID");
    lblConvert_ID = HiddenLabel(this, "lblConvert_ID");
    lblAccount_ID = HiddenLabel(this, "lblAccount_ID");
    lblSystem_ID = HiddenLabel(this, "lblSystem_ID");
    lblFinance_ID = HiddenLabel(this, "lblFinance_ID");
    lblPercent = HiddenLabel(this, "lblPercent");
    lblMinBrokerage = HiddenLabel(this, "lblMinBrokerage");
    lblGST = HiddenLabel(this, "lblGST");
    lblTAX = HiddenLabel(this, "lblTAX");
    lblClearing_House_Fees = HiddenLabel(this, "lblClearing_House_Fees");
    // HiddenLabel leaves the label's own name as its text, which must not be read as a fee. The id
    // labels keep theirs, as PresetId takes a text that is no number for no preset.
    for (QLabel *l : {lblPercent, lblMinBrokerage, lblGST, lblTAX, lblClearing_House_Fees})
        l->clear();

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 4, 6, 6);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addWidget(tabStrip, 1);
    main->addLayout(buttons);

    // ---- events
    connect(cmbBroker, &QComboBox::activated, this, [this] { cmbBroker_Click(); });
    connect(cmbModel, &QComboBox::activated, this, [this] { cmbModel_Click(); });
    connect(cmbChartType, &QComboBox::activated, this, [this] { cmbChartType_Click(); });
    connect(txtCode, &Keybox::LostFocus, this, [this] { txtCode_LostFocus(); });
    connect(txtVolatility, &Keybox::LostFocus, this, [this] { txtVolatility_LostFocus(); });
    // The centre of the graph follows the security price, replacing whatever was typed there.
    // LoadExtra therefore fills the price before the centre.
    connect(txtSharePrice, &Keybox::Change, this,
            [this] { txtPriceCentre->setText(options::CentreText(txtSharePrice->text())); });
    connect(txtPriceCentre, &Keybox::LostFocus, this,
            [this] { txtPriceCentre->setText(options::CentreText(txtPriceCentre->text())); });
    // The centre has to move first, since GraphSinglePosition builds its price points from that
    // box. MoveCentre catches its own faults, so the graph is drawn again even then.
    connect(UpDownUp, &QToolButton::clicked, this, [this] {
        MoveCentre(true);
        GraphSinglePosition();
    });
    connect(UpDownDown, &QToolButton::clicked, this, [this] {
        MoveCentre(false);
        GraphSinglePosition();
    });
    connect(btnCalc, &QPushButton::clicked, this, [this] { CalcGreeks(); });
    connect(btnCalculate, &QPushButton::clicked, this, [this] { GraphSinglePosition(); });
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{chkSinglePosition, optPrice, optPercent})
        connect(b, &QAbstractButton::clicked, this, [this] { GraphSinglePosition(); });
    for (QComboBox *list : {cmbMeasure, cmbTrade})
        connect(list, &QComboBox::activated, this, [this] {
            if (!blnLoading)
                GraphSinglePosition();
        });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(cmbTradeType, &QComboBox::activated, this, [this] { cmbTradeType_Click(); });
    connect(btnSaveStrategy, &QPushButton::clicked, this, [this] { btnSaveStrategy_Click(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDelete_Click(); });
    // These three belong to one edit: the first sets the list for the cell or refuses it, the
    // second keeps the old text or brings up the date picker, and the third checks and formats
    // what was typed.
    connect(grdWrite, &Grid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { grdWrite_BeforeEdit(row, col, cancel); });
    connect(grdWrite, &Grid::StartEdit, this,
            [this](int row, int col, bool &cancel) { grdWrite_StartEdit(row, col, cancel); });
    connect(grdWrite, &Grid::AfterEdit, this, [this](int row, int col) { grdWrite_AfterEdit(row, col); });
    connect(grdWrite, &Grid::Click, this, [this] {
        if (grdWrite->Row() == row::Buttons)
            ButtonRow(grdWrite->Col());
        else if (grdWrite->Row() == row::Type && grdWrite->Col() >= options::kFirstLeg && !grdWrite->IsEditing())
            OpenTypeList();
    });
    connect(dtPick, &DatePicker::Change, this, [this] { PickedDate(); });
    connect(dtPick, &DatePicker::Click, this, [this] {
        // Records that a day was really chosen. CloseUp looks at it to tell this from a calendar
        // that was closed without a choice, and grdWrite_StartEdit clears it for the next cell.
        picked_ = true;
        PickedDate();
    });
    connect(dtPick, &DatePicker::CloseUp, this, [this] {
        // Only a picked day is the cell's date: a calendar closed by Escape or a click elsewhere leaves the
        // cell as it was, an empty one empty.
        if (picked_)
            PickedDate();
        grdWrite->setFocus();
    });
    connect(dtPick, &DatePicker::KeyDown, this, [this](int &keyCode, int) {
        if (keyCode == 27) { // Escape: the text from before the edit
            // The tag holds the cell's text from when the picker opened. Row and Col still name
            // that cell, because grdWrite_StartEdit selected it.
            grdWrite->SetTextMatrix(grdWrite->Row(), grdWrite->Col(), dtPick->Tag().toString());
            dtPick->SetValue(dtPick->DateValue()); // what was typed is dropped, not read on the way out
            HidePicker();
            keyCode = 0; // taken here: the window's own Escape (Close) is not meant
        } else if (keyCode == 13) {
            // Once the picker has read what was typed into it.
            QTimer::singleShot(0, this, [this] { HidePicker(); });
        }
    });
    connect(dtPick, &DatePicker::LostFocus, this, [this] { HidePicker(); });
    DateBoxes::RefuseNonDatesInCell(dtPick,
                                    [this] { return QStringLiteral("Expiry Date of series %1").arg(grdWrite->Col()); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {}); // the window has no help topic of its own

    // The tabs are there before the window is docked and shown, so the strip lays its bar out with them.
    tabStrip->Add(QStringLiteral("1I"), QStringLiteral("Option strategy"), fraStrategy);
    tabStrip->Add(QStringLiteral("3I"), QStringLiteral("Greeks"), fraGreeks);
    tabStrip->Add(QStringLiteral("2I"), QStringLiteral("Profit/Loss graphs"), fraProfitloss);

    // The notes box follows its place from the start: the window's restored size is laid out before it
    // is shown, and a place that does not move afterwards sends nothing more.
    for (QWidget *w : std::initializer_list<QWidget *>{notesHolder_, assign_, fraStrategy})
        w->installEventFilter(this);
    resize(Twips::ToPixels(11100), Twips::ToPixels(7845));
    modWindows::Dock(this);
    // The pages are placed by their strip, whose layout does not ask for their room: the window never
    // becomes smaller than the size its pages were drawn for, frame included, or their boxes and captions
    // are squeezed.
    if (QWidget *frame = modWindows::PlacementFrame(this); frame != this)
        setMinimumSize(size() - (frame->size() - frame->contentsRect().size()));
    // Runs once the controls and connections exist, and after docking, so the placement it
    // restores applies to the docked window.
    Form_Load();

    // The window sees F5 and F8 before its controls; Delete reaches the grid's cells here too.
    installEventFilter(this);
    // findChildren goes through all levels but returns just the widgets that exist now, so an
    // editor the grid creates later is not watched. Installing the filter again on the three
    // widgets above does not make it run twice: Qt moves an installed filter to the front.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    txtStrategyNotes->viewport()->installEventFilter(this);
}

frmWriteOption::~frmWriteOption()
{
    // The child controls still exist at this point, which matters because Form_Unload reads the
    // boxes. After a normal close it returns at once.
    Form_Unload();
}

// The routine is the name written to the log, and some callers pass the event's name instead of
// their own: ButtonRow reports "grdWrite_Click" and MoveCentre reports "UpDown_UpClick" or
// "UpDown_DownClick".
void frmWriteOption::Report(const char *routine, const zv::Error &e) const
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

// Fills the window in one try block: dates, brokers, grids, stored settings, fixed lists, database
// lists, templates, chart, placement. A fault skips whatever comes after it, but the window still
// opens and blnLoading is still cleared.
void frmWriteOption::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        dtBuyDate->SetFormat(DatePicker::dtpCustom);
        dtBuyDate->SetCustomFormat(DateFormat);
        dtBuyDate->SetValue(zv::Clock::Today());
        dtPick->SetCustomFormat(DateFormat);
        // Set before the first list is filled. cmbBroker_Click, cmbTradeType_Click and the two
        // graph lists check it, so nothing is calculated or loaded from a half-filled window.
        blnLoading = true;

        std::unique_ptr<zv::db::Recordset> rs =
            OpenRS(QStringLiteral("SELECT CompanyName, Contact, Fee, Broker_ID, Active FROM tblBroker "
                                  "WHERE Active = True"));
        // A query that gave no open recordset leaves the broker list empty instead of ending the
        // load.
        if (rs && rs->IsOpen()) {
            for (; !rs->Eof(); rs->MoveNext())
                cmbBroker->addItem(
                    options::BrokerEntryText(NullfieldText(rs->Value("CompanyName")), rs->Value("Fee"), CurrencySymbol),
                    zv::CLng(rs->Value("Broker_ID")));
        }
        CloseRS(rs);
        // A combo box selects its first entry as soon as one is added. Clearing that first means
        // that a default broker who is not in the list leaves no broker shown, rather than a wrong
        // one.
        cmbBroker->setCurrentIndex(-1);
        SelectComboByData(DefaultBrokerId, cmbBroker);

        LayoutGreeks();
        ResetGrid();

        tabStrip->SetSelectedIndex(0);

        // Without a settings store the boxes are left empty; otherwise each gets the text that
        // Form_Unload saved under the same key.
        for (const StoredBox &b : kStoredBoxes)
            (this->*b.box)
                ->setText(AppRegistry ? AppRegistry->GetSetting(kSection, QString::fromLatin1(b.key)) : QString());

        // The data values 0, 1 and 2 equal the positions. Form_Unload stores the position and the
        // lines below look it up as data, so the two must stay equal. The position also goes to
        // the pricing as the model.
        cmbModel->addItem(QStringLiteral("Black-Scholes"), 0);
        cmbModel->addItem(QStringLiteral("Binomial American"), 1);
        cmbModel->addItem(QStringLiteral("Binomial European"), 2);
        cmbModel->setCurrentIndex(-1);
        const QString model = AppRegistry ? AppRegistry->GetSetting(kSection, QStringLiteral("Model"), "0") : "0";
        SelectComboByData(static_cast<std::int32_t>(zv::Val(model)), cmbModel);

        // Positions carry the meaning in these three lists. GraphSinglePosition passes the
        // measure's position on and takes the trade's position as the leg number, with 0 for none
        // and for the net; cmbChartType_Click uses the third list to index its own table.
        cmbMeasure->addItems({"No Selected Measure", "Delta", "Gamma", "Theta", "Vega", "Rho", "Profit At Expiry",
                              "Profit At Analysis Date"});
        cmbTrade->addItems({"Net Position", "Series 1", "Series 2", "Series 3", "Series 4", "Series 5"});
        cmbChartType->addItems({"2D Line", "3D Line", "3D Bar"});
        SetComboIndex(cmbMeasure, 0);
        SetComboIndex(cmbTrade, 0);
        SetComboIndex(cmbChartType, 0);

        FillList(cmbAccount,
                 QStringLiteral("SELECT Active, Accountname, Account_ID FROM tblAccount WHERE Active = True"),
                 QStringLiteral("Account_ID"), QStringLiteral("Accountname"));
        // An id already in the hidden label wins over the user's default. The system and finance
        // lists below follow the same rule.
        SelectComboByData(PresetId(lblAccount_ID, DefaultAccountId), cmbAccount);
        FillList(cmbSystem, QStringLiteral("SELECT System_ID, SystemName, Active FROM tblSystem WHERE Active = True"),
                 QStringLiteral("System_ID"), QStringLiteral("SystemName"));
        // With no active system there is nothing to assign. btnSave_Click passes on whether the
        // list is hidden, so that the save checks can take it into account.
        if (cmbSystem->count() == 0)
            cmbSystem->setVisible(false);
        SelectComboByData(PresetId(lblSystem_ID, DefaultSystemId), cmbSystem);
        FillList(cmbFinance,
                 QStringLiteral("SELECT Finance_ID, FinancerName, Active FROM tblFinance WHERE Active = True"),
                 QStringLiteral("Finance_ID"), QStringLiteral("FinancerName"));
        SelectComboByData(PresetId(lblFinance_ID, DefaultFinanceId), cmbFinance);
        AddStrategys();

        SetupChart();
        StartupWindowpos(this, false, true, true, true, true, 11100, 7845);
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
    // Stands outside the try block, so a fault during loading does not leave the handlers switched
    // off for the life of the window.
    blnLoading = false;
    QCoreApplication::processEvents();
}

// Saves the placement, the analysis boxes and the model. Both closeEvent and the destructor call
// it, and the flag lets the first call alone do the work.
void frmWriteOption::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the saving starts, so a fault midway does not bring a second attempt from the
    // destructor.
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, 11100, 7845);
        if (AppRegistry) {
            for (const StoredBox &b : kStoredBoxes)
                AppRegistry->SaveSetting(kSection, QString::fromLatin1(b.key), (this->*b.box)->text());
            // The position is stored. With no model chosen that is -1, which matches no entry's
            // data when it is read back.
            AppRegistry->SaveSetting(kSection, QStringLiteral("Model"), QString::number(cmbModel->currentIndex()));
        }
    } catch (const zv::Error &e) {
        Report("Form_Unload", e);
    }
}

void frmWriteOption::closeEvent(QCloseEvent *event)
{
    // The boxes and the placement are read before the unload further down, while the window is
    // still whole.
    Form_Unload();
    QWidget::closeEvent(event);
    // The close box unloads as Close does: one instance, started afresh next time.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

// Receives the events of the window and of the widgets that existed when the constructor ended.
// The first chain sorts by the widget watched, the second by keys and focus. Returning true keeps
// the event from the widget, so that is done just where it has been fully dealt with.
bool frmWriteOption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdWrite->View()->viewport()) {
        // A click on the chosen cell starts its edit on the release; the calendar then waits for a
        // double click or the picker's button, so the second click of a double click cannot close it.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease) {
            // The flag is up from the release until the event loop next turns. An edit that the
            // grid starts while handling this release finds it set, and grdWrite_StartEdit then
            // shows the picker without its calendar.
            clickedExpiry_ = true;
            QTimer::singleShot(0, this, [this] { clickedExpiry_ = false; });
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            clickedExpiry_ = false;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched->parent() == dtPick) {
        // The double click falls on a part inside the picker, which by then covers the cell, so
        // the calendar is opened from here.
        dtPick->DropDown();
        return true;
    } else if ((watched == notesHolder_ || watched == assign_ || watched == fraStrategy) &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // The notes box is outside the layout, so each move, resize or show of its place or the
        // two widgets around it puts it back, at the height its focus calls for.
        PlaceNotes(txtStrategyNotes->hasFocus());
    }
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const QString text = keyEvent->text();
        // A date typed on an expiry cell goes into the cell's own text box, not into a calendar.
        if (watched == grdWrite->View() && !grdWrite->IsEditing() && grdWrite->Row() == row::Expiry &&
            grdWrite->Col() >= options::kFirstLeg && !text.isEmpty() && text.at(0).isPrint() &&
            !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Ctrl and Alt combinations were left out above, so shortcuts still work on an expiry
            // cell. The key is swallowed here because TypeExpiry already passes it on as the first
            // character.
            TypeExpiry(text);
            return true;
        }
        if (key == Qt::Key_F5 || key == Qt::Key_F8) {
            // F5 stands for the calculate button in the first leg's column and F8 for the reset
            // button in the last. Returning true stops the key from climbing to the parent
            // widgets, which are watched too and would run it again.
            ButtonRow(key == Qt::Key_F5 ? options::kFirstLeg : options::kLastLeg);
            return true;
        }
        if (key == Qt::Key_Delete &&
            (watched == grdWrite || watched == grdWrite->View() || watched == grdWrite->View()->viewport())) {
            if (grdWrite->Row() == row::Expiry && grdWrite->Col() >= options::kFirstLeg && !grdWrite->IsEditing()) {
                // Just the expiry is cleared here, since its normal edit goes through the picker.
                // In other rows Delete goes on to the grid.
                grdWrite->SetTextMatrix(row::Expiry, grdWrite->Col(), QString());
                return true;
            }
        }
    } else if (watched == txtStrategyNotes && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        PlaceNotes(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

void frmWriteOption::PlaceNotes(bool focused)
{
    // The place is inside the assign panel while the notes box is a child of the page, so the
    // position has to be turned into the page's coordinates.
    const QPoint at = notesHolder_->mapTo(fraStrategy, QPoint(0, 0));
    txtStrategyNotes->setGeometry(at.x(), at.y(), notesHolder_->width(),
                                  Twips::ToPixels(focused ? kNotesFocusHeight : kNotesHeight));
    // The taller box reaches over its neighbours and has to be drawn above them. At its small
    // height it covers its own place and needs no raising.
    if (focused)
        txtStrategyNotes->raise();
}

// Builds the worksheet from nothing: size, captions, hidden rows, colours, button row and type
// lists. It also gives a grid loaded in another shape its proper one back. The result labels are
// not touched and keep their figures until the next calculation.
void frmWriteOption::ResetGrid()
{
    try {
        Grid *g = grdWrite;
        g->SetRedraw(redrawNone);
        g->Clear();
        g->SetRows(options::kSheetRows);
        g->SetCols(options::kSheetCols);
        g->SetFixedRows(1);
        g->SetFixedCols(1);
        g->SetTextMatrix(row::Heading, 0, QStringLiteral("Series:"));
        for (int c = options::kFirstLeg; c <= options::kLastLeg; ++c)
            g->SetTextMatrix(row::Heading, c, QString::number(c));
        const std::pair<int, const char *> labels[] = {{row::Type, "Type:"},
                                                       {row::OptionCode, "Option Code:"},
                                                       {row::Expiry, "Expiry Date:"},
                                                       {row::Strike, "Strike Price:"},
                                                       {row::Qty, "Qty:"},
                                                       {row::Price, "Open Price:"},
                                                       {row::Brokerage, "Brokerage:"},
                                                       {row::Total, "Total:"},
                                                       {row::Days, "Days to Expiry:"},
                                                       {row::Margin, "Margin:"}};
        for (const auto &[r, text] : labels)
            g->SetTextMatrix(r, 0, QString::fromLatin1(text));
        // These rows are hidden but remain part of the sheet that ReadSheet copies and the
        // calculation fills. The loop relies on their row numbers being consecutive.
        for (int r = row::OchInc; r <= row::BrokerageTax; ++r)
            g->SetRowHidden(r, true);
        // Widths are in twips. The label column gets 1250 here like the others, and its own 1500
        // and right alignment further down, so those calls must follow this loop.
        for (int c = 0; c < options::kSheetCols; ++c) {
            g->SetCell(cpFontBold, row::Heading, c, true);
            g->SetCell(cpFontBold, row::Total, c, true);
            g->SetCell(cpForeColor, row::Total, c, RGBColor(0, 0, 255));
            g->SetColAlignment(c, alignCenterCenter);
            g->SetColWidth(c, 1250);
        }
        g->SetCell(cpFontBold, 0, 0, options::kSheetRows - 1, 0, true);
        g->SetColAlignment(0, alignRightCenter);
        // Fixed cells draw left-aligned unless the cells themselves say otherwise.
        g->SetCell(cpAlignment, 0, 0, options::kSheetRows - 1, 0, alignRightCenter);
        g->SetCell(cpAlignment, row::Heading, options::kFirstLeg, row::Heading, options::kLastLeg, alignCenterCenter);
        g->SetColWidth(0, 1500);
        // Stops one short of the last leg, whose cell in the button row is the reset button.
        for (int c = options::kFirstLeg; c < options::kLastLeg; ++c) {
            g->SetTextMatrix(row::Buttons, c, QStringLiteral("Calculate worksheet (F5)"));
            g->SetCell(cpBackColor, row::Buttons, c, syscolor::ButtonFace);
            g->SetCell(cpFontBold, row::Buttons, c, true);
            g->SetCell(cpBackColor, row::Total, c, row::Days, c, kCream);
        }
        // The four equal cells draw as one button; a click still tells its column.
        g->SetMergeCells(mergeRestrictRows);
        // Merging joins neighbouring cells with equal text, so the calculate cells must carry
        // exactly the same words and the reset cell different ones.
        g->SetMergeRow(row::Buttons, true);
        g->SetTextMatrix(row::Buttons, options::kLastLeg, QStringLiteral("Reset (F8)"));
        g->SetCell(cpBackColor, row::Buttons, options::kLastLeg, kLightYellow);
        g->SetCell(cpFontBold, row::Buttons, options::kLastLeg, true);
        g->SetCell(cpBackColor, row::Total, options::kLastLeg, row::Days, options::kLastLeg, kCream);
        for (int c = options::kFirstLeg; c <= options::kLastLeg; ++c)
            g->SetColComboList(c, kTypeList);
        // Rows a little below the font's default, so every shown row, the button row included, fits the
        // window at its default size.
        for (int r = 0; r < options::kSheetRows; ++r)
            g->SetRowHeight(r, kLegRowHeight);
        ShowExpiriesInDateFormat();
        g->SetRedraw(redrawBuffered);
        // The grid gets a fixed size that just holds its visible cells: a label column and five
        // legs make 1500 + 5 x 1250 = 7750 twips, to which the frame is added in pixels. Widths,
        // heights and hidden rows must be set before this point.
        int height = 0;
        for (int r = 0; r < options::kSheetRows; ++r)
            if (!g->RowHidden(r))
                height += g->RowHeight(r);
        int width = 0;
        for (int c = 0; c < options::kSheetCols; ++c)
            width += g->ColWidth(c);
        const int frame = 2 * g->View()->frameWidth();
        g->setFixedSize(Twips::ToPixels(width) + frame, Twips::ToPixels(height) + frame);
    } catch (const zv::Error &e) {
        // Drawing was switched off at the start, and without this line a fault would leave the
        // grid frozen on screen.
        grdWrite->SetRedraw(redrawBuffered);
        Report("ResetGrid", e);
    }
}

// One heading row and five series rows, one label column and eight figures. The totals row is not
// made here: CalcGreeks adds it when there are totals.
void frmWriteOption::LayoutGreeks()
{
    Grid *g = grdGreeks;
    g->SetRedraw(redrawNone);
    g->SetRows(6);
    g->SetCols(9);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    const char *headings[] = {"Price", "Fair Value", "IV", "Delta", "Gamma", "Theta", "Vega", "Rho"};
    for (int c = 1; c <= 8; ++c)
        g->SetTextMatrix(0, c, QString::fromLatin1(headings[c - 1]));
    for (int r = 1; r <= 5; ++r)
        g->SetTextMatrix(r, 0, QStringLiteral("Series %1:").arg(r));
    for (int c = 0; c < 9; ++c) {
        g->SetColWidth(c, 1000);
        g->SetColAlignment(c, c == 0 ? alignRightCenter : alignCenterCenter);
    }
    g->SetCell(cpAlignment, 1, 0, 5, 0, alignRightCenter);
    g->SetCell(cpAlignment, 0, 1, 0, 8, alignCenterCenter);
    g->SetRedraw(redrawBuffered);
}

// Returns a copy. What is changed in it reaches the screen only through WriteSheet.
options::Sheet frmWriteOption::ReadSheet() const
{
    return ReadTable<options::Sheet>(grdWrite);
}

void frmWriteOption::WriteSheet(const options::Sheet &sheet)
{
    WriteTable(grdWrite, sheet);
}

// Calculates the worksheet from the grid, the multiplier, the opening date and the broker's
// schedule, then shows the cells and totals. It returns false when the grid has another shape or
// the calculation is not complete, and btnSave_Click stops on that.
bool frmWriteOption::CalculateSheet()
{
    modWindows::WaitCursor hourglass;
    // A grid loaded from an older or foreign template has another shape than the worksheet's.
    if (grdWrite->Rows() != options::kSheetRows || grdWrite->Cols() != options::kSheetCols) {
        // Tested before ReadSheet, which takes its bounds from the sheet type and would ask this
        // grid for cells it does not have. OutdatedTemplate also resets the grid, so the next call
        // passes this test.
        OutdatedTemplate();
        return false;
    }
    options::Sheet sheet = ReadSheet();
    options::SheetTotals totals;
    // The calculation starts from the totals now shown, so one it leaves alone is written back as
    // it was. Costs and GST are not handed in and start from the struct's own defaults.
    totals.credits = lblCredits->text();
    totals.debits = lblDebits->text();
    totals.spread = lblSpread->text();
    totals.income = lblIncome->text();
    options::SheetContext context;
    context.multiplier = txtSharesinoption->text();
    // An empty date counts as today. btnSave_Click uses the same rule, so the days calculated here
    // match the date that is stored.
    context.opened = dtBuyDate->IsEmpty() ? zv::Clock::Today() : dtBuyDate->DateValue();
    context.decimals = Decimals;
    context.schedule = schedule_;
    context.sink = LogFault;
    const bool complete = options::CalculateSheet(sheet, totals, context);
    // Cells and totals are written even when the sheet is incomplete, so the user sees how far it
    // got.
    WriteSheet(sheet);
    lblCosts->setText(totals.costs);
    lblCredits->setText(totals.credits);
    lblDebits->setText(totals.debits);
    lblSpread->setText(totals.spread);
    lblIncome->setText(totals.income);
    lblGST->setText(totals.gst);
    // CalcGreeks reads the grid again, so it has to run after WriteSheet, and only a complete
    // sheet gives it legs to price.
    if (complete)
        CalcGreeks();
    return complete;
}

// Collects the boxes as text for the greeks. Unlike PayoffInputs it includes the security price,
// since the greeks are for that one price while the payoff runs over the price points in its
// table.
options::PricingInputs frmWriteOption::GreekInputs() const
{
    options::PricingInputs in;
    in.riskFree = txtRiskFree->text();
    in.volatility = txtVolatility->text();
    in.sharePrice = txtSharePrice->text();
    in.steps = txtBinomialsteps->text();
    in.model = cmbModel->currentIndex();
    in.decimals = Decimals;
    return in;
}

options::PayoffInputs frmWriteOption::PayoffInputs() const
{
    options::PayoffInputs in;
    in.riskFree = txtRiskFree->text();
    in.volatility = txtVolatility->text();
    in.steps = txtBinomialsteps->text();
    in.multiplier = txtSharesinoption->text();
    in.model = cmbModel->currentIndex();
    in.singlePosition = chkSinglePosition->isChecked();
    // Taken from the result label, so the graph uses the costs of the last worksheet calculation
    // and not those of cells edited since.
    in.costs = lblCosts->text();
    return in;
}

// Prices the legs and fills the greeks grid, with a totals row below when the calculation gives
// one. It is called by its own button and at the end of a complete CalculateSheet.
void frmWriteOption::CalcGreeks()
{
    constexpr int totalsRow = options::kGreeksTotalsRow;
    Grid *g = grdGreeks;
    options::GreeksPage page;
    // The old texts go in first, so a cell the calculation does not set keeps what it shows. Grid
    // rows count from 1 and legs from 0: row 3, column 4 is legs[2][4], the delta of series 3.
    // Column 0 is left out because it holds the captions.
    for (int k = options::kFirstLeg; k <= options::kLastLeg; ++k)
        for (int c = 1; c < options::kGreeksCols; ++c)
            page.legs[k - 1][c] = g->TextMatrix(k, c);
    const bool done = options::CalcGreeks(ReadSheet(), GreekInputs(), page, LogFault);
    g->SetRedraw(redrawNone);
    for (int k = options::kFirstLeg; k <= options::kLastLeg; ++k)
        for (int c = 1; c < options::kGreeksCols; ++c)
            g->SetTextMatrix(k, c, page.legs[k - 1][c]);
    // One totals row: the last calculation's replaces the one before.
    g->SetRows(totalsRow);
    if (done && page.hasTotals) {
        g->SetRows(totalsRow + 1);
        for (int c = 0; c < options::kGreeksCols; ++c)
            g->SetTextMatrix(totalsRow, c, page.totals[c]);
        g->SetCell(cpBackColor, totalsRow, 0, totalsRow, options::kGreeksCols - 1, kCream);
        g->SetCell(cpForeColor, totalsRow, 0, totalsRow, options::kGreeksCols - 1, RGBColor(0, 0, 0));
        g->SetCell(cpFontBold, totalsRow, 0, totalsRow, options::kGreeksCols - 1, false);
        g->SetCell(cpAlignment, totalsRow, 0, totalsRow, 0, alignRightCenter);
    }
    g->SetRedraw(redrawBuffered);
}

options::PayoffTable frmWriteOption::ReadPayoffTable() const
{
    return ReadTable<options::PayoffTable>(grdValues);
}

void frmWriteOption::WritePayoffTable(const options::PayoffTable &table)
{
    WriteTable(grdValues, table);
}

QString frmWriteOption::PointLabel(const options::PayoffTable &table, int point) const
{
    // Both rows of the table hold a text for the same point. The choice affects the label under
    // the graph and not the figures drawn.
    return table[optPercent->isChecked() ? options::payoff::Change : options::payoff::Price][point];
}

// Gives the chart its fixed look, one chart row per price point. Repainting is switched off here
// and comes back on when ShowPayoff or GraphSinglePosition has filled the chart.
void frmWriteOption::SetupChart()
{
    try {
        Chart *c = chtProfit;
        c->SetRepaint(false);
        c->SetRowCount(options::kPoints);
        c->SetBackdropFill(FillStyle::Brush, {255, 255, 255});
        c->SetBackdropFill(FillStyle::Brush, {246, 246, 246});
        c->SetBackdropFrame(FrameStyle::ThickInner);
        c->SetBackdropShadow(ShadowStyle::None);
        c->SetWallFill(FillStyle::Brush, {255, 255, 255});
        c->SetBase(200, FillStyle::Brush, {0, 0, 255}, PenStyle::Solid);
        c->SetSeriesPenColor(1, {0, 0, 0});
        for (int s = 1; s <= c->SeriesCount(); ++s)
            c->SetSeriesPenWidth(s, 25);
        c->SetAxisTitle(ChartAxis::Category, QStringLiteral("Secuirty Price"));
        // GraphSinglePosition relies on this when it blanks the chart: it sets the row once and
        // then calls SetData repeatedly.
        c->SetAutoIncrement(true);
        c->SetSeriesCount(1);
        c->SetAxisTitle(ChartAxis::SecondValue, QString());
    } catch (const zv::Error &e) {
        Report("SetupChart", e);
    }
}

// Draws the net position as two lines, at expiry and from the table's NetClose row. It expects the
// price rows to be in grdValues already; GraphSinglePosition writes them just before the call.
void frmWriteOption::ShowPayoff()
{
    Chart *c = chtProfit;
    try {
        c->SetRepaint(false);
        c->SetSeriesCount(2);
        // The net at expiry goes back to its own look on the main axis, whatever a single leg left.
        c->SetSeriesPenColor(1, {0, 0, 0});
        c->SetSeriesPenWidth(1, 25);
        // A single leg is drawn on the second axis in red, so colour, width and axis have to be
        // put back before the net is drawn.
        c->SetSeriesSecondaryAxis(1, false);
        c->SetSeriesPenColor(2, {0, 0, 255});
        c->SetSeriesPenWidth(2, 8);
        c->SetAxisTitle(ChartAxis::SecondValue, QString());
        options::PayoffTable table = ReadPayoffTable();
        const bool done = options::ShowPayoff(table, ReadSheet(), PayoffInputs(), LogFault);
        // Written back before the result is looked at, so the hidden grid holds whatever was
        // worked out, even when the drawing is given up.
        WritePayoffTable(table);
        if (!done)
            return; // the chart keeps what it had, repainting off until the next chart
        for (int j = 0; j < options::kPoints; ++j) {
            // Chart rows and columns count from 1 and the table's points from 0, so point 0 is
            // chart row 1.
            c->SetRow(j + 1);
            c->SetRowLabel(PointLabel(table, j));
            c->SetColumn(1);
            c->SetData(options::GeneralText(Read(table[options::payoff::NetExpiry][j], 2)));
            c->SetColumn(2);
            c->SetData(options::GeneralText(Read(table[options::payoff::NetClose][j], 2)));
        }
        c->SetAxisTitle(ChartAxis::Value, QStringLiteral("Profit/Loss"));
        c->SetTitle(BreakEvenTitle(table));
        c->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("ShowPayoff", e);
    }
}

// Builds a title from the costs and the break-even prices. With costs of 25 and break-evens at
// 9.50 and 12, and $ as the currency, it reads "Profit/Loss after fees of $25.00, break even at
// expiry $9.50 and $12.00". Either part is left out when there is nothing to say.
QString frmWriteOption::BreakEvenTitle(const options::PayoffTable &table) const
{
    const options::PayoffInputs inputs = PayoffInputs();
    // The first and last price points bound the search, so the prices named in the title belong to
    // the range the graph shows.
    const double low = Read(table[options::payoff::Price][0], 2);
    const double high = Read(table[options::payoff::Price][options::kPoints - 1], 2);
    QStringList prices;
    for (double x : options::ExpiryBreakEvens(ReadSheet(), inputs, low, high))
        prices << zv::FormatCurrency(zv::Variant(x), 2);
    const double costs = Read(inputs.costs, 2);
    QString title = QStringLiteral("Profit/Loss");
    if (costs != 0)
        title += QStringLiteral(" after fees of ") + zv::FormatCurrency(zv::Variant(costs), 2);
    if (!prices.isEmpty())
        title += QStringLiteral(", break even at expiry ") + prices.join(QStringLiteral(" and "));
    return title;
}

// Draws the graph for the choices on the page: the net position when no single trade is chosen, a
// blank line when a trade has no measure, and otherwise that measure for that leg. Buttons, lists
// and cmbModel_Click all come here.
void frmWriteOption::GraphSinglePosition()
{
    try {
        // Leaves without a message, since this also runs after a change of model, when the user
        // may not have entered a price yet. A missing centre is reported just below, once there is
        // a price.
        if (Read(txtSharePrice->text(), 2) == 0)
            return;
        if (Read(txtPriceCentre->text(), 2) == 0) {
            ShowMessage(QStringLiteral("Please enter a price for the center of the graph."), zv::ui::buttons::OK,
                        zv::ui::icon::Information);
            return;
        }
        const options::PricePoints points = options::ReadPricePoints(txtPriceCentre->text(), txtGraphIncrement->text());
        const int leg = cmbTrade->currentIndex();
        const int measureIndex = cmbMeasure->currentIndex();
        options::PayoffTable table = ReadPayoffTable();
        options::WritePriceRows(table, points);
        // The price rows must be in the hidden grid before the branch, because ShowPayoff reads
        // its table from there and not from this local copy.
        WritePayoffTable(table);
        // Position 0 is the net and -1 an empty selection; both show the whole position. From 1
        // on, the position is the leg number.
        if (leg <= 0) {
            ShowPayoff();
            return;
        }
        Chart *c = chtProfit;
        c->SetTitle(QString()); // the net's break-evens say nothing of one leg
        // A leg without a measure has nothing to plot, so its line is set to zeros. The row is set
        // once and the loop counts on the chart's auto-increment to move down the points.
        if (measureIndex <= 0) {
            c->SetSeriesCount(1);
            c->SetColumn(1);
            c->SetRow(1);
            for (int j = 0; j < options::kPoints; ++j)
                c->SetData(QStringLiteral("0"));
            c->SetAxisTitle(ChartAxis::SecondValue, QString());
            return;
        }
        // The leg's profits come from a payoff at this centre and increment, as its labels do.
        const options::PayoffInputs inputs = PayoffInputs();
        options::ShowPayoff(table, ReadSheet(), inputs, LogFault);
        WritePayoffTable(table);
        c->SetSeriesCount(1);
        c->SetColumn(1);
        c->SetSeriesPenColor(1, {255, 0, 0});
        c->SetSeriesPenWidth(1, 30);
        // The measure has a scale of its own, so it goes on the second axis and the main axis
        // loses its title. ShowPayoff undoes this for the net.
        c->SetSeriesSecondaryAxis(1, true);
        c->SetAxisTitle(ChartAxis::Value, QString());
        c->SetRepaint(false);
        std::vector<QString> values;
        const bool done =
            options::SingleLegValues(table, ReadSheet(), leg, measureIndex, inputs, points, values, LogFault);
        // Runs over the values that came back, which can be fewer than the points when the
        // calculation stopped early. Repainting then stays off and the half-filled line is not
        // drawn.
        for (int j = 0; j < static_cast<int>(values.size()); ++j) {
            c->SetRow(j + 1);
            c->SetRowLabel(PointLabel(table, j));
            c->SetAxisTitle(ChartAxis::SecondValue, cmbMeasure->currentText());
            c->SetColumn(1);
            c->SetData(values[j]);
        }
        if (done)
            c->SetRepaint(true);
    } catch (const zv::Error &e) {
        Report("GraphSinglePosition", e);
    }
}

void frmWriteOption::OutdatedTemplate()
{
    // The files stay: a copied or half-read template is the trader's work; "Delete Template" removes them.
    ShowMessage(QStringLiteral("This is an old saved strategy and will have to be deleted."), zv::ui::buttons::OK,
                zv::ui::icon::Information);
    // Gives the grid the worksheet's shape again, without which each later calculation would end
    // in this same message.
    ResetGrid();
}

void frmWriteOption::AddStrategys()
{
    try {
        // Templates an earlier version filed beside the portfolio's folder come home first.
        options::MoveTemplates(options::MisplacedStrategiesFolder(), options::StrategiesFolder());
        // The list is rebuilt from the folder after the move above, so templates brought home
        // appear at once. Nothing is selected afterwards, as adding entries would otherwise select
        // the first.
        cmbTradeType->clear();
        cmbTradeType->addItems(options::StrategyListEntries(options::StrategiesFolder()));
        cmbTradeType->setCurrentIndex(-1);
    } catch (const zv::Error &e) {
        Report("AddStrategys", e);
    }
}

// Loads the chosen strategy after a question. Positions up to kLastPreset are built-in layouts,
// the two separators do nothing, and the later entries are templates whose text is also their file
// name.
void frmWriteOption::cmbTradeType_Click()
{
    const int position = cmbTradeType->currentIndex();
    if (blnLoading || position < 0 || position == options::kPresetSeparator || position == options::kTemplateSeparator)
        return;
    try {
        const QString name = cmbTradeType->currentText().trimmed();
        if (ShowMessage(QStringLiteral("Dou you wish to load ") + name + QStringLiteral(" strategy?"),
                        zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::No)
            return;
        // The grid is emptied before either kind is loaded, so nothing of the earlier legs is left
        // in a preset or behind a missing file.
        ResetGrid();
        if (position <= options::kLastPreset) {
            const auto types = options::PresetTypes(position);
            for (int k = options::kFirstLeg; k <= options::kLastLeg; ++k)
                grdWrite->SetTextMatrix(row::Type, k, types[k - 1]);
            // A preset sets leg types and no figures, so this branch clears the notes and returns
            // without calculating.
            txtStrategyNotes->clear();
            return;
        }
        const QString grid = options::StrategiesFolder() + name + QStringLiteral(".zsl");
        if (FileExists(grid)) {
            // Guards the details: if the grid file could not be read, the other boxes keep their
            // contents instead of taking those of a template whose legs are missing.
            bool loaded = true;
            try {
                grdWrite->LoadGrid(grid);
                ShowExpiriesInDateFormat(); // the template's own may be another
            } catch (const zv::Error &e) {
                // A grid file not ours, or damaged: said once, and the legs start afresh.
                LogToAppLog(capplog::Form, kModule, QStringLiteral("cmbTradeType_Click"), e, false);
                loaded = false;
                OutdatedTemplate();
            }
            const QString details = options::StrategiesFolder() + name + QStringLiteral(".zef");
            if (loaded && FileExists(details))
                LoadExtra(details);
        } else {
            ShowMessage(QStringLiteral("The file ") + grid +
                            QStringLiteral(" was not found.\r\n\r\nYou will need to save the strategy again."),
                        zv::ui::buttons::OK, zv::ui::icon::Information);
        }
        QCoreApplication::processEvents();
        // Runs after the details are in, since multiplier and broker come from them. It is also
        // where a grid that loaded well but has another shape is noticed.
        CalculateSheet();
    } catch (const zv::Error &e) {
        Report("cmbTradeType_Click", e);
    }
}

// Saves the layout as a template: it asks, takes a name, clears an existing pair of files after a
// second question, writes both files, and selects the new entry in the list.
void frmWriteOption::btnSaveStrategy_Click()
{
    try {
        if (ShowMessage(QStringLiteral(" Do you wish to save this strategy layout?"), zv::ui::buttons::YesNo,
                        zv::ui::icon::Information) == zv::ui::result::No)
            return;
        QString proposed = cmbTradeType->currentText().trimmed();
        if (proposed.isEmpty())
            proposed = txtStrategyName->text();
        zv::ui::InputRequest ask;
        ask.prompt = QStringLiteral("What is the name of this strategy?");
        ask.title = QStringLiteral("Custom strategy name.");
        ask.defaultText = proposed;
        const QWidget *main = window();
        ask.placed = true;
        // The top left corner of the input box goes 1600 twips left of and 900 above the middle of
        // the window. Twips are turned into pixels first, since the geometry is in pixels.
        ask.position = main->geometry().topLeft() +
                       QPoint(main->width() / 2 - Twips::ToPixels(1600), main->height() / 2 - Twips::ToPixels(900));
        ask.owner = this;
        QString typed;
        {
            // The inner block ends the filter's life as soon as the name is typed, so it is off
            // the application before anything further is shown.
            StripOnInputBox strip(ask.title);
            typed = zv::ui::ShowInput(ask);
        }
        // The file paths are built from this result and not from the typed text. An empty result
        // is refused, as it would give files with an extension and no name.
        const QString name = options::TemplateFileName(typed);
        if (name.isEmpty()) {
            ShowMessage(QStringLiteral("You must supply a name for this strategy"), zv::ui::buttons::OK,
                        zv::ui::icon::Information);
            return;
        }
        const QString folder = options::StrategiesFolder();
        QDir().mkpath(folder);
        const QString grid = folder + name + QStringLiteral(".zsl");
        const QString details = folder + name + QStringLiteral(".zef");
        if (FileExists(grid)) {
            if (ShowMessage(QStringLiteral("This strategy already exists.\r\nDo you wish to overwrite the existing "
                                           "strategy?"),
                            zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::No)
                return;
            // Both files go before the new ones are written. Otherwise old details could be left
            // beside a new grid if writing them failed.
            QFile::remove(grid);
            if (FileExists(details))
                QFile::remove(details);
        }
        grdWrite->SaveGrid(grid);
        WriteDetails(details);
        AddStrategys();
        // Selecting the new entry must not load it again over the window it was just saved from.
        // The flag is cleared in the catch block as well, so a fault cannot leave it set.
        blnLoading = true;
        SelectComboByText(name, cmbTradeType);
        blnLoading = false;
    } catch (const zv::Error &e) {
        blnLoading = false;
        Report("btnSaveStrategy_Click", e);
    }
}

// Writes the boxes that go with a template's grid. The order is the file format, because LoadExtra
// reads by position: 0 code, 1 broker, 2 date, 3 multiplier, 4 price, 5 name, 6 volatility, 7
// rate, 8 steps, 9 centre, 10 increment. Any change here has to be made there too. Faults are
// logged here and do not stop the caller.
void frmWriteOption::WriteDetails(const QString &path)
{
    try {
        QStringList fields;
        // The broker is stored as a position in the list, with -1 for none, and not as an id.
        // LoadExtra checks it against the length of the list.
        fields << txtCode->text() << QString::number(cmbBroker->currentIndex())
               << (dtBuyDate->IsEmpty() ? QString() : ShortDate(dtBuyDate->DateValue()));
        for (Keybox *box : {txtSharesinoption, txtSharePrice})
            fields << options::DetailNumber(box->text());
        fields << txtStrategyName->text();
        for (Keybox *box : {txtVolatility, txtRiskFree, txtBinomialsteps, txtPriceCentre, txtGraphIncrement})
            fields << options::DetailNumber(box->text());
        // Written beside the file and renamed over it once whole: a stop midway keeps the earlier details.
        QSaveFile file(path);
        file.setDirectWriteFallback(true); // a folder that takes no new file still takes the template's
        if (!file.open(QIODevice::WriteOnly))
            zv::Raise(75, QStringLiteral("Path/File access error: ") + path);
        const QByteArray text = options::DetailsFileText(fields, txtStrategyNotes->toPlainText());
        // A short write and a failed commit are treated alike, and the new content takes the
        // file's name only when commit succeeds.
        if (file.write(text) != text.size() || !file.commit())
            zv::Raise(75, QStringLiteral("Path/File access error: ") + path);
    } catch (const zv::Error &e) {
        Report("WriteDetails", e);
    }
}

void frmWriteOption::LoadExtra(const QString &path)
{
    if (!FileExists(path))
        return;
    try {
        // Cleared before the file is opened, so notes of an earlier template do not stay behind
        // when it cannot be read.
        txtStrategyNotes->clear();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            zv::Raise(75, QStringLiteral("Path/File access error: ") + path);
        const options::TemplateDetails d = options::ParseDetailsFile(file.readAll());
        // A file whose fields are damaged sets the boxes it can, in order, and leaves the notes empty.
        auto apply = [&] {
            txtStrategyNotes->setPlainText(d.notes);
            const QStringList &f = d.fields;
            // Used with return, so it empties the notes and ends the lambda in one step. The boxes
            // set before the damage keep their new values.
            auto damaged = [this] { txtStrategyNotes->clear(); };
            if (f.size() < 1)
                return damaged();
            txtCode->setText(f[0]);
            if (f.size() < 2)
                return damaged();
            bool number = true;
            // An empty field means no broker and leads to the default one. A text that is no whole
            // number counts as damage and stops the reading here.
            const int broker = f[1].isEmpty() ? -1 : f[1].toInt(&number);
            if (!number)
                return damaged();
            // The broker the template names, else the default one; the fees are then those of the
            // broker shown, never the last one's.
            if (broker >= 0 && broker < cmbBroker->count()) {
                cmbBroker->setCurrentIndex(broker);
            } else {
                cmbBroker->setCurrentIndex(-1);
                SelectComboByData(DefaultBrokerId, cmbBroker);
            }
            // Selecting by code does not send activated, so the handler is called to fetch the
            // fees. It also calculates the sheet, at this point with the old multiplier;
            // cmbTradeType_Click calculates once more when all boxes are in.
            cmbBroker_Click();
            Keybox *const boxes[] = {txtSharesinoption, txtSharePrice,    txtStrategyName, txtVolatility,
                                     txtRiskFree,       txtBinomialsteps, txtPriceCentre,  txtGraphIncrement};
            for (int i = 0; i < 8; ++i) {
                // Box i reads field 3 + i, so at least 4 + i fields are needed: the multiplier, i
                // = 0, needs 4, and the graph increment, i = 7, needs 11. Field 2, the date, is
                // not put back.
                if (f.size() < 4 + i)
                    return damaged();
                QString text = f[3 + i];
                // The name is free text and loses just its line breaks. The other boxes hold
                // figures and go through DetailBoxText, the reading side of DetailNumber.
                if (boxes[i] == txtStrategyName)
                    text.remove(QStringLiteral("\r\n"));
                else
                    text = options::DetailBoxText(text);
                boxes[i]->setText(text);
            }
        };
        apply();
        // Bad bytes are read as replacement characters: the rest loads, and the user is told.
        if (d.damaged)
            ShowMessage(QStringLiteral("The strategy's details file \"") + path +
                            QStringLiteral("\" was damaged: what could be read has been loaded, and the characters "
                                           "that could not be read are shown as \uFFFD. Check the boxes and the "
                                           "notes, then save the strategy again."),
                        zv::ui::buttons::OK, zv::ui::icon::Warning);
    } catch (const zv::Error &e) {
        Report("LoadExtra", e);
    }
}

void frmWriteOption::btnDelete_Click()
{
    try {
        // Presets and separators stand before the first template, and an empty selection is -1, so
        // this one test refuses them all.
        if (cmbTradeType->currentIndex() < options::kFirstTemplate) {
            ShowMessage(QStringLiteral("You can only delete custom strategies."), zv::ui::buttons::OK,
                        zv::ui::icon::Information);
            return;
        }
        const QString name = cmbTradeType->currentText().trimmed();
        if (ShowMessage(QStringLiteral("Do you wish to permanently DELETE ") + name + QStringLiteral(" strategy?"),
                        zv::ui::buttons::YesNo, zv::ui::icon::Deletion) == zv::ui::result::No)
            return;
        // A template can lack its details file, so each of the two is removed only if it is there.
        for (const char *ext : {".zsl", ".zef"}) {
            const QString file = options::StrategiesFolder() + name + QString::fromLatin1(ext);
            if (FileExists(file))
                QFile::remove(file);
        }
        AddStrategys();
    } catch (const zv::Error &e) {
        Report("btnDelete_Click", e);
    }
}

// Stores the trade. The order is: dates, a fresh calculation, the inputs gathered, the refusals,
// the question, the save, then the other windows are refreshed and this one unloaded. Each step
// before the save can end it with the inputs left as they are.
void frmWriteOption::btnSave_Click()
{
    try {
        if (DateBoxes::RefuseUnreadDates({dtBuyDate}))
            return;
        // Calculated again here, so the totals and fees that are stored belong to the cells as
        // they stand now. The sheet and the GST are read further down, after this call.
        if (!CalculateSheet())
            return;
        options::StrategyDetails d;
        d.code = txtCode->text();
        // Whether a broker is chosen and whether there are brokers to choose from are passed
        // separately, so the checks can tell a forgotten choice from an empty list.
        d.brokerChosen = cmbBroker->currentIndex() >= 0;
        d.brokersListed = cmbBroker->count() > 0;
        d.brokerId = d.brokerChosen ? ChosenId(cmbBroker) : 0;
        d.opened = dtBuyDate->IsEmpty() ? zv::Clock::Today() : dtBuyDate->DateValue();
        d.multiplier = txtSharesinoption->text();
        d.sharePrice = txtSharePrice->text();
        // isHidden tells whether the list itself was hidden by Form_Load. isVisible would also be
        // false when another tab is in front.
        d.systemListShown = !cmbSystem->isHidden();
        d.systemId = cmbSystem->currentIndex() >= 0 ? ChosenId(cmbSystem) : 0;
        d.accountId = cmbAccount->currentIndex() >= 0 ? ChosenId(cmbAccount) : 0;
        d.financeId = cmbFinance->currentIndex() >= 0 ? ChosenId(cmbFinance) : 0;
        d.savedStrategy = cmbTradeType->currentText();
        d.strategyName = txtStrategyName->text();
        d.notes = txtStrategyNotes->toPlainText();
        d.writeId = lblWrite_ID->text();
        d.convertId = lblConvert_ID->text();
        d.gst = lblGST->text();
        d.decimals = Decimals;
        const options::Sheet sheet = ReadSheet();
        // An empty text means there is no objection. Otherwise the text is the message shown, and
        // nothing has been written yet.
        const QString refusal = options::SaveRefusal(d, sheet, zv::Clock::Today());
        if (!refusal.isEmpty()) {
            ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        // The trade being converted may have been deleted in another window since it was read.
        if (const auto converted = static_cast<std::int32_t>(zv::Val(d.convertId)); converted > 0)
            if (const QString gone =
                    lot_state::Refusal(lot_state::Of(Globals::Portfolio(), converted), /*mustBeOpen=*/false);
                !gone.isEmpty()) {
                ShowMessage(gone, zv::ui::buttons::OK, zv::ui::icon::Information);
                return;
            }
        // Looks at the strategy named by the hidden id label, again before anything is written,
        // and shows the reason it gets back.
        if (const QString gone = lot_state::AsOpenedRefusal(Globals::Portfolio(), lot_state::Row::Strategy,
                                                            static_cast<std::int32_t>(zv::Val(d.writeId)), d.asOpened);
            !gone.isEmpty()) {
            ShowMessage(gone, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        // Asked after the refusals, so the user is not asked to confirm a trade that would then be
        // turned down.
        if (ShowMessage(options::SaveQuestion(d), zv::ui::buttons::YesNo, zv::ui::icon::Information) ==
            zv::ui::result::No)
            return;
        modWindows::WaitCursor hourglass;
        if (!options::SaveStrategy(Globals::Portfolio(), d, sheet).saved)
            return; // logged; the window keeps its inputs for another try
        QCoreApplication::processEvents();
        if (IsFormLoaded(frmViewTradeFace::Name))
            RefreshTradeView(LoadedForm);
        frmBankingFace::Refresh();
        // Comes last, when the other windows have been refreshed, and nothing after it uses this
        // window's controls.
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        Report("btnSave_Click", e);
    }
}

// Does the work of the worksheet's button row for clicks and for F5 and F8. The cell is selected
// first, so the keys leave the grid in the same state as a click on the button.
void frmWriteOption::ButtonRow(int col)
{
    try {
        grdWrite->SetRow(row::Buttons);
        grdWrite->SetCol(col);
        if (col == options::kFirstLeg) {
            // A multiplier of 0 or an empty box is refused with a question before the sheet is
            // calculated.
            if (Read(txtSharesinoption->text(), 2) != 0)
                CalculateSheet();
            else
                ShowMessage(QStringLiteral("How many shares are in this option contract?"), zv::ui::buttons::OK,
                            zv::ui::icon::Information);
        } else if (col == options::kLastLeg) {
            if (ShowMessage(QStringLiteral("This will reset the option grid. Do you wish to continue?"),
                            zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::No)
                ResetGrid();
        }
    } catch (const zv::Error &e) {
        Report("grdWrite_Click", e);
    }
}

// Chooses the editor for a cell. The list belongs to the whole column, not to a cell, so it has to
// be set or removed at each edit according to the row: without that a quantity could open with the
// leg types.
void frmWriteOption::grdWrite_BeforeEdit(int r, int col, bool &cancel)
{
    switch (r) {
    case row::Type: grdWrite->SetColComboList(col, kTypeList); break;
    // While a date is being typed the column has no list, so the grid opens its plain text box. In
    // the other case grdWrite_StartEdit cancels the grid's edit and shows the picker.
    case row::Expiry: grdWrite->SetColComboList(col, typingExpiry_ ? QString() : kTypeList); break;
    case row::OptionCode:
    case row::Strike:
    case row::Qty:
    case row::Price:
    case row::Margin: grdWrite->SetColComboList(col, QString()); break;
    case row::Spacer:
    case row::Brokerage:
    case row::Total:
    case row::Days:
    case row::OchInc:
    case row::OchEx:
    case row::OchTax:
    // Rows the sheet works out or that hold no data cannot be typed into, as the next calculation
    // would overwrite what was entered.
    case row::Buttons: cancel = true; break;
    default: break;
    }
}

// Remembers the old text for cells edited in the grid itself. For an expiry that is not being
// typed it cancels the grid's edit and lays the date picker over the cell.
void frmWriteOption::grdWrite_StartEdit(int r, int col, bool &cancel)
{
    if (r != row::Expiry) {
        typedFrom_ = grdWrite->TextMatrix(r, col); // given back when the typed text holds no number
        return;
    }
    if (typingExpiry_) {
        typedFrom_ = grdWrite->TextMatrix(r, col); // the grid's own text box takes the typed date
        return;
    }
    cancel = true;
    // The flag is read and cleared before anything else happens, so it counts for this one edit.
    // An edit begun by a single click shows the picker alone; one begun otherwise opens the
    // calendar too.
    const bool calendar = !clickedExpiry_;
    clickedExpiry_ = false;
    try {
        HidePicker(); // nothing of an earlier cell's picker may reach this cell
        picked_ = false;
        const QString text = grdWrite->TextMatrix(r, col);
        zv::Date date = zv::Clock::Today();
        if (!text.isEmpty())
            date = zv::CDate(zv::Variant(text)); // a template's text that is no date stops here
        // The cell's own rectangle, wherever the grid stands on its page.
        grdWrite->SetRow(r);
        grdWrite->SetCol(col);
        const QPoint at = grdWrite->mapTo(
            fraStrategy, QPoint(Twips::ToPixels(grdWrite->CellLeft()), Twips::ToPixels(grdWrite->CellTop())));
        // A cell narrower than the date and the picker's button: the picker reaches over the next one.
        const int width = std::max(Twips::ToPixels(grdWrite->CellWidth()), dtPick->minimumSizeHint().width());
        // Keeps the picker inside the page: with a page 800 wide, a picker 120 wide and a cell at
        // 750, it is placed at min(750, 680) = 680. The outer max stops it from going below 0 on a
        // narrow page.
        dtPick->setGeometry(std::max(0, std::min(at.x(), fraStrategy->width() - width)), at.y(), width,
                            Twips::ToPixels(grdWrite->CellHeight()));
        // Set while the picker is still hidden. PickedDate ignores a hidden picker, so today's
        // date, the starting value for an empty cell, is not written into the cell by the Change
        // signal.
        dtPick->SetValue(date);
        // The text from before the edit, which Escape puts back. For an empty cell it is empty, so
        // Escape leaves that cell empty.
        dtPick->SetTag(text);
        dtPick->setVisible(true);
        dtPick->raise();
        dtPick->setFocus();
        if (calendar)
            dtPick->DropDown();
    } catch (const zv::Error &e) {
        dtPick->setVisible(false);
        Report("grdWrite_StartEdit", e);
    }
}

void frmWriteOption::OpenTypeList()
{
    // A leg type is chosen from a list, so the click that picks the cell opens it.
    grdWrite->EditCell();
    // BeforeEdit or StartEdit may have turned the edit down, and then there is no list to open.
    if (!grdWrite->IsEditing())
        return;
    for (auto *list : grdWrite->View()->viewport()->findChildren<QComboBox *>(QStringLiteral("gridEditor")))
        if (!list->isHidden()) {
            // The grid offers its editor as a combo box named "gridEditor". Hidden ones are passed
            // over and the first one showing is opened.
            list->showPopup();
            break;
        }
}

void frmWriteOption::TypeExpiry(const QString &typed)
{
    // The key that started the edit is the first of the text.
    typingExpiry_ = true;
    // grdWrite_BeforeEdit and grdWrite_StartEdit look at typingExpiry_ while this call runs, so it
    // is up just around it. Left set, it would keep the picker from opening for later edits.
    grdWrite->EditCellWith(typed);
    typingExpiry_ = false;
}

// Settles an expiry typed as text: a readable date is rewritten in the common short form, and
// anything else gives the cell its earlier text back, with a message unless the typed text was
// blank.
void frmWriteOption::ExpiryTyped(int col)
{
    const QString typed = grdWrite->TextMatrix(row::Expiry, col);
    zv::Date date;
    if (ReadTypedDate(typed, date)) {
        grdWrite->SetTextMatrix(row::Expiry, col, ShortDate(date));
        return;
    }
    // The cell is restored before the blank test, so both ways out leave it with the text that
    // grdWrite_StartEdit kept.
    grdWrite->SetTextMatrix(row::Expiry, col, typedFrom_);
    if (typed.trimmed().isEmpty())
        return; // nothing typed in the end: the cell as it was
    // Told once the grid's text box has closed, so the message's focus cannot commit it a second time.
    const QString message = NotADateMessage(QStringLiteral("Expiry Date of series %1").arg(col), typed);
    // The message is captured by value, because this method has returned and its locals are gone
    // when the timer fires.
    QTimer::singleShot(0, this, [message] { ShowMessage(message, zv::ui::buttons::OK, zv::ui::icon::Information); });
}

void frmWriteOption::grdWrite_AfterEdit(int r, int col)
{
    try {
        if (r == row::Expiry) {
            // Expiries have their own check, since a date is not judged by the rules for numbers
            // below.
            ExpiryTyped(col);
            return;
        }
        const QString typed = grdWrite->TextMatrix(r, col);
        if (const QString refusal = options::TypedCellRefusal(r, col, typed); !refusal.isEmpty()) {
            // "12abc" is no quantity of 0: the cell keeps its value, told once the grid's text box has closed.
            grdWrite->SetTextMatrix(r, col, typedFrom_);
            QTimer::singleShot(0, this,
                               [refusal] { ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information); });
            return;
        }
        // The accepted text is put into the form its row uses, with the user's number of decimals,
        // and written back only when that changes it.
        const QString shown = options::AfterEditText(r, typed, Decimals);
        if (shown != typed)
            grdWrite->SetTextMatrix(r, col, shown);
    } catch (const zv::Error &e) {
        Report("grdWrite_AfterEdit", e);
    }
}

void frmWriteOption::PickedDate()
{
    // The picker also sends Change when code sets its value, so a hidden picker must not write to
    // the grid. An empty picker has no date to give.
    if (!dtPick->isVisible() || dtPick->IsEmpty())
        return;
    grdWrite->SetTextMatrix(grdWrite->Row(), grdWrite->Col(), ShortDate(dtPick->DateValue()));
}

void frmWriteOption::ShowExpiriesInDateFormat()
{
    // A grid loaded from a template may have fewer rows or columns than the worksheet, so the
    // cells are formatted only if they exist. CalculateSheet deals with the wrong shape later.
    if (grdWrite->Rows() > row::Expiry && grdWrite->Cols() > options::kLastLeg)
        grdWrite->SetCell(cpCustomFormat, row::Expiry, options::kFirstLeg, row::Expiry, options::kLastLeg, DateFormat);
}

void frmWriteOption::HidePicker()
{
    // Hides without writing: the date is already in the cell by way of PickedDate. Enter, Escape,
    // loss of focus and the start of another edit all come here, and a second call changes
    // nothing.
    dtPick->setVisible(false);
}

// Brings in the fees of the broker shown and recalculates. It serves the user's choice and
// LoadExtra, which selects the broker by code.
void frmWriteOption::cmbBroker_Click()
{
    try {
        if (cmbBroker->currentIndex() < 0) {
            // No broker shown, no fees: nothing of an earlier broker may be charged.
            schedule_ = {};
            for (QLabel *l : {lblPercent, lblMinBrokerage, lblClearing_House_Fees, lblTAX})
                l->clear();
        } else {
            // The schedule and the four labels are passed together, so what the calculation uses
            // and what the labels hold come from the same broker.
            trade_entry::ShowBrokerSchedule(ChosenId(cmbBroker), schedule_,
                                            {lblPercent, lblMinBrokerage, lblClearing_House_Fees, lblTAX});
        }
        if (!blnLoading)
            CalculateSheet();
    } catch (const zv::Error &e) {
        Report("cmbBroker_Click", e);
    }
}

void frmWriteOption::cmbModel_Click()
{
    try {
        // Positions above 0 are the two binomial models. Black-Scholes at 0 and an empty selection
        // at -1 do not use steps.
        const bool binomial = cmbModel->currentIndex() > 0;
        txtBinomialsteps->setEnabled(binomial);
        if (binomial) {
            QPalette white = txtBinomialsteps->palette();
            white.setColor(QPalette::Base, Qt::white);
            txtBinomialsteps->setPalette(white);
        }
        // The sheet goes first: it refreshes the costs label, which the graph reads through
        // PayoffInputs.
        CalculateSheet();
        GraphSinglePosition();
    } catch (const zv::Error &e) {
        Report("cmbModel_Click", e);
    }
}

void frmWriteOption::cmbChartType_Click()
{
    // In the order of the entries Form_Load adds to the list. The test below leaves the chart
    // alone when nothing is selected.
    static const ChartType types[] = {ChartType::Line2D, ChartType::Line3D, ChartType::Bar3D};
    const int i = cmbChartType->currentIndex();
    if (i >= 0 && i < 3)
        chtProfit->SetType(types[i]);
}

// Looks up the code when the box is left. A known code sets the contract multiplier, replacing
// what was there, and an unknown one opens the code editor for it. An empty box does nothing.
void frmWriteOption::txtCode_LostFocus()
{
    const QString code = txtCode->text();
    if (code.isEmpty())
        return;
    try {
        const std::optional<trade_entry::SecurityCode> stored =
            trade_entry::FindSecurityCode(Globals::Portfolio(), code);
        if (stored) {
            txtSharesinoption->setText(stored->contractSize);
            return;
        }
        ShowCodeEditorFor(code);
    } catch (const zv::Error &e) {
        Report("txtCode_LostFocus", e);
    }
}

void frmWriteOption::txtVolatility_LostFocus()
{
    if (!options::VolatilityTooHigh(txtVolatility->text()))
        return;
    ShowMessage(QStringLiteral("Volatility can not be greater than 100."), zv::ui::buttons::OK,
                zv::ui::icon::Information);
    // Set to 0 before the focus goes back, so the user can leave the box again without meeting the
    // same message.
    txtVolatility->setText(QStringLiteral("0"));
    txtVolatility->setFocus();
}

// Moves the centre of the graph one way or the other using the increment box. It changes the box
// alone, and the arrow buttons draw the graph after it.
void frmWriteOption::MoveCentre(bool up)
{
    try {
        txtPriceCentre->setText(options::MovedCentre(txtPriceCentre->text(), txtGraphIncrement->text(), up, Decimals));
    } catch (const zv::Error &e) {
        Report(up ? "UpDown_UpClick" : "UpDown_DownClick", e);
    }
}

// The entry point the program resolves when the window is first opened.
extern "C" Q_DECL_EXPORT QWidget *zvNewWriteOptionWindow()
{
    // Created without a parent, so the caller takes charge of the window. The C linkage keeps the
    // function's name plain, which a lookup by name needs.
    return new frmWriteOption;
}

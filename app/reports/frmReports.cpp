/*
 * Shows the list of reports beside the boxes that narrow the chosen one, and opens, prints or
 * exports it. The groups come from a fixed table and their entries from the portfolio's catalogue;
 * choosing an entry decides which date and filter boxes are shown. On Display the state of those
 * boxes is gathered into one choice, turned into a query and formulas, and poured into a freshly
 * opened template, which becomes CurrentReport only once it is filled and laid out. Printing and
 * exporting go through the same path first and read blnAbandoned to learn whether it succeeded.
 * Group states are read on loading and written back once on unloading.
 */
#include "reports/frmReports.h"

#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Look.h"
#include "common/PeriodList.h"
#include "common/PrintReport.h"
#include "common/SettingsStore.h"
#include "common/TabOrder.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmReportsFace.h"
#include "common/faces/frmViewerFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/explorerbar/ExplorerBar.h"
#include "controls/imagelist/ImageList.h"
#include "report/Report.h"
#include "reports/ChartQueries.h"
#include "reports/ReportRowTable.h"
#include "ui/Ui.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmReports, frmReportsFace, cmdView_Click);
ZV_FACE_CHECK(frmReports, frmReportsFace, Printreport);
ZV_FACE_CHECK(frmReports, frmReportsFace, Exportreport);

using zv::controls::DatePicker;

namespace {

// The form's sizes are kept in twips and divided by Tw wherever Qt wants pixels.
constexpr int Tw = modWindows::TwipsPerPixel;
constexpr long DefaultWidth = 8325;
constexpr long DefaultHeight = 7875;
constexpr int HelpTopic = 1;
constexpr int BarWidth = 3000; // twips

// Section name shared by the reading in Form_Load and the saving in Form_Unload; the two must use
// the same one or the group states are not found again.
const QString &Settings_()
{
    static const QString s = QStringLiteral("Settings");
    return s;
}

void Log(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, frmReports::FormName(), QString::fromLatin1(routine), e, true);
}

void Tell(const QString &text, const QString &footer = QString())
{
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QString(), footer);
}

} // namespace

const QString &frmReports::FormName()
{
    return frmReportsFace::Name;
}

// The order matters: a catalogue row's groupId is the 1-based position in this table, and the
// explorer bar's groups are added in the same order. The digit in the key is not the position:
// groupId 4 lands in the group keyed "5ID". The last field is the setting that keeps the group's
// state.
const std::vector<frmReports::GroupDef> &frmReports::Groups()
{
    static const std::vector<GroupDef> g = {
        {"1ID", "Profit && Loss", "These reports provide information about the financial status of your trading",
         "ReportBar1"},
        {"2ID", "Trading Reports", "These reports provide information about your past trades", "ReportBar2"},
        {"3ID", "Banking Reports", "These reports provide information about banking transactions", "ReportBar3"},
        {"5ID", "Misc Reports", "These reports provide information about miscellaneous details form your portfolio",
         "ReportBar5"},
    };
    return g;
}

// Builds every control before Form_Load fills them, and only then lays out and orders the tabs,
// because both the bar's width and the tab order depend on the groups and entries that were
// loaded.
frmReports::frmReports(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, FormName());
    setWindowTitle(QStringLiteral("Reports"));
    setFont(Look::ProgramFont(8.25));

    // Returns the widget with its own type, so it can be created, named and stored in one
    // expression. The names also matter to code: "picRight" is looked up by findChild in the
    // layout and tab order methods.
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
    TopBar->setCaption(QStringLiteral("Reports"));
    TopBar->setEnablePrint(false);
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);

    imList3 = named(new zv::controls::ImageList(this), "imList3");
    imList3->Add(Look::Picture(QStringLiteral("menu-item.svg"), QSize(16, 16)));
    ctlExplorerBar = named(new zv::controls::ExplorerBar(this), "ctlExplorerBar");
    ctlExplorerBar->setFocusPolicy(Qt::NoFocus);
    ctlExplorerBar->SetChooseByArrows(true);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picRight"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    lblReport = named(new QLabel(QStringLiteral("No Selected Report."), panel), "lblReport");
    lblReport->setAlignment(Qt::AlignCenter);
    lblReport->setFont(Look::ProgramFont(9.75, true));
    lblReport->setAutoFillBackground(true);
    QPalette blue = lblReport->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 0x99));
    blue.setColor(QPalette::WindowText, Qt::white);
    lblReport->setPalette(blue);
    lblReport->setMinimumHeight(26);
    column->addWidget(lblReport);

    Frame = named(new QGroupBox(QStringLiteral("Report Description"), panel), "Frame");
    auto *descriptionBox = new QVBoxLayout(Frame);
    descriptionBox->setContentsMargins(8, 4, 8, 4);
    lblDescription = named(new QLabel(Frame), "lblDescription");
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setMinimumHeight(32);
    descriptionBox->addWidget(lblDescription);
    column->addWidget(Frame);

    fraDate = named(new QGroupBox(QStringLiteral("Date Range"), panel), "fraDate");
    auto *dates = new QGridLayout(fraDate);
    dates->setContentsMargins(8, 4, 8, 4);
    dates->setVerticalSpacing(3);
    cmbMonth = list(fraDate, "cmbMonth");
    dtStart = named(new DatePicker(fraDate), "dtStart");
    dtEnd = named(new DatePicker(fraDate), "dtEnd");
    DateBoxes::RefuseNonDates(dtStart, QStringLiteral("Start Date"));
    DateBoxes::RefuseNonDates(dtEnd, QStringLiteral("End Date"));
    dates->addWidget(new QLabel(QStringLiteral("Select this date range range"), fraDate), 0, 0, 1, 4);
    dates->addWidget(cmbMonth, 1, 0, 1, 4);
    lblCustom = named(new QLabel(QStringLiteral("Or select a custom date range"), fraDate), "lblCustom");
    dates->addWidget(lblCustom, 2, 0, 1, 4);
    lblFrom = named(new QLabel(QStringLiteral("From"), fraDate), "lblFrom");
    lblTo = named(new QLabel(QStringLiteral("To"), fraDate), "lblTo");
    dates->addWidget(lblFrom, 3, 0);
    dates->addWidget(dtStart, 3, 1);
    dates->addWidget(lblTo, 3, 2);
    dates->addWidget(dtEnd, 3, 3);
    dates->setColumnStretch(1, 1);
    dates->setColumnStretch(3, 1);
    column->addWidget(fraDate);

    // Frame and combo are references to the form's members, so each call both builds a titled row
    // and sets the two pointers that LoadList, menuBar_ButtonClick and Choice use later.
    auto filterFrame = [&](QGroupBox *&frame, QComboBox *&combo, const char *frameName, const char *title,
                           const char *comboName, const char *label) {
        frame = named(new QGroupBox(QString::fromLatin1(title), panel), frameName);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(8, 2, 8, 4);
        auto *l = new QLabel(QString::fromLatin1(label), frame);
        // One least width for each label, so the lists start at the same place in each frame as
        // long as the text fits in it.
        l->setMinimumWidth(100);
        row->addWidget(l);
        combo = list(frame, comboName);
        row->addWidget(combo, 1);
        column->addWidget(frame);
    };
    filterFrame(fraCode, cmbCode, "fraCode", "Security Codes", "cmbCode", "Code Filter");
    filterFrame(fraSystem, cmbSystem, "fraSystem", "Systems", "cmbSystem", "Select System");
    filterFrame(fraInstrument, cmbInstrument, "fraInstrument", "Instruments", "cmbInstrument", "Instrument Filter");
    filterFrame(fraAccount, cmbAccount, "fraAccount", "Accounts", "cmbAccount", "Account Filter");
    // A frame keeps its height when the window is short; the description gives way first.
    for (QGroupBox *f : {Frame, fraDate, fraCode, fraSystem, fraInstrument, fraAccount}) {
        f->setMinimumHeight(f->sizeHint().height());
        // Only the description shows until a report is chosen. The hidden state is more than
        // looks: Choice reads it to tell which filters apply.
        f->setVisible(f == Frame);
    }
    column->setSpacing(4);
    // Takes the spare height, so the buttons stay at the bottom while the frames above them come
    // and go.
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    cmdMore = named(new QToolButton(panel), "cmdMore");
    cmdMore->setIcon(QIcon(Look::Picture(QStringLiteral("menu-item.svg"), QSize(16, 16))));
    cmdMore->setToolTip(QStringLiteral("Display, print or export the report"));
    cmdMore->setMinimumSize(28, 25);
    cmdView = named(new QPushButton(QStringLiteral("&Display"), panel), "cmdView");
    cmdClose = named(new QPushButton(QStringLiteral("&Close"), panel), "cmdClose");
    buttons->addStretch(1);
    buttons->addWidget(cmdMore);
    buttons->addWidget(cmdView);
    buttons->addWidget(cmdClose);
    column->addLayout(buttons);

    connect(ctlExplorerBar, &zv::controls::ExplorerBar::ItemClick, this,
            [this](zv::controls::ExplorerItem *item) { menuBar_ButtonClick(item); });
    // Qt sends activated for a pick by the user even when the same entry is picked again, so
    // choosing the current month once more puts its dates back in the pickers.
    connect(cmbMonth, &QComboBox::activated, this, [this] { cmbMonth_Click(); });
    for (DatePicker *picker : {dtStart, dtEnd})
        connect(picker, &DatePicker::Change, this, [this] { DatesChosen(); });
    connect(cmdView, &QPushButton::clicked, this, [this] { cmdView_Click(); });
    connect(cmdMore, &QToolButton::clicked, this, [this] { cmdMore_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    resize(DefaultWidth / Tw, DefaultHeight / Tw);
    modWindows::Dock(this);
    Form_Load();
    // The list's width follows the reports it lists.
    arrange();
    ReportsFirstInTabOrder();
}

// Walks the focus chain once, noting the last tab stop inside the report list and collecting the
// right-hand panel's stops in their present order, then moves those behind the list. A chain of
// group A, cmbMonth, group B, cmdView becomes group A, group B, cmbMonth, cmdView.
void frmReports::ReportsFirstInTabOrder()
{
    // The list of reports stands first on the left and is the window's first choice: Tab reaches the
    // groups and their reports before the boxes and buttons on the right, and the window opens on them.
    auto *panel = findChild<QWidget *>(QStringLiteral("picRight"), Qt::FindDirectChildrenOnly);
    if (!panel)
        return;
    QWidget *last = nullptr;
    std::vector<QWidget *> boxes;
    // The focus chain is a ring, so the walk ends when it comes back to this window. It only reads
    // the chain; moving widgets during the walk could skip some or visit them twice.
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        // A widget with a focus proxy hands its focus on, so the proxy is the real stop and this
        // one is passed over.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (ctlExplorerBar->isAncestorOf(w))
            last = w;
        else if (panel->isAncestorOf(w))
            boxes.push_back(w);
    }
    // With no tab stop in the list there is nothing to put the boxes behind, and the order stays
    // as it was built.
    if (!last)
        return;
    for (QWidget *box : boxes) {
        TabOrder::After(last, box);
        // Each box becomes the anchor for the next, which keeps their order; anchoring them all on
        // the same widget would reverse it.
        last = box;
    }
    TopBar->IconsLastInTabOrder();
    // Shown while it loaded, the window may have chosen a button on the right to open on.
    if (ctlExplorerBar->GroupCount() > 0 && (!focusWidget() || !ctlExplorerBar->isAncestorOf(focusWidget())))
        ctlExplorerBar->Group(0)->setFocus(Qt::OtherFocusReason);
}

// Covers a window destroyed without a close event. The child controls still exist while this body
// runs, so the group states can still be read; after a normal close the call returns at once.
frmReports::~frmReports()
{
    Form_Unload();
}

// Fills the window in one try block: an error is logged and ends the loading there, and the window
// opens with whatever was filled by then.
void frmReports::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        StartupWindowpos(this, false, true, true, true, true, DefaultWidth, DefaultHeight);
        // Drawing is off while groups and entries are added. It has to come back on by either way
        // out, so the catch block switches it on as well.
        ctlExplorerBar->SetRedraw(false);
        ctlExplorerBar->SetItemImageList(imList3);
        for (const GroupDef &g : Groups()) {
            zv::controls::ExplorerGroup *group =
                ctlExplorerBar->AddGroup(QString::fromLatin1(g.key), QString::fromLatin1(g.caption));
            group->SetDescription(QString::fromLatin1(g.description));
            // The state is stored as text and "0" stands in when nothing was saved yet.
            group->SetState(zv::CLng(
                zv::Variant(Settings().GetSetting(Settings_(), QString::fromLatin1(g.setting), QStringLiteral("0")))));
        }
        // The number at the front of an entry key is the catalogue Key, so a Key is listed once, in
        // whichever group has it first.
        QStringList listed;
        for (const reports::CatalogueRow &row : reports::ReadCatalogue(Globals::Portfolio())) {
            const QString key = row.key + QLatin1Char('I');
            // With the four groups of the table, groupId 1 to 4 are accepted; a row with 0 or 5 is
            // left out of the list rather than reaching Group() with a bad index.
            if (row.groupId < 1 || row.groupId > int(Groups().size()) || listed.contains(key))
                continue;
            listed << key;
            ctlExplorerBar->Group(row.groupId - 1)->AddItem(key, row.showName, 0);
        }
        ctlExplorerBar->SetRedraw(true);
        lblDescription->setText(
            QStringLiteral("Select a report type from the left and then click view to print or view the report"));

        const zv::Date today = zv::Clock::Today();
        // "All" must stay entry 0 and carries no date: cmbMonth_Click, DatesChosen and Choice test
        // for index 0, and the months from entry 1 on carry theirs as item data.
        cmbMonth->addItem(QStringLiteral("All"));
        for (const zv::Date &month : reports::PeriodMonths(today))
            cmbMonth->addItem(zv::Format(zv::Variant(month), QStringLiteral("mmmm yyyy")), QVariant::fromValue(month));
        // Starts on the first listed month rather than on "All".
        SetComboIndex(cmbMonth, 1);

        zv::db::Recordset global;
        SqlText = QStringLiteral("SELECT Yourname, CompanyName FROM tblGlobal");
        global.Open(SqlText, Globals::Portfolio(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
                    zv::db::adCmdText);
        // A portfolio without a tblGlobal row is not an error; the owner and company are then left
        // as they are.
        if (!global.Eof()) {
            owner_ = NullfieldText(global.Value(QStringLiteral("Yourname")));
            company_ = NullfieldText(global.Value(QStringLiteral("CompanyName")));
        }
        global.Close();

        // LoadList catches its own errors, so a failing filter list does not stop the rest of the
        // loading.
        LoadList();
        // Lets waiting events run, so the window can be painted and take focus while its
        // constructor is still at work.
        QCoreApplication::processEvents();
        SqlText.clear();
        for (DatePicker *picker : {dtStart, dtEnd}) {
            // Without a date format set for the program the pickers keep their own.
            if (!DateFormat.isEmpty()) {
                picker->SetFormat(DatePicker::dtpCustom);
                picker->SetCustomFormat(DateFormat);
            }
        }
        // Nothing has been displayed from this window yet, so there is nothing to print or export.
        blnAbandoned = true;
    } catch (const zv::Error &e) {
        ctlExplorerBar->SetRedraw(true);
        Log("Form_Load", e);
    }
}

// Fills the four filter lists from one table of queries. Each list starts with its "All" entry,
// which is then selected, so index 0 means no filter when Choice reads it. The codes alone pass a
// second column, the exchange prefix. An error is logged and leaves the lists after it unfilled.
void frmReports::LoadList()
{
    try {
        const struct {
            QComboBox *list;
            const char *first;
            const char *sql;
            const char *id;
            const char *text;
            const char *second;
        } lists[] = {
            {cmbCode, "All Codes",
             "SELECT tblCodes.Code_ID, tblCodes.Code, tblCodes.Company, tblExchanges.ExchangePrefix FROM tblCodes "
             "INNER JOIN tblExchanges ON tblCodes.exchange_ID = tblExchanges.Exchange_ID ORDER BY tblCodes.Code",
             "Code_ID", "Code", "ExchangePrefix"},
            {cmbInstrument, "All Trades",
             "SELECT Instrument_ID, Instrument, Multipler, Active FROM tblInstruments WHERE Active = True",
             "Instrument_ID", "Instrument", nullptr},
            {cmbAccount, "All Accounts", "SELECT Active, Accountname, Account_ID FROM tblAccount WHERE Active = True",
             "Account_ID", "Accountname", nullptr},
            {cmbSystem, "All Systems", "SELECT System_ID, SystemName, Active FROM tblSystem WHERE Active = True",
             "System_ID", "SystemName", nullptr},
        };
        for (const auto &l : lists) {
            FillFilterList(l.list, QString::fromLatin1(l.first), QString::fromLatin1(l.sql), QString::fromLatin1(l.id),
                           QString::fromLatin1(l.text), l.second ? QString::fromLatin1(l.second) : QString());
            SetComboIndex(l.list, 0);
        }
    } catch (const zv::Error &e) {
        Log("LoadList", e);
    }
}

// Reached from both closeEvent and the destructor. The flag is set before the work, so the
// settings are written once even if saving fails part of the way.
void frmReports::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, DefaultWidth, DefaultHeight);
        // Both limits are needed: a load that broke off may have left fewer groups than the table
        // holds. The state goes under the setting at the same index, so the fourth group is saved
        // as "ReportBar5".
        for (int i = 0; i < ctlExplorerBar->GroupCount() && i < int(Groups().size()); ++i)
            Settings().SaveSetting(Settings_(), QString::fromLatin1(Groups()[size_t(i)].setting),
                                   QString::number(ctlExplorerBar->Group(i)->State()));
    } catch (const zv::Error &e) {
        Log("Form_Unload", e);
    }
}

// Saves first, while the controls are still there to read. A window already marked as unloaded is
// not handed to Forms::Unload again.
void frmReports::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // The close box unloads as Close does, so the next opening starts afresh.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmReports::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Places the top bar across the window, the report list below it on the left and the panel in what
// remains. There is no layout on the window itself, so every resize has to come through here.
void frmReports::arrange()
{
    const QSize least = leastSize();
    // Setting the minimum can resize the window and so call arrange again. The comparison ends
    // that: on the second pass the sizes are equal.
    if (minimumSize() != least)
        setMinimumSize(least);
    // Lays out for at least the least size, so the panel is never squeezed below what its boxes
    // need even if the window is smaller for a moment.
    const int w = std::max(width(), least.width()), h = std::max(height(), least.height());
    const int strip = ctlTopBar::HeightTwips / Tw;
    TopBar->setGeometry(0, 0, w, strip);
    const int bar = barWidth();
    ctlExplorerBar->setGeometry(0, strip, bar, std::max(0, h - strip));
    if (QWidget *panel = findChild<QWidget *>(QStringLiteral("picRight"), Qt::FindDirectChildrenOnly))
        panel->setGeometry(bar, strip, std::max(0, w - bar), std::max(0, h - strip));
}

// The height counts the top bar and the panel's boxes only, not the list of reports. Because
// hidden frames take no room in the panel's layout, the result changes with the chosen report.
QSize frmReports::leastSize() const
{
    // The list of reports at its width beside the report's boxes at the least their column lays them in.
    const auto *panel = findChild<QWidget *>(QStringLiteral("picRight"), Qt::FindDirectChildrenOnly);
    const QSize boxes = panel ? panel->minimumSizeHint() : QSize();
    return {barWidth() + boxes.width(), ctlTopBar::HeightTwips / Tw + boxes.height()};
}

// At 15 twips to the pixel the drawn width is 200 pixels, so a list that needs 230 gets 230 and
// one that needs 150 still gets 200.
int frmReports::barWidth() const
{
    // Wider where the fonts make a report's caption wider than the list was drawn for.
    return std::max(BarWidth / Tw, ctlExplorerBar->WholeWidth());
}

// Qt sends LayoutRequest when a child's size needs change, for instance when frames are shown or
// hidden. The minimum is set only when it differs, which keeps the request from feeding itself.
bool frmReports::event(QEvent *event)
{
    // The description's new text grows the column's needs: the window's least follows.
    if (event->type() == QEvent::LayoutRequest && minimumSize() != leastSize())
        setMinimumSize(leastSize());
    return QWidget::event(event);
}

void frmReports::ctlTopBar_HelpClick()
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(HelpTopic);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// Does nothing when there is no main window or it has no "mnuPrint" menu.
void frmReports::cmdMore_Click()
{
    // The report popup is the main window's, so its items reach this window through the main window.
    QMdiArea *area = modWindows::DocumentArea();
    QWidget *main = area ? area->window() : nullptr;
    // Pressed by key the menu hangs below the button rather than wherever the mouse was left.
    if (auto *menu = main ? main->findChild<QMenu *>(QStringLiteral("mnuPrint")) : nullptr)
        menu->popup(cmdMore->underMouse() ? QCursor::pos() : cmdMore->mapToGlobal(QPoint(0, cmdMore->height())));
}

// Remembers the chosen entry and fits the right-hand boxes to its catalogue row. The report itself
// is not opened here; cmdView_Click looks the row up again from selectedKey_.
void frmReports::menuBar_ButtonClick(zv::controls::ExplorerItem *item)
{
    if (!item)
        return;
    try {
        selectedKey_ = item->Key();
        lblReport->setText(zv::controls::CaptionText(item->Caption()));
        // Undoes the key built in Form_Load: "12I" gives 12.
        const int key = reports::EntryKeyNumber(selectedKey_);
        const std::optional<reports::CatalogueRow> row = reports::FindCatalogueRow(Globals::Portfolio(), key);
        if (!row)
            return;
        using reports::ReportFilter;
        // Showing or hiding a frame also switches its filter on or off for the query, since Choice
        // passes the frames' hidden state along.
        fraDate->setVisible(row->hasDate);
        // A report of one day asks for that day alone.
        const bool oneDay = reports::AsksOneDay(key);
        // Only the end picker remains for a one-day report, relabelled to suit. Both labels are
        // set on each choice, so the wording of the previous report does not linger.
        lblFrom->setVisible(!oneDay);
        dtStart->setVisible(!oneDay);
        lblTo->setText(oneDay ? QStringLiteral("As at") : QStringLiteral("To"));
        lblCustom->setText(oneDay ? QStringLiteral("Or select a day")
                                  : QStringLiteral("Or select a custom date range"));
        // A filter needs two yeses: the catalogue row must ask for it and the report's rows must
        // carry the field to filter on.
        fraCode->setVisible(row->hasCode && reports::RowsCarry(key, ReportFilter::Code));
        fraSystem->setVisible(row->hasSystem && reports::RowsCarry(key, ReportFilter::System));
        fraAccount->setVisible(row->hasAccount && reports::RowsCarry(key, ReportFilter::Account));
        fraInstrument->setVisible(row->hasInstrument && reports::RowsCarry(key, ReportFilter::Instrument));
        cmdView->setVisible(true);
        lblDescription->setText(row->description);
    } catch (const zv::Error &e) {
        Log("menuBar_ButtonClick", e);
    }
}

// "All" disables the pickers, whose dates then no longer count; a month enables them and fills in
// its first and last day, so February 2024 gives the 1st and the 29th.
void frmReports::cmbMonth_Click()
{
    try {
        if (cmbMonth->currentIndex() == 0) {
            dtStart->setEnabled(false);
            dtEnd->setEnabled(false);
            return;
        }
        dtStart->setEnabled(true);
        dtEnd->setEnabled(true);
        const zv::Date month = cmbMonth->currentData().value<zv::Date>();
        // Setting a picker can raise Change and so reach DatesChosen. Between the two calls the
        // range is a new start with an old end, which would rename the month just picked; the flag
        // holds that off and is restored even if SetValue throws.
        const QScopedValueRollback<bool> showing(showingMonth_, true);
        dtStart->SetValue(reports::FirstOfMonth(month));
        dtEnd->SetValue(reports::LastDayOfMonth(month));
    } catch (const zv::Error &e) {
        Log("cmbMonth_Click", e);
    }
}

// Keeps the month list in step with a range chosen in the pickers. It stands aside while
// cmbMonth_Click is filling them and while "All" is selected.
void frmReports::DatesChosen()
{
    if (showingMonth_ || cmbMonth->currentIndex() == 0)
        return;
    // Shown only: the report takes the pickers' range, and a month picked later sets them again.
    PeriodList::NameTheRange(cmbMonth, dtStart->DateValue().ToQDate(), dtEnd->DateValue().ToQDate(), [this](int item) {
        // "All" has no month, so it answers with an invalid date that matches no range.
        return item >= 1 ? cmbMonth->itemData(item).value<zv::Date>().ToQDate() : QDate();
    });
}

// Takes a snapshot of the window, so the query is built from plain values and never touches the
// controls.
reports::ReportChoice frmReports::Choice() const
{
    auto filter = [](const QComboBox *list) {
        reports::ReportFilterChoice c;
        c.index = list->currentIndex();
        // Both the "All" entry at 0 and an empty list at -1 give id 0; a real entry gives the id
        // stored with it.
        c.id = c.index > 0 ? ChosenId(list) : 0;
        c.text = list->currentText();
        return c;
    };
    reports::ReportChoice c;
    c.entryKey = selectedKey_;
    c.allDates = cmbMonth->currentIndex() == 0;
    c.start = dtStart->DateValue();
    c.end = dtEnd->DateValue();
    // isHidden looks at the frame's own flag. isVisible would also be false whenever the window
    // around it is not on screen, and the filters would be lost.
    c.dateShown = !fraDate->isHidden();
    c.codeShown = !fraCode->isHidden();
    c.accountShown = !fraAccount->isHidden();
    c.systemShown = !fraSystem->isHidden();
    c.instrumentShown = !fraInstrument->isHidden();
    c.code = filter(cmbCode);
    c.account = filter(cmbAccount);
    c.system = filter(cmbSystem);
    c.instrument = filter(cmbInstrument);
    c.owner = owner_;
    c.company = company_;
    c.portfolioPath = PortfolioPath;
    return c;
}

// Fills the template that cmdView_Click has put in opened_ with formulas, title and rows. True
// means the report can be laid out. False means stop, and the user has by then been told of
// reversed dates or an empty result, while errors are in the log.
bool frmReports::SetDataForReport(zv::report::Task &task)
{
    if (!opened_)
        return false;
    reports::ReportData data;
    try {
        data = reports::SelectReportData(Choice());
    } catch (const zv::Error &e) {
        Log("SetSql", e);
        return false;
    }
    using Kind = reports::ReportData::Kind;
    if (data.kind == Kind::ReversedDates) {
        // The wait cursor is cleared before a message, or the user would face the box with an
        // hourglass.
        modWindows::ClearWaitCursors();
        Tell(reports::ReversedDatesMessage());
        return false;
    }
    if (data.kind == Kind::None)
        return false;
    SqlText = data.kind == Kind::Stored ? QStringLiteral("NO SQL") : data.sql;
    try {
        // A formula the template lacks ends the setting there; the report is still shown.
        for (const reports::ReportFormula &f : data.formulas) {
            // A formula without a name is addressed by its position in the template.
            if (f.name.isEmpty())
                opened_->SetFormulaText(f.position, f.text);
            else
                opened_->SetFormulaText(f.name, f.text);
        }
        if (!data.title.isEmpty())
            opened_->SetTitle(data.title);
    } catch (const zv::Error &e) {
        modWindows::ClearWaitCursors();
        Log("SetSql", e);
    }
    // A stored report gets its formulas and title but no rows from here, so no query is run and no
    // empty-result message can appear.
    if (data.kind == Kind::Stored)
        return true;
    try {
        SqlText = data.sql;
        task.Phase(QStringLiteral("Running the query"));
        zv::db::Recordset rs;
        rs.Open(data.sql, Globals::Portfolio(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                data.params);
        // WorkedRows is given the open recordset and may return rows of its own. When it does,
        // those decide whether the report is empty, as the recordset may already have been read
        // through; otherwise Eof decides.
        const std::optional<reports::ReportRows> worked = reports::WorkedRows(Globals::Portfolio(), data, rs);
        if (worked ? worked->rows.empty() : rs.Eof()) {
            modWindows::ClearWaitCursors();
            Tell(reports::NoRowsMessage());
            return false;
        }
        if (worked)
            opened_->SetDataSource(reports::RowTableOf(*worked));
        else
            opened_->SetDataSource(rs);
        return true;
    } catch (const zv::Error &e) {
        modWindows::ClearWaitCursors();
        // Cancelling is the user's own choice, so it ends the report without an entry in the log.
        if (e.Number() != zv::report::err::Cancelled)
            Log("SetDataForReport", e);
        return false;
    }
}

// Opens the chosen report's template, fills it, lays it out and hands it to the viewer.
// Printreport and Exportreport call it too, and it reports success to them through blnAbandoned
// and CurrentReport.
void frmReports::cmdView_Click()
{
    const int key = reports::EntryKeyNumber(selectedKey_);
    if (key <= 0) {
        Tell(QStringLiteral("Please select a report to view from the list on the left hand side."));
        return;
    }
    // Set before anything can fail, so each early return below leaves it true. CurrentReport may
    // still hold an earlier report, and without this flag that one would be printed or exported
    // instead.
    blnAbandoned = true;
    modWindows::WaitCursor hourglass;
    try {
        const std::optional<reports::CatalogueRow> row = reports::FindCatalogueRow(Globals::Portfolio(), key);
        if (!row)
            return;
        const QString path = printreport::TemplatePath(row->reportName);
        if (!FileExists(path)) {
            modWindows::ClearWaitCursors();
            printreport::TellMissingTemplate();
            return;
        }
        // Made the current report only once it is filled, so File > "Print" never gets a template
        // without its rows.
        opened_ = printreport::OpenTemplate(path);
        // A second owner: opened_ is dropped as soon as the filling is done, and this pointer
        // carries the report on to the viewer.
        std::shared_ptr<zv::report::Report> report = opened_;
        {
            // A long report is read, ordered and laid out under one progress window, shown a moment after
            // the click whichever of them is under way; cancelled, nothing is shown or printed.
            zv::report::Task task(*report, QStringLiteral("Preparing"));
            const bool filled = SetDataForReport(task);
            // Dropped whether or not the filling succeeded, so opened_ is set only while a report
            // is being filled.
            opened_.reset();
            if (!filled || !report->Prepare())
                return;
        }
        // Both are set only after Prepare succeeds; a cancelled or empty report leaves the
        // previous CurrentReport in place.
        CurrentReport = report;
        blnAbandoned = false;
        frmViewerFace::ShowReport(report, FormName(), QStringLiteral("cmdView_Click"));
    } catch (const zv::Error &e) {
        opened_.reset();
        modWindows::ClearWaitCursors();
        Log("cmdView_Click", e);
    }
}

// Displays the report first and prints that same one, so the viewer opens as well.
void frmReports::Printreport()
{
    try {
        cmdView_Click();
        if (blnAbandoned || !CurrentReport)
            return;
        // Lets the viewer just opened paint itself before printing keeps the program busy.
        QCoreApplication::processEvents();
        modWindows::WaitCursor hourglass;
        CurrentReport->PrintOut(false);
    } catch (const zv::Error &e) {
        printreport::LogFailure(capplog::Form, FormName(), QStringLiteral("PrintReport"), e);
    }
}

// Like Printreport, shows the report first and then exports what was shown.
void frmReports::Exportreport()
{
    try {
        cmdView_Click();
        if (blnAbandoned || !CurrentReport)
            return;
        QCoreApplication::processEvents();
        printreport::ExportReport(*CurrentReport, this);
    } catch (const zv::Error &e) {
        modWindows::ClearWaitCursors();
        // Only a failed export gets the message with the support address in its footer; other
        // errors go to the log.
        if (e.Number() == zv::report::err::ExportFailed) {
            const QString support = App::SupportEmail();
            Tell(QStringLiteral(
                     "There was an error exporting the report. Please contact support with the details of the error."),
                 support);
            return;
        }
        Log("ExportReport", e);
    }
}

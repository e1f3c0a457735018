#include "cash/frmBanking.h"

#include "cash/BankEntry.h"
#include "cash/CashRegister.h"
#include "cash/HelpTopic.h"
#include "cash/frmAddBankingFace.h"
#include "common/DateBoxes.h"
#include "common/FitText.h"
#include "common/Globals.h"
#include "common/GridExport.h"
#include "common/Look.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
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
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <vector>

// The names the face promises its callers.
ZV_FACE_CHECK(frmBanking, frmBankingFace, LoadGrid);

namespace {

using namespace zv::controls;

const QString kModule = frmBankingFace::Name;
constexpr long kDefaultWidth = 10515;
constexpr long kDefaultHeight = 6390;
constexpr int kMonths = 31;
// The notes give room to other columns down to this width, in twips.
constexpr int kLeastNotes = 1500;

struct ColumnLayout {
    const char *heading;
    bool hidden;
    double width; // of the grid's width; 0 with `hidden` keeps the default
    int dataType;
    const char *format;
};

constexpr ColumnLayout kColumns[frmBanking::ColumnCount] = {
    {"Log_ID", true, 0, dtEmpty, ""},        {"Withdrawals", false, 0.10, dtEmpty, ""},
    {"Deposits", false, 0.10, dtEmpty, ""},  {"Transaction Type", false, 0.14, dtEmpty, ""},
    {"Fees", false, 0, dtEmpty, "currency"}, {"Balance", false, 0.10, dtEmpty, ""},
    {"Bank_ID", true, 0, dtEmpty, ""},       {"Date", false, 0.10, dtDate, ""},
    {"Notes", false, 0.23, dtEmpty, ""},     {"Auto", true, 0, dtEmpty, ""},
    {"Edit", false, 0.06, dtEmpty, ""},      {"Delete", false, 0.06, dtEmpty, ""},
    {"Trans_ID", true, 0, dtEmpty, ""},      {"Account", false, 0.09, dtEmpty, ""},
};

QPixmap CellPicture(const char *name)
{
    return Look::Picture(QString::fromLatin1(name), QSize(16, 16));
}

QString Money(const zv::Variant &value)
{
    return zv::FormatCurrency(FieldValue(value), 2);
}

// A picker's day without its time, as the period's bounds are compared.
zv::Date DayOf(const zv::controls::DatePicker *picker)
{
    const zv::Date d = picker->DateValue();
    return zv::Date::FromYMD(d.Year(), d.Month(), d.Day());
}

void Place(QWidget *w, int left, int top, int width, int height)
{
    if (w)
        w->setGeometry(Twips::ToPixels(left), Twips::ToPixels(top), Twips::ToPixels(width), Twips::ToPixels(height));
}

} // namespace

frmBanking::frmBanking(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Banking"));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Banking"));
    TopBar->setEnablePrint(true);
    TopBar->setEnableDisplay(false);

    grdBank = new Grid(this);
    grdBank->setObjectName(QStringLiteral("grdBank"));
    // The widths were drawn for the program's 8-point face.
    grdBank->setFont(Look::ProgramFont(8));
    FitText::OwnColumns(grdBank);

    fraMonth = new QWidget(this);
    fraMonth->setObjectName(QStringLiteral("fraMonth"));
    fraMonth->setFont(Look::ProgramFont(8));
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, fraMonth);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lblMonth_ = label("lblMonth", QStringLiteral("Transactions from"));
    lblOr_ = label("lblOr", QStringLiteral("or select"));
    lblTo_ = label("lblTo", QStringLiteral("to"));
    lblTo_->setAlignment(Qt::AlignCenter);
    lblAccount_ = label("lblAccount", QStringLiteral("For Account"));
    cmbMonth = new QComboBox(fraMonth);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    dtStartDate = new DatePicker(fraMonth);
    dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
    dtEndDate = new DatePicker(fraMonth);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    DateBoxes::RefuseNonDates(dtStartDate, QStringLiteral("Start Date"));
    DateBoxes::RefuseNonDates(dtEndDate, QStringLiteral("End Date"));
    cmbAccount = new QComboBox(fraMonth);
    cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
    cmdAdd = new QPushButton(QStringLiteral("&Add"), fraMonth);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), fraMonth);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    connect(cmbMonth, &QComboBox::activated, this, [this] { cmbMonth_Click(); });
    connect(cmbAccount, &QComboBox::activated, this, [this] { LoadGrid(); });
    // A date typed and taken applies as a picked one does.
    for (DatePicker *picker : {dtStartDate, dtEndDate}) {
        connect(picker, &DatePicker::CloseUp, this, [this] { LoadGrid(); });
        connect(picker, &DatePicker::DateTyped, this, [this] { LoadGrid(); });
    }
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(grdBank, &Grid::Click, this, [this] { grdBank_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(46); });
    connect(TopBar, &ctlTopBar::Printreport, this, [this] { ctlTopBar_Printreport(); });
    connect(TopBar, &ctlTopBar::Exportreport, this,
            [this] { GridExport::ExportGrid(*grdBank, kModule, QStringLiteral("ctlTopBar_Exportreport"), this); });

    resize(Twips::ToPixels(kDefaultWidth), Twips::ToPixels(kDefaultHeight));
    modWindows::Dock(this);
    Form_Load();
}

frmBanking::~frmBanking()
{
    saveState();
}

QString frmBanking::LayoutFile()
{
    return WorkingPath + QStringLiteral("Layouts/Banking.zsf");
}

void frmBanking::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        StartupWindowpos(this, false, true, true, true, true, kDefaultWidth, kDefaultHeight);
        // The column widths are fractions of the grid as placed now.
        resizeEvent(nullptr);

        bool loaded = false;
        if (!WorkingPath.isEmpty() && QFile::exists(LayoutFile())) {
            try {
                grdBank->LoadGrid(LayoutFile());
                // A file of another shape would put the texts under the wrong headings.
                loaded = grdBank->Cols() == ColumnCount && grdBank->FixedRows() == 1;
            } catch (const zv::Error &) {
                // A file the grid refuses is set aside: the default layout replaces it at close.
            }
        }
        if (loaded)
            grdBank->SetRows(1);
        else
            DefaultLayout();
        grdBank->SetExplorerBar(ebNone);

        FillList(cmbAccount,
                 QStringLiteral("SELECT Account_ID, Accountname FROM tblAccount WHERE Active = True "
                                "ORDER BY Accountname"),
                 QStringLiteral("Account_ID"), QStringLiteral("Accountname"));
        // The pickers show today until the month is chosen below.
        dtStartDate->SetValue(zv::Clock::Today());
        dtEndDate->SetValue(zv::Clock::Today());
        SelectComboByData(DefaultAccountId, cmbAccount);

        cmbMonth->clear();
        cmbMonth->addItem(QStringLiteral("Custom"), QVariant(0));
        const zv::Date today = zv::Clock::Today();
        for (int item = 1; item <= kMonths; ++item) {
            const zv::Date month = cash::MonthItemDate(item, today);
            cmbMonth->addItem(zv::Format(zv::Variant(month), QStringLiteral("mmmm yyyy")),
                              QVariant(qlonglong(month.DayNumber())));
        }

        for (DatePicker *picker : {dtStartDate, dtEndDate}) {
            picker->SetFormat(DatePicker::dtpCustom);
            picker->SetCustomFormat(DateFormat);
        }
        SetComboIndex(cmbMonth, 1);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmBanking::DefaultLayout()
{
    grdBank->Clear();
    grdBank->SetCols(ColumnCount);
    grdBank->SetRows(1);
    grdBank->SetFixedRows(1);
    grdBank->SetFixedCols(0);
    grdBank->SetRowHeight(0, 450);
    const double gridTwips = Twips::FromPixels(grdBank->width());
    for (int c = 0; c < ColumnCount; ++c) {
        const ColumnLayout &column = kColumns[c];
        grdBank->SetTextMatrix(0, c, QString::fromLatin1(column.heading));
        grdBank->SetColHidden(c, column.hidden);
        if (column.width > 0 || !column.hidden)
            grdBank->SetColWidth(c, static_cast<int>(std::lround(gridTwips * column.width)));
        grdBank->SetColFormat(c, QString::fromLatin1(column.format));
        if (column.dataType != dtEmpty)
            grdBank->SetColDataType(c, column.dataType);
    }
    grdBank->SetCell(cpFontSize, 0, colLogId, 0, colDate, QVariant(8.0));
    grdBank->SetCell(cpAlignment, 0, colLogId, 0, colDate, QVariant(int(alignCenterCenter)));
    for (int c = colLogId; c <= colDate; ++c)
        grdBank->SetColAlignment(c, alignRightCenter);
    grdBank->SetColAlignment(colType, alignLeftCenter);
    grdBank->SetColAlignment(colEdit, alignCenterCenter);
    grdBank->SetColAlignment(colDelete, alignCenterCenter);
    grdBank->SetExplorerBar(ebNone);
}

void frmBanking::cmbMonth_Click()
{
    const int item = cmbMonth->currentIndex();
    if (item < 0)
        return;
    const bool custom = item == 0;
    dtStartDate->setEnabled(custom);
    dtEndDate->setEnabled(custom);
    if (!custom) {
        const zv::Date month(static_cast<double>(cmbMonth->itemData(item).toLongLong()));
        dtStartDate->SetValue(cash::FirstOfMonth(month));
        dtEndDate->SetValue(cash::EndOfMonth(month));
    }
    LoadGrid();
}

void frmBanking::LoadGrid()
{
    if (cmbAccount->currentIndex() < 0)
        return;
    modWindows::WaitCursor hourglass;
    const int redraw = grdBank->Redraw();
    try {
        zv::db::Recordset rs;
        cash::OpenRegister(rs, ChosenId(cmbAccount), DayOf(dtStartDate), DayOf(dtEndDate));
        grdBank->SetRedraw(redrawNone);
        grdBank->SetRows(1);
        // Sized once: a register holds a trader's whole ledger.
        grdBank->SetRows(1 + int(rs.RecordCount()));
        const QPixmap edit = CellPicture("grid-edit.svg");
        const QPixmap remove = CellPicture("grid-delete.svg");
        const QString unmanaged = QStringLiteral("-");
        // Lines come by date, so a day's text is made once for all its lines.
        zv::Variant day;
        QString dayText;
        double daySerial = std::nan("");
        int r = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            ++r;
            const auto put = [this, r](int col, const QString &text) {
                if (!text.isEmpty())
                    grdBank->SetTextMatrix(r, col, text);
            };
            const QString bankText = NullfieldText(rs.Fields(5).Value());
            put(colLogId, zv::CStr(rs.Fields(0).Value()));
            put(colWithdrawals, Money(rs.Fields(1).Value()));
            put(colDeposits, Money(rs.Fields(2).Value()));
            put(colType, NullfieldText(rs.Fields(3).Value()));
            put(colBalance, Money(rs.Fields(4).Value()));
            put(colBankId, bankText);
            const zv::Variant date = rs.Fields(6).Value();
            if (r == 1 || !(date == day)) {
                day = date;
                dayText = zv::FormatPicture(date, DateFormat);
                daySerial = date.IsDate() ? std::floor(zv::CDate(date).Serial()) : std::nan("");
            }
            // The day goes with its text, so an export writes a date whatever the date form.
            if (!dayText.isEmpty() && !std::isnan(daySerial))
                grdBank->SetTextMatrix(r, colDate, dayText, daySerial);
            else
                put(colDate, dayText);
            put(colNotes, NullfieldText(rs.Fields(7).Value()));
            put(colTransId, NullfieldText(rs.Fields(8).Value()));
            put(colAccount, NullfieldText(rs.Fields(9).Value()));
            if (zv::Val(bankText) != 0) {
                grdBank->SetCell(cpPicture, r, colEdit, edit);
                grdBank->SetCell(cpPictureAlignment, r, colEdit, int(alignCenterCenter));
                grdBank->SetCell(cpPicture, r, colDelete, remove);
                grdBank->SetCell(cpPictureAlignment, r, colDelete, int(alignCenterCenter));
            } else {
                put(colEdit, unmanaged);
                put(colDelete, unmanaged);
            }
        }
        rs.Close();
        const int last = grdBank->Rows() - 1;
        if (last >= 1) {
            // The account's balance at the end of the period.
            grdBank->SetCell(cpFontBold, last, colBalance, true);
            grdBank->SetCell(cpForeColor, last, colBalance, qlonglong(RGBColor(0, 0, 255)));
        }
    } catch (const zv::Error &e) {
        grdBank->SetRedraw(redraw);
        LogToAppLog(capplog::Form, kModule, QStringLiteral("LoadGrid"), e);
        return;
    }
    FitColumns();
    grdBank->SetRedraw(redraw);
}

void frmBanking::FitColumns()
{
    // A column too narrow for the texts it now shows is widened once, and the layout stored at close
    // keeps that width; a layout whose columns fit is left as it was read. What the widening takes
    // beyond the grid comes out of the notes, so no column is pushed out of sight.
    std::vector<int> before(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        before[std::size_t(c)] = grdBank->ColWidth(c);
    // The notes are not fitted: they take what the others leave, cut where they must. A running balance
    // may grow to its widest on any row, and a large amount may come on any: every row is measured.
    const bool notesHidden = grdBank->ColHidden(colNotes);
    grdBank->SetColHidden(colNotes, true);
    grdBank->WidenColumnsToText(grdBank->Rows());
    grdBank->SetColHidden(colNotes, notesHidden);
    int shown = 0;
    bool widened = false;
    for (int c = 0; c < ColumnCount; ++c) {
        if (grdBank->ColHidden(c))
            continue;
        shown += grdBank->ColWidth(c);
        widened = widened || grdBank->ColWidth(c) != before[std::size_t(c)];
    }
    if (!widened)
        return;
    // The room inside the grid's frame, a vertical scroll bar's kept aside, as the grid is placed now
    // (it need not be on show yet).
    const QTableView *view = grdBank->View();
    const int roomPx = grdBank->width() - 2 * view->frameWidth() -
                       view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int over = shown - static_cast<int>(Twips::FromPixels(roomPx));
    const int notes = grdBank->ColWidth(colNotes);
    const int least = std::min(notes, kLeastNotes);
    if (over > 0 && !grdBank->ColHidden(colNotes))
        grdBank->SetColWidth(colNotes, std::max(least, notes - over));
}

void frmBanking::cmdAdd_Click()
{
    try {
        // An entry window already open comes to the front as it is; a new one opens on the account shown.
        const bool open = IsFormLoaded(frmAddBankingFace::Name);
        QWidget *entry = Forms::LoadFormFor(frmAddBankingFace::Name, kModule, QStringLiteral("cmdAdd_Click"));
        if (!entry)
            return;
        if (!open && cmbAccount->currentIndex() >= 0)
            frmAddBankingFace::ForAccount(entry, ChosenId(cmbAccount));
        modWindows::ShowInFront(entry);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdAdd_Click"), e);
    }
}

void frmBanking::grdBank_Click()
{
    const int row = grdBank->Row();
    const int col = grdBank->Col();
    if (row < 1 || row >= grdBank->Rows() || (col != colEdit && col != colDelete))
        return;
    const auto bankId = static_cast<std::int32_t>(zv::Val(grdBank->TextMatrix(row, colBankId)));
    if (bankId == 0)
        return;
    try {
        if (col == colEdit) {
            QWidget *entry = Forms::LoadFormFor(frmAddBankingFace::Name, kModule, QStringLiteral("grdBank_Click"));
            if (!entry)
                return;
            frmAddBankingFace::Edit(entry, bankId);
            modWindows::ShowInFront(entry);
            return;
        }
        if (ShowMessage(QStringLiteral("Are you sure you want to DELETE this transaction? Once deleted it can not be "
                                       "reversed."),
                        zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::Yes)
            return;
        const auto logId = static_cast<std::int32_t>(zv::Val(grdBank->TextMatrix(row, colLogId)));
        if (cash::RemoveBankLine(logId, kModule, QStringLiteral("grdBank_Click")))
            LoadGrid();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("grdBank_Click"), e);
    }
}

bool frmBanking::PrintTo(QPrinter &printer, bool askFirst)
{
    printer.setDocName(QStringLiteral("Banking"));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (askFirst) {
        zv::ui::PrintRequest request;
        request.printer = &printer;
        request.owner = this;
        if (!zv::ui::ShowPrinter(request))
            return false;
    }
    // The dialog's choice of orientation stands.
    return grdBank->PrintGrid(printer, QStringLiteral("Banking"), 0, 400, 400);
}

void frmBanking::ctlTopBar_Printreport()
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        PrintTo(printer, true);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ctlTopBar_Printreport"), e);
    }
}

void frmBanking::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    // Within the strip: the month on the first line, the dates on the second; the account on the first
    // line above the buttons.
    Place(lblMonth_, 30, 60, 1550, 330);
    Place(cmbMonth, 1640, 60, 2000, 330);
    Place(lblOr_, 30, 480, 1550, 330);
    Place(dtStartDate, 1640, 480, 1800, 330);
    Place(lblTo_, 3450, 480, 300, 330);
    Place(dtEndDate, 3760, 480, 1800, 330);
    // The least size that lays nothing over anything: the account and the buttons at the right keep clear
    // of the month and the dates at the left, and the grid keeps a few rows.
    const int label = std::max(Twips::ToPixels(1100), lblAccount_->minimumWidth());
    const int gap = Twips::ToPixels(100);
    const QSize least(std::max({cmbMonth->geometry().right() + 1 + 2 * gap + label + Twips::ToPixels(4500),
                                dtEndDate->geometry().right() + 1 + gap + Twips::ToPixels(4500)}),
                      Twips::ToPixels(3300));
    if (minimumSize() != least)
        setMinimumSize(least);
    const int width = static_cast<int>(Twips::FromPixels(std::max(this->width(), least.width())));
    const int height = static_cast<int>(Twips::FromPixels(std::max(this->height(), least.height())));
    const int top = Twips::FromPixels(TopBar->sizeHint().height());
    TopBar->setGeometry(0, 0, Twips::ToPixels(width), Twips::ToPixels(top));
    Place(grdBank, 80, 480, width - 140, height - 1500);
    Place(fraMonth, 0, height - 900, width, 900);
    lblAccount_->setGeometry(Twips::ToPixels(width - 4500) - gap - label, Twips::ToPixels(60), label,
                             Twips::ToPixels(330));
    Place(cmbAccount, width - 4500, 60, 4400, 330);
    Place(cmdAdd, width - 4500, 450, 2100, 375);
    Place(cmdClose, width - 2200, 450, 2100, 375);
}

void frmBanking::saveState()
{
    if (saved_)
        return;
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, kDefaultWidth, kDefaultHeight);
    // One file serves every portfolio: it keeps the layout, never one portfolio's lines.
    if (WorkingPath.isEmpty())
        return;
    try {
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        grdBank->SetRows(1);
        grdBank->SaveGrid(LayoutFile());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e, false);
    }
}

void frmBanking::closeEvent(QCloseEvent *event)
{
    saveState();
    QWidget::closeEvent(event);
}

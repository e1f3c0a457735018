#include "journal/frmWatchList.h"

#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Look.h"
#include "common/PrintReport.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "journal/WatchStore.h"

#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cmath>

using namespace zv::controls;

namespace {

const QString kModule = QStringLiteral("frmWatchList");
constexpr int Tw = modWindows::TwipsPerPixel;

enum Column { colId = 0, colNew = 1, colDelete = 2, colCode = 3, colDate = 4, colReason = 5, colType = 6, colCount };
// Each column's share of the grid's width in the built-in setup.
constexpr double kShares[colCount] = {0, 0.04, 0.04, 0.10, 0.10, 0.50, 0.08};
constexpr long kGrey = 0x808080;

void Place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(left / Tw, top / Tw, std::max(0, width / Tw), std::max(0, height / Tw));
}

} // namespace

frmWatchList::frmWatchList(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setProperty("Tag", QStringLiteral("WatchList"));
    setWindowTitle(QStringLiteral("Watch List"));
    setFont(Look::ProgramFont(8.25));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Watch List"));
    TopBar->setEnablePrint(true);

    grdWatch = new Grid(this);
    grdWatch->setObjectName(QStringLiteral("grdWatch"));
    Place(grdWatch, 75, 750, 10950, 3495);

    btnCancel = new QPushButton(QStringLiteral("&Save and Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFont(Look::ProgramFont(9));
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 8925, 4365, 2070, 315);

    dtPick = new DatePicker(this);
    dtPick->setObjectName(QStringLiteral("dtPick"));
    Place(dtPick, 4515, 4365, 1875, 315);
    dtPick->SetFormat(DatePicker::dtpCustom);
    dtPick->SetCustomFormat(DateFormat);
    dtPick->setVisible(false);

    imgNew_ = Look::Picture(QStringLiteral("grid-add.svg"), QSize(18, 18));

    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });
    connect(TopBar, &ctlTopBar::DisplayReport, this, [this] { Report(printreport::View, "ctlTopBar_DisplayReport"); });
    connect(TopBar, &ctlTopBar::Printreport, this, [this] { Report(printreport::Print, "ctlTopBar_Printreport"); });
    connect(TopBar, &ctlTopBar::Exportreport, this, [this] { Report(printreport::Export, "ctlTopBar_Exportreport"); });

    connect(grdWatch, &Grid::BeforeEdit, this,
            [this](int r, int c, bool &cancel) { grdWatch_BeforeEdit(r, c, cancel); });
    connect(grdWatch, &Grid::StartEdit, this, [this](int r, int c, bool &cancel) { grdWatch_StartEdit(r, c, cancel); });
    connect(grdWatch, &Grid::AfterEdit, this, [this](int r, int c) { grdWatch_AfterEdit(r, c); });
    connect(grdWatch, &Grid::Click, this, [this] { grdWatch_Click(); });
    connect(grdWatch, &Grid::DblClick, this, [this] { grdWatch_DblClick(); });
    connect(grdWatch, &Grid::EnterCell, this, [this] { grdWatch_EnterCell(); });
    connect(grdWatch, &Grid::LeaveCell, this, [this] { grdWatch_LeaveCell(); });
    connect(grdWatch, &Grid::KeyPressEdit, this, [this](int, int, int &) { grdWatch_KeyPressEdit(); });
    // Tab out of a cell's text box starts the next cell's edit: a date cell reached so takes typing, as
    // one clicked does, with no calendar over it.
    connect(grdWatch, &Grid::KeyDownEdit, this, [this](int, int, int &keyCode, int) {
        if (keyCode != 9)
            return;
        tabbedIn_ = true;
        QTimer::singleShot(0, this, [this] { tabbedIn_ = false; });
    });
    connect(grdWatch, &Grid::MouseMove, this, [this](int, int, double, double) { grdWatch_MouseMove(); });
    // The picker stands over a cell: the grid must not move under it.
    connect(grdWatch, &Grid::BeforeScroll, this,
            [this](int, int, int, int, bool &cancel) { cancel = cancel || dtPick->isVisible(); });
    connect(grdWatch, &Grid::BeforeUserResize, this,
            [this](int, int, bool &cancel) { cancel = cancel || dtPick->isVisible(); });

    connect(dtPick, &DatePicker::Click, this, [this] { dtPick_Click(); });
    connect(dtPick, &DatePicker::CloseUp, this, [this] { dtPick_CloseUp(); });
    connect(dtPick, &DatePicker::KeyDown, this, [this](int &key, int) { dtPick_KeyDown(key); });
    connect(dtPick, &DatePicker::LostFocus, this, [this] { dtPick_LostFocus(); });
    // A date typed into the picker and taken (Enter, or the focus moving on) is the cell's date.
    connect(dtPick, &DatePicker::Change, this, [this] {
        if (dtPick->isVisible() && grdWatch->Row() > 0 && !dtPick->IsEmpty())
            SetDateCell(grdWatch->Row(), QVariant(dtPick->DateValue().Serial()));
    });
    DateBoxes::RefuseNonDatesInCell(dtPick, [this] { return QStringLiteral("Date of row %1").arg(grdWatch->Row()); });
    grdWatch->View()->installEventFilter(this);
    grdWatch->View()->viewport()->installEventFilter(this);
    for (QWidget *part : dtPick->findChildren<QLineEdit *>())
        part->installEventFilter(this);

    resize(11970 / Tw, 5175 / Tw);
    modWindows::Dock(this);
}

frmWatchList::~frmWatchList()
{
    Form_Unload();
}

void frmWatchList::Log(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

QString frmWatchList::LayoutPath()
{
    return WorkingPath + QStringLiteral("Layouts/") + journal::WatchLayoutFile;
}

// ---- loading and unloading

void frmWatchList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!loaded_)
        Form_Load();
}

void frmWatchList::Form_Load()
{
    loaded_ = true;
    try {
        StartupWindowpos(this, false, true, true, true, true, 12000, 4740);
        dtPick->SetCustomFormat(DateFormat);
        if (!LoadLayout())
            GridSetup();
        grdWatch->SetRows(1);
        reportSql_ = journal::WatchReportSql();
        for (const journal::WatchEntry &e : journal::ReadWatchEntries(Globals::Portfolio())) {
            AddEntryRow(QString::number(e.watchId), e.code,
                        e.watchDate.IsDate() ? QVariant(zv::CDate(e.watchDate).Serial()) : QVariant(), e.reason,
                        zv::CLng(FieldValue(e.instrumentId)) == 0 ? QString() : zv::CStr(e.instrumentId));
        }
        if (grdWatch->Rows() == 1)
            grdWatch->SetRows(2);
        grdWatch->SetCell(cpPicture, grdWatch->Rows() - 1, colNew, imgNew_);
        RememberStored();
    } catch (const zv::Error &e) {
        Log("Form_Load", e);
    }
    resizeEvent(nullptr);
}

// The file's layout, with the Type list read afresh; false when there is no usable file.
bool frmWatchList::LoadLayout()
{
    const QString path = LayoutPath();
    if (!FileExists(path))
        return false;
    try {
        grdWatch->LoadGrid(path, fileAll);
        if (grdWatch->Cols() != colCount || grdWatch->FixedRows() != 1 || grdWatch->FixedCols() != 0 ||
            grdWatch->ColDataType(colDelete) != dtBoolean || grdWatch->ColDataType(colDate) != dtDate)
            throw zv::Error(321, QStringLiteral("The layout file %1 does not describe the watch list.").arg(path));
    } catch (const zv::Error &e) {
        Log("Form_Load", e);
        return false;
    }
    SetTypeList();
    return true;
}

void frmWatchList::GridSetup()
{
    Grid &g = *grdWatch;
    g.SetCols(0);
    g.SetCols(colCount);
    g.SetRows(1);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetEditable(edKbdMouse);
    g.SetAllowUserResizing(resizeColumns);
    g.SetRowHeight(0, 500);
    g.SetColDataType(colDelete, dtBoolean);
    g.SetTextMatrix(0, colCode, QStringLiteral("Security Code"));
    g.SetTextMatrix(0, colDate, QStringLiteral("Date"));
    g.SetColDataType(colDate, dtDate);
    g.SetTextMatrix(0, colReason, QStringLiteral("Reason"));
    g.SetTextMatrix(0, colType, QStringLiteral("Type"));
    SetTypeList();
    const int width = g.width() * Tw;
    for (int c = 0; c < colCount; ++c) {
        g.SetColWidth(c, int(std::lround(kShares[c] * width)));
        g.SetColAlignment(c, alignLeftCenter);
    }
    g.SetColAlignment(colType, alignCenterCenter);
    g.SetCell(cpFontSize, 0, 0, 0, colCount - 1, 9);
}

void frmWatchList::SetTypeList()
{
    QList<QPair<QString, QString>> items;
    for (const journal::Instrument &i : journal::ActiveInstruments(Globals::Portfolio()))
        items.append({QString::number(i.id), i.name});
    grdWatch->SetColComboList(colType, Grid::BuildComboList(items));
}

void frmWatchList::AddEntryRow(const QString &watchId, const QString &code, const QVariant &date, const QString &reason,
                               const QString &type)
{
    // Cells one by one: a reason may hold tabs, which AddItem would split into columns.
    Grid &g = *grdWatch;
    const int row = g.Rows();
    g.SetRows(row + 1);
    g.SetTextMatrix(row, colId, watchId);
    g.SetTextMatrix(row, colCode, code);
    SetDateCell(row, date);
    g.SetTextMatrix(row, colReason, reason);
    g.SetTextMatrix(row, colType, type);
}

// The date is kept as the cell's data; the cell shows it as every other window shows dates.
void frmWatchList::SetDateCell(int row, const QVariant &date)
{
    if (!date.isValid()) {
        grdWatch->SetCell(cpData, row, colDate, QVariant());
        grdWatch->SetTextMatrix(row, colDate, QString());
        return;
    }
    const zv::Date d(date.toDouble());
    grdWatch->SetCell(cpData, row, colDate, QVariant(d.Serial()));
    grdWatch->SetTextMatrix(row, colDate, zv::FormatPicture(zv::Variant(d), DateFormat));
}

void frmWatchList::Form_Unload()
{
    if (unloaded_ || !loaded_)
        return;
    unloaded_ = true;
    try {
        QDir().mkpath(QFileInfo(LayoutPath()).absolutePath());
        grdWatch->SaveGrid(LayoutPath(), fileAll);
    } catch (const zv::Error &e) {
        Log("Form_Unload", e);
    }
    try {
        StartupWindowpos(this, true, true, true, true, true, 0, 0);
    } catch (const zv::Error &e) {
        Log("Form_Unload", e);
    }
}

void frmWatchList::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmWatchList::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    const int w = width() * Tw;
    const int h = height() * Tw;
    TopBar->setGeometry(0, 0, width(), ctlTopBar::HeightTwips / Tw);
    Place(grdWatch, 100, 550, w - 250, h - 1100);
    Place(btnCancel, w - 2200, h - 400, 2070, 315);
}

// ---- saving and the report

bool frmWatchList::SaveWatch()
{
    Grid &g = *grdWatch;
    std::vector<journal::WatchRow> rows;
    for (int r = 1; r < g.Rows(); ++r)
        rows.push_back(RowAt(r));
    if (!journal::SaveWatch(rows, kModule)) {
        // Lines deleted in another watch list leave this one too, so that the next save keeps the rest.
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            if (rows[std::size_t(i)].gone)
                g.RemoveItem(i + 1);
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        g.SetTextMatrix(int(i) + 1, colId, rows[i].watchId > 0 ? QString::number(rows[i].watchId) : QString());
    // Still open on what it has stored (a report printed from it): later saves tell the trader's changes from that.
    try {
        RememberStored();
    } catch (const zv::Error &e) {
        Log("SaveWatch", e);
    }
    return true;
}

journal::WatchRow frmWatchList::RowAt(int r) const
{
    Grid &g = *grdWatch;
    journal::WatchRow row;
    row.watchId = g.TextMatrix(r, colId).toInt();
    row.marked = g.IsChecked(r, colDelete);
    row.code = g.TextMatrix(r, colCode);
    const QVariant date = g.Cell(cpData, r, colDate);
    if (!g.TextMatrix(r, colDate).isEmpty() && date.isValid())
        row.watchDate = zv::Date(date.toDouble());
    row.reason = g.TextMatrix(r, colReason);
    row.instrumentId = int(g.Cell(cpValue, r, colType).toDouble());
    row.opened = stored_.value(row.watchId);
    return row;
}

void frmWatchList::RememberStored()
{
    stored_.clear();
    const zv::Date today = zv::Clock::Today();
    for (int r = 1; r < grdWatch->Rows(); ++r) {
        const journal::WatchRow row = RowAt(r);
        if (row.watchId <= 0)
            continue;
        lot_state::Opened opened =
            lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::WatchLine, row.watchId);
        opened.SetUntouched(
            journal::WatchColumns(row, zv::CLng(FieldValue(opened.Value(QStringLiteral("Code_ID")))), today));
        stored_.insert(row.watchId, opened);
    }
}

void frmWatchList::btnCancel_Click()
{
    // A failed save keeps the window open with the edits.
    if (SaveWatch())
        Forms::Unload(this);
}

void frmWatchList::Report(short mode, const char *routine)
{
    try {
        if (SaveWatch())
            PrintReport(journal::WatchReportFile, reportSql_, mode);
    } catch (const zv::Error &e) {
        printreport::LogFailure(capplog::Form, kModule, QString::fromLatin1(routine), e);
    }
}

void frmWatchList::ctlTopBar_HelpClick()
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(7);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// ---- the grid

void frmWatchList::grdWatch_BeforeEdit(int, int col, bool &cancel)
{
    if (col == colNew)
        cancel = true;
}

void frmWatchList::grdWatch_StartEdit(int row, int col, bool &cancel)
{
    if (grdWatch->ColDataType(col) != dtDate)
        return;
    if (typingDate_) {
        typedFrom_ = DateCell(row); // the grid's own text box takes the typed date
        return;
    }
    cancel = true;
    const bool calendar = !clickedDate_ && !tabbedIn_;
    clickedDate_ = tabbedIn_ = false;
    HidePicker(); // nothing of an earlier cell's picker may reach this cell
    Grid &g = *grdWatch;
    // At least as wide as the picker needs to show a whole date.
    const QRect cell(g.CellLeft() / Tw, g.CellTop() / Tw, std::max(g.CellWidth() / Tw, dtPick->sizeHint().width()),
                     g.CellHeight() / Tw);
    dtPick->setGeometry(cell.translated(g.pos()));
    const QVariant date = DateCell(row);
    dtPick->SetValue(date.isValid() ? zv::Date(date.toDouble()) : zv::Clock::Today());
    dtPick->SetTag(date); // what Escape puts back: an empty cell stays empty
    dtPick->setVisible(true);
    dtPick->raise();
    dtPick->setFocus();
    if (calendar)
        dtPick->DropDown();
    else if (auto *text = dtPick->findChild<QLineEdit *>())
        text->selectAll(); // what is typed replaces the date shown
}

void frmWatchList::grdWatch_AfterEdit(int row, int col)
{
    if (col == colDate) {
        DateTyped(row);
        return;
    }
    if (col == colCode)
        grdWatch->SetTextMatrix(row, col, grdWatch->TextMatrix(row, col).toUpper());
}

QVariant frmWatchList::DateCell(int row) const
{
    const QVariant date = grdWatch->Cell(cpData, row, colDate);
    return grdWatch->TextMatrix(row, colDate).isEmpty() || !date.isValid() ? QVariant() : date;
}

void frmWatchList::TypeDate(const QString &typed)
{
    // The key that started the edit is the first of the text.
    typingDate_ = true;
    grdWatch->EditCellWith(typed);
    typingDate_ = false;
}

void frmWatchList::DateTyped(int row)
{
    const QString typed = grdWatch->TextMatrix(row, colDate);
    zv::Date date;
    if (ReadTypedDate(typed, date)) {
        SetDateCell(row, QVariant(date.Serial()));
        return;
    }
    SetDateCell(row, typedFrom_);
    if (typed.trimmed().isEmpty())
        return; // nothing typed in the end: the cell as it was
    // Told once the grid's text box has closed, so the message's focus cannot commit it a second time.
    const QString message = NotADateMessage(QStringLiteral("Date of row %1").arg(row), typed);
    QTimer::singleShot(0, this, [message] { ShowMessage(message, zv::ui::buttons::OK, zv::ui::icon::Information); });
}

bool frmWatchList::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == grdWatch->View()->viewport()) {
        // A click on the chosen cell starts its edit on the release; the calendar then waits for a double
        // click or the picker's button, so the second click of a double click cannot close it.
        if (type == QEvent::MouseButtonRelease) {
            clickedDate_ = true;
            QTimer::singleShot(0, this, [this] { clickedDate_ = false; });
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            clickedDate_ = false;
        }
    } else if (type == QEvent::MouseButtonDblClick && watched->parent() == dtPick) {
        dtPick->DropDown();
        return true;
    } else if (watched == grdWatch->View() && type == QEvent::KeyPress) {
        // A date typed on a date cell goes into the cell's own text box, not into a calendar.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (grdWatch->Row() > 0 && grdWatch->Col() == colDate && !grdWatch->IsEditing() && !text.isEmpty() &&
            text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            TypeDate(text);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmWatchList::MarkRowLook(int row)
{
    const bool marked = grdWatch->IsChecked(row, colDelete);
    grdWatch->SetCell(cpFontStrikethru, row, colCode, row, colType, marked);
    grdWatch->SetCell(cpForeColor, row, colCode, row, colType, marked ? kGrey : 0L);
}

void frmWatchList::grdWatch_Click()
{
    Grid &g = *grdWatch;
    if (g.Row() < 1)
        return;
    if (g.Col() == colDelete) {
        MarkRowLook(g.Row());
        return;
    }
    if (g.MouseRow() > 0 && g.Col() == colNew && g.Row() == g.Rows() - 1) {
        const int last = g.Rows() - 1;
        g.SetCell(cpPicture, last, colNew, QPixmap());
        g.SetRows(last + 2);
        g.SetCell(cpPicture, last + 1, colNew, imgNew_);
        g.Select(last + 1, colCode);
    }
}

void frmWatchList::grdWatch_DblClick()
{
    if (grdWatch->MouseRow() > 0 && grdWatch->Col() == colReason)
        grdWatch->SetCell(cpBackColor, grdWatch->MouseRow(), grdWatch->MouseCol(), syscolor::WindowBackground);
}

void frmWatchList::grdWatch_EnterCell()
{
    Grid &g = *grdWatch;
    if (g.Row() < 1)
        return;
    if (g.Col() == colReason) {
        g.SetCell(cpBackColor, g.Row(), colReason, syscolor::ButtonFace);
    }
}

void frmWatchList::grdWatch_LeaveCell()
{
    if (grdWatch->Row() > 0 && grdWatch->Col() == colReason)
        grdWatch->SetCell(cpBackColor, grdWatch->Row(), colReason, syscolor::WindowBackground);
}

void frmWatchList::grdWatch_KeyPressEdit()
{
    grdWatch_LeaveCell();
}

void frmWatchList::grdWatch_MouseMove()
{
    Grid &g = *grdWatch;
    const int r = g.MouseRow(), c = g.MouseCol();
    if (c == colNew && r == g.Rows() - 1 && r > 0) {
        g.SetToolTipText(QStringLiteral("Add New Record"));
        g.SetMousePointer(mpHand);
    } else if (c == colDelete && r >= 0) {
        g.SetToolTipText(QStringLiteral("Delete record"));
        g.SetMousePointer(mpHand);
    } else {
        g.SetToolTipText(QString());
        g.SetMousePointer(mpDefault);
    }
}

// ---- the date picker

void frmWatchList::dtPick_Click()
{
    if (grdWatch->Row() > 0 && !dtPick->IsEmpty())
        SetDateCell(grdWatch->Row(), QVariant(dtPick->DateValue().Serial()));
}

void frmWatchList::dtPick_CloseUp()
{
    // Only a picked day is the cell's date (Click has stored it): a calendar closed by Escape or a click
    // elsewhere leaves the cell as it was.
    grdWatch->View()->setFocus();
}

void frmWatchList::dtPick_KeyDown(int &keyCode)
{
    if (keyCode == 27) {
        if (grdWatch->Row() > 0)
            SetDateCell(grdWatch->Row(), dtPick->Tag());
        dtPick->SetValue(dtPick->DateValue()); // what was typed is dropped, not read on the way out
        HidePicker();
        grdWatch->View()->setFocus();
        keyCode = 0; // taken here: the window's own Escape (Save and Close) is not meant
    } else if (keyCode == 13) {
        // Once the picker has read what was typed.
        QTimer::singleShot(0, this, [this] {
            if (!dtPick->isVisible())
                return;
            HidePicker();
            grdWatch->View()->setFocus();
        });
    }
}

void frmWatchList::dtPick_LostFocus()
{
    HidePicker();
}

void frmWatchList::HidePicker()
{
    dtPick->CloseCalendar();
    dtPick->setVisible(false);
}

/*
 * Takes the several fills of one trade in a grid and writes their average price and total quantity
 * back to the window that opened it. Row 0 holds the headings, the fills follow, and the last two
 * rows are commands (add, delete), so a grid of n rows has its fills in rows 1 to n-3. FillRows
 * reads those rows for the checks and for CalcTotals, which fills the two labels that Save copies
 * to the opener. Tag must be set before Save or Close: "Open" means the trade window, and for Save
 * anything else means the close window.
 */
#include "trade_entry/frmMultiple.h"

#include "common/Keybox.h"
#include "common/NumberRange.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "controls/grid/Grid.h"

#include "runtime/Value.h"
#include "trade_entry/frmMultipleFace.h"
#include "trade_entry/frmTradeFace.h"
#include "ui/Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

using zv::controls::Grid;

namespace {

// Handlers that catch an error log it here under their routine's name, because Qt does not support
// exceptions passing through its signal delivery.
void Report(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, QStringLiteral("frmMultiple"), QString::fromLatin1(routine), e);
}

// The opener's box: frmTrade's price and quantity, or the close window's.
void WriteBox(QWidget *form, const char *name, const QString &text)
{
    // With no opener loaded there is nowhere to write, and the value is dropped.
    if (!form)
        return;
    if (auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name)))
        edit->setText(text);
}

// Makes a price written from this window count as not typed by the trader; a box that is missing
// or no Keybox is passed over.
void ClearChangedMark(QWidget *form, const char *name)
{
    if (!form)
        return;
    if (auto *box = form->findChild<Keybox *>(QString::fromLatin1(name)))
        box->SetDataChanged(false);
}

} // namespace

// The key named in this text, as in DeleteRowText, is a shortcut bound in the constructor, so the
// two must change together.
const QString &frmMultiple::AddRowText()
{
    static const QString t = QStringLiteral("Click to add new line (F4)");
    return t;
}

const QString &frmMultiple::DeleteRowText()
{
    static const QString t = QStringLiteral("Delete last row (F8)");
    return t;
}

frmMultiple::frmMultiple(QWidget *parent) : QDialog(parent)
{
    Forms::Enter(this, frmMultipleFace::Name);
    setWindowTitle(QStringLiteral("Multiple price entry"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);

    // The caption strip every dialog of the program shows at its top.
    auto *topBar = new ctlTopBar(this);
    topBar->setObjectName(QStringLiteral("ctlTopBar"));
    topBar->setCaption(windowTitle());
    topBar->setEnableHelp(false);
    topBar->setEnableMenu(false);
    topBar->setEnableDisplay(false);
    topBar->setFixedHeight(Twips::ToPixels(ctlTopBar::HeightTwips));

    grdContracts = new Grid(this);
    grdContracts->setObjectName(QStringLiteral("grdContracts"));
    lblPrice = new QLabel(this);
    lblPrice->setObjectName(QStringLiteral("lblPrice"));
    lblContracts = new QLabel(this);
    lblContracts->setObjectName(QStringLiteral("lblContracts"));
    lblOpenClose = new QLabel(QStringLiteral("Opening Price"), this);
    lblOpenClose->setObjectName(QStringLiteral("lblOpenClose"));
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *frame = new QGroupBox(QStringLiteral("Trade Details"), this);
    auto *fl = new QGridLayout(frame);
    fl->addWidget(lblOpenClose, 0, 0);
    fl->addWidget(lblPrice, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("Qty"), frame), 1, 0);
    fl->addWidget(lblContracts, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(topBar);
    auto *main = new QVBoxLayout;
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    main->setContentsMargins(margin, margin, margin, margin);
    outer->addLayout(main, 1);
    main->addWidget(grdContracts, 1);
    main->addWidget(frame);
    main->addLayout(buttons);
    resize(360, 320);

    connect(btnSave, &QPushButton::clicked, this, &frmMultiple::btnSave_Click);
    connect(btnClose, &QPushButton::clicked, this, &frmMultiple::btnClose_Click);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, [this] { AddClickRow(true); });
    auto *f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    // DeleteFill leaves the totals alone, so its callers recalculate them afterwards.
    connect(f8, &QShortcut::activated, this, [this] {
        DeleteFill();
        CalcTotals();
    });

    // The two command rows cannot be edited. For any other cell the text is kept in editBefore_,
    // which AfterEdit puts back when it refuses the new entry.
    connect(grdContracts, &Grid::BeforeEdit, this, [this](int row, int col, bool &cancel) {
        const int n = grdContracts->Rows();
        if (row >= n - 2)
            cancel = true;
        else
            editBefore_ = grdContracts->TextMatrix(row, col);
    });
    connect(grdContracts, &Grid::AfterEdit, this, [this](int row, int col) {
        try {
            const QString typed = grdContracts->TextMatrix(row, col);
            // Fills are stored as whole units; a fraction would be counted one way and summed another.
            const QString refusal = trade_entry::FillCellRefusal(row, col, typed);
            if (!refusal.isEmpty()) {
                grdContracts->SetTextMatrix(row, col, editBefore_);
                ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
            } else if (col == 1 && !trade_entry::IsWholeQuantity(typed)) {
                grdContracts->SetTextMatrix(row, col, editBefore_);
                ShowMessage(trade_entry::FractionalFillMessage(), zv::ui::buttons::OK, zv::ui::icon::Information);
            } else {
                // The number read from the text replaces what was typed. It is written before the
                // total is checked because FillRows reads the grid, and a refused total then
                // restores the old text.
                grdContracts->SetTextMatrix(row, col, zv::CStr(zv::Variant(common::BoxValue(typed))));
                // Every fill fits, but together they may not: the total is a whole-unit count.
                if (const QString total = trade_entry::FillTotalRefusal(FillRows()); !total.isEmpty()) {
                    grdContracts->SetTextMatrix(row, col, editBefore_);
                    ShowMessage(total, zv::ui::buttons::OK, zv::ui::icon::Information);
                }
            }
            CalcTotals();
        } catch (const zv::Error &e) {
            Report("grdContracts_AfterEdit", e);
        }
    });
    // A click on a command row runs the command and is cancelled as an ordinary grid click. With
    // one fill n is 4, so row 2 adds and row 3 deletes. The test for row > 0 keeps a grid cut down
    // to its heading from taking that heading for the delete row.
    connect(grdContracts, &Grid::BeforeMouseDown, this, [this](int, int, double, double, bool &cancel) {
        const int n = grdContracts->Rows();
        const int row = grdContracts->MouseRow();
        if (row == n - 2) {
            cancel = true;
            AddClickRow(true);
        } else if (row == n - 1 && row > 0) {
            cancel = true;
            DeleteFill();
            CalcTotals();
        }
    });

    try {
        grdContracts->SetCols(2);
        // Heading, one fill and two command rows make four: three are set here, and
        // AddClickRow(true) below adds the fourth.
        grdContracts->SetRows(3);
        grdContracts->SetFixedRows(1);
        grdContracts->SetFixedCols(0);
        grdContracts->SetEditable(zv::controls::edKbdMouse);
        grdContracts->SetMergeCells(zv::controls::mergeRestrictRows);
        grdContracts->SetTextMatrix(0, 0, QStringLiteral("Price"));
        grdContracts->SetTextMatrix(0, 1, QStringLiteral("Contracts/Shares"));
        grdContracts->SetColFormat(0, QStringLiteral("###0.00#####"));
        grdContracts->SetColWidth(0, 2200);
        grdContracts->SetColWidth(1, 2200);
        AddClickRow(true);
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

// Puts the command rows at the end and makes the row before them a fill. With blnClear the grid
// grows by one and the old add row becomes a blank fill: 4 rows become 5, with the new fill in row
// 2 and the commands in 3 and 4. Without it the grid must hold just the heading and stored fills,
// and grows by two: 2 fills in 3 rows become 5 rows, and row 2 keeps its fill.
void frmMultiple::AddClickRow(bool blnClear)
{
    try {
        grdContracts->SetRows(grdContracts->Rows() + (blnClear ? 1 : 2));
        const int n = grdContracts->Rows();
        // Both columns get the same text and the row is set to merge, so each command reads as one
        // bar across the grid.
        for (int col = 0; col < 2; ++col) {
            grdContracts->SetTextMatrix(n - 2, col, AddRowText());
            grdContracts->SetTextMatrix(n - 1, col, DeleteRowText());
        }
        for (int row : {n - 2, n - 1}) {
            grdContracts->SetMergeRow(row, true);
            grdContracts->SetCell(zv::controls::cpFontSize, row, 0, row, 1, 8.0);
            grdContracts->SetCell(zv::controls::cpForeColor, row, 0, row, 1, zv::controls::RGBColor(255, 255, 255));
            grdContracts->SetCell(zv::controls::cpBackColor, row, 0, row, 1,
                                  zv::controls::syscolor::ApplicationWorkspace);
            grdContracts->SetCell(zv::controls::cpAlignment, row, 0, row, 1,
                                  static_cast<long>(zv::controls::alignCenterCenter));
        }
        const int fill = n - 3;
        // This row may have been the add row until now, so its merging, colours and alignment are
        // set back to those of a fill.
        grdContracts->SetMergeRow(fill, false);
        grdContracts->SetCell(zv::controls::cpFontSize, fill, 0, fill, 1, 8.0);
        grdContracts->SetCell(zv::controls::cpBackColor, fill, 0, fill, 1, zv::controls::syscolor::WindowBackground);
        grdContracts->SetCell(zv::controls::cpForeColor, fill, 0, fill, 1, zv::controls::syscolor::WindowText);
        grdContracts->SetCell(zv::controls::cpAlignment, fill, 0, fill, 1,
                              static_cast<long>(zv::controls::alignGeneralCenter));
        if (blnClear) {
            grdContracts->SetTextMatrix(fill, 0, QString());
            grdContracts->SetTextMatrix(fill, 1, QString());
        }
        grdContracts->Select(fill, 0);
    } catch (const zv::Error &e) {
        Report("AddClickRow", e);
    }
}

// The cell texts as they stand, blank fills included, without the heading and command rows; a grid
// of 4 rows gives row 1 alone.
std::vector<trade_entry::FillText> frmMultiple::FillRows() const
{
    std::vector<trade_entry::FillText> rows;
    for (int r = 1; r <= grdContracts->Rows() - 3; ++r)
        rows.push_back({grdContracts->TextMatrix(r, 0), grdContracts->TextMatrix(r, 1)});
    return rows;
}

void frmMultiple::CalcTotals()
{
    try {
        // Cleared first, so that an error while totalling leaves the labels blank and not showing
        // the totals of earlier fills.
        lblContracts->clear();
        lblPrice->clear();
        const trade_entry::FillTotals t = trade_entry::TotalFills(FillRows());
        lblContracts->setText(t.contracts);
        lblPrice->setText(t.averagePrice);
    } catch (const zv::Error &e) {
        Report("CalcTotals", e);
    }
}

void frmMultiple::ShowStoredFills(const std::vector<trade_entry::FillText> &stored)
{
    // With nothing stored, the blank fill made by the constructor stays for typing.
    if (stored.empty())
        return;
    // Cuts the grid down to its heading, dropping the constructor's blank fill and command rows;
    // the stored fills are then appended with a tab between price and quantity.
    grdContracts->SetRows(1);
    for (const trade_entry::FillText &fill : stored)
        grdContracts->AddItem(fill.price + QLatin1Char('\t') + fill.qty);
    // Passing true here would write the add command over the last stored fill and blank the one
    // before it.
    AddClickRow(false);
    CalcTotals();
}

// Removes the last fill, whichever row is selected. At four rows the only fill is blanked instead,
// since the grid has to keep one fill row above the commands.
void frmMultiple::DeleteFill()
{
    if (grdContracts->Rows() <= 4) {
        grdContracts->SetTextMatrix(1, 0, QString());
        grdContracts->SetTextMatrix(1, 1, QString());
    } else {
        grdContracts->RemoveItem(grdContracts->Rows() - 3);
    }
}

void frmMultiple::btnSave_Click()
{
    try {
        // The fills are checked again although AfterEdit checks typed cells, because those loaded
        // by ShowStoredFills never passed through it.
        if (const QString refusal = trade_entry::FillRefusal(FillRows()); !refusal.isEmpty()) {
            ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        // Only both totals at zero count as nothing entered; a zero price with a quantity gets
        // past this check.
        if (common::BoxValue(lblPrice->text()) == 0 && common::BoxValue(lblContracts->text()) == 0) {
            ShowMessage(QStringLiteral("You have not entered any prices. If your trade was only filled at one price "
                                       "then then use the price field on the window below."),
                        zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        if (trade_entry::TotalFills(FillRows()).fractionalQty) {
            ShowMessage(trade_entry::FractionalFillMessage(), zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        // Hidden but not unloaded: the fills stay in the grid, and the trade's save takes fills
        // only while this window is loaded.
        hide();
        const bool open = Tag == QLatin1String("Open");
        QWidget *opener = nullptr;
        // IsFormLoaded leaves the window it found in LoadedForm, so that is read straight after a
        // true answer.
        if (IsFormLoaded(open ? frmTradeFace::Name : frmCloseTradeFace::Name))
            opener = LoadedForm;
        WriteBox(opener, open ? "txtPrice" : "txtSellPrice", lblPrice->text());
        WriteBox(opener, open ? "txtQty" : "txtQtytoClose", lblContracts->text());
        // Cleared after the price is written, so that the average does not pass for a typed price:
        // SaveOpenTrade deletes the stored fills of a trade whose price is marked as changed.
        ClearChangedMark(opener, open ? "txtPrice" : "txtSellPrice");
    } catch (const zv::Error &e) {
        Report("btnSave_Click", e);
    }
}

// Escape and the title bar's close button arrive here in a QDialog, so they clear the price and
// unload just as the Close button does.
void frmMultiple::reject()
{
    btnClose_Click();
}

void frmMultiple::btnClose_Click()
{
    try {
        // Leaving without saving empties the trade window's price, which may hold the average of
        // fills now discarded; its quantity and the close window's boxes are left as they are.
        if (Tag == QLatin1String("Open") && IsFormLoaded(frmTradeFace::Name))
            WriteBox(LoadedForm, "txtPrice", QString());
        hide();
        // Unloading discards the grid's fills, so a later save of the trade finds no fills window
        // to take them from.
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        Report("btnClose_Click", e);
    }
}

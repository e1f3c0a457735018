#include "setup/EditorSupport.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/NumberRange.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "runtime/Value.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace setup {

ctlTopBar *TitleStrip(QWidget *window, const QString &caption)
{
    window->setWindowTitle(caption);
    auto *bar = new ctlTopBar(window);
    bar->setObjectName(QStringLiteral("ctlTopBar"));
    bar->setCaption(caption);
    bar->setEnablePrint(false);
    return bar;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void UnloadOnClose(QWidget *window, QCloseEvent *event)
{
    if (event->isAccepted() && !window->property("zvUnloaded").toBool())
        Forms::Unload(window);
}

Keybox *TextBox(QWidget *parent, const char *name, int maxLength, int decimals)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetLimit(maxLength);
    box->SetDecimals(decimals);
    return box;
}

QComboBox *DropDownList(QWidget *parent, const char *name, const QStringList &entries)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

namespace {

void AddRows(QComboBox *list, const QString &sql, const char *id, const char *text)
{
    auto rs = OpenRS(sql);
    if (!rs)
        return;
    AddRSToCombo(list, QString::fromLatin1(id), QString::fromLatin1(text), *rs);
    CloseRS(rs);
    list->setCurrentIndex(-1);
}

} // namespace

void AddExchanges(QComboBox *list)
{
    AddRows(list,
            QStringLiteral("SELECT Exchange_ID, ExchangeCode, ExchangeName FROM tblExchanges ORDER BY ExchangeName"),
            "Exchange_ID", "ExchangeName");
}

void AddSectors(QComboBox *list)
{
    AddRows(list, QStringLiteral("SELECT Sector, Sector_ID FROM tblSector ORDER BY Sector"), "Sector_ID", "Sector");
}

void Refuse(const QString &message, QWidget *focus)
{
    MessageText = message;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
    if (focus)
        focus->setFocus();
}

bool RefuseNotNumber(Keybox *box)
{
    const QString text = box->text();
    if (text.isEmpty() || common::HoldsNumber(text))
        return false;
    // The text stays for the trader to mend ("9,90" where the decimal symbol is "."), and the box is
    // named with the form it takes.
    const QString named = box->OutOfRange();
    Refuse(named.isEmpty() ? QStringLiteral("Value entered was not a number. Please enter it as ") +
                                 common::NumberForm(zv::VarType::Double) + QLatin1Char('.')
                           : named,
           box);
    return true;
}

void CheckNumberOnLeave(Keybox *box)
{
    QObject::connect(box, &Keybox::LostFocus, box, [box] {
        // The box refused takes the focus back from the one the user went to; that one, holding no number
        // either, is told when it is left next, not now: two such boxes never hand the focus to and fro.
        static bool telling = false;
        if (telling)
            return;
        telling = true;
        RefuseNotNumber(box);
        telling = false;
    });
}

void KeepPlacement(QWidget *editor, bool saving, bool useSize, long width, long height)
{
    StartupWindowpos(editor, saving, useSize, useSize, true, true, width, height);
}

zv::controls::Grid *ListGrid(QWidget *parent, const char *name)
{
    auto *g = new zv::controls::Grid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetSelectionMode(zv::controls::selByRow);
    return g;
}

void LayoutGrid(zv::controls::Grid *g, std::initializer_list<GridColumn> columns)
{
    g->SetRows(1);
    g->SetCols(static_cast<int>(columns.size()));
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    g->SetRowHeight(0, 450);
    int c = 0;
    for (const GridColumn &col : columns) {
        g->SetTextMatrix(0, c, QString::fromLatin1(col.header));
        if (col.width > 0)
            g->SetColWidth(c, col.width);
        if (col.centred)
            g->SetColAlignment(c, zv::controls::alignCenterCenter);
        ++c;
    }
    g->SetColHidden(0, true);
}

void FillGrid(zv::controls::Grid *g, const QStringList &rows)
{
    const QPixmap edit = Look::Picture(QStringLiteral("grid-edit.svg"), QSize(16, 16));
    const int editCol = g->Cols() - 1;
    for (const QString &row : rows) {
        g->AddItem(row);
        const int r = g->Rows() - 1;
        g->SetCell(zv::controls::cpPicture, r, editCol, edit);
        g->SetCell(zv::controls::cpPictureAlignment, r, editCol, int(zv::controls::alignCenterCenter));
    }
    // A name with its "(default)" mark must read whole; the lists are short, so every row is measured.
    // What that takes beyond the list's room comes out of the names again, down to their laid-out
    // width, so no column is pushed out of sight. The room is known once the page is laid out.
    constexpr int names = 1;
    const int laidOut = g->ColWidthPx(names);
    g->WidenColumnsToText(g->Rows());
    QTimer::singleShot(0, g, [g, laidOut] {
        int shown = 0;
        for (int c = 0; c < g->Cols(); ++c)
            shown += g->ColHidden(c) ? 0 : g->ColWidthPx(c);
        const int over = shown - g->View()->viewport()->width();
        if (over > 0 && g->ColWidthPx(names) > laidOut)
            g->SetColWidth(names, zv::controls::PixelsToTwips(std::max(laidOut, g->ColWidthPx(names) - over)));
    });
}

int DataRowUnderMouse(const zv::controls::Grid *grid)
{
    const int row = grid->MouseRow();
    return row >= 1 && row <= grid->Rows() - 1 ? row : 0;
}

} // namespace setup

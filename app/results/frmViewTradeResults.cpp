#include "results/frmViewTradeResults.h"

#include "common/Globals.h"
#include "common/LoggerAndMessages.h"
#include "common/Look.h"
#include "common/modFunctions.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "results/ReconcileRow.h"

#include <QPainter>
#include <optional>

namespace {

// A folded note corner: the lot was opened or closed at several prices.
QPixmap NotePicture()
{
    QPixmap p(9, 9);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(220, 40, 40));
    g.drawPolygon(QPolygon({QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)}));
    return p;
}

// A small raised button with lines of text: opens the lot's notes.
QPixmap ButtonPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(110, 110, 110));
    g.setBrush(QColor(250, 246, 210));
    g.drawRect(2, 1, 11, 13);
    g.setPen(QColor(90, 90, 160));
    for (int y = 4; y <= 11; y += 3)
        g.drawLine(4, y, 11, y);
    return p;
}

// Opens the statement the view handed over and fills the grid from it; a statement that cannot be
// opened (OpenRS has reported it) leaves the header alone.
template <typename Fill>
void FromStatement(frmViewTrade &view, Fill fill)
{
    modWindows::WaitCursor hourglass;
    std::unique_ptr<zv::db::Recordset> rs;
    {
        // Every row is read now and held by the recordset: the file's pages read on the way need not be
        // kept beside it and the grid it fills.
        std::optional<zv::db::PassingRead> read;
        if (PortfolioConnection)
            read.emplace(*PortfolioConnection);
        rs = OpenRS(SqlText, zv::db::adOpenStatic, zv::db::adLockReadOnly, zv::db::adCmdText, view.SqlValues());
        if (rs && rs->IsOpen())
            rs->RecordCount();
    }
    if (rs && rs->IsOpen() && !view.SqlSort().isEmpty()) {
        try {
            rs->SetSort(view.SqlSort());
        } catch (const zv::Error &e) {
            common::ReportOrRaise(QStringLiteral("frmViewTrade"), QStringLiteral("OpenRS"), e);
            CloseRS(rs);
        }
    }
    if (rs && rs->IsOpen()) {
        fill(*view.grdOptions(), *rs);
    } else {
        view.grdOptions()->SetRows(1);
    }
    CloseRS(rs);
}

} // namespace

frmViewTradeResults::frmViewTradeResults(QWidget *parent) : frmViewTrade(parent)
{
    pictures_.note = NotePicture();
    pictures_.button = ButtonPicture();
    pictures_.stop = Look::Picture(QStringLiteral("alert-stop.svg"), QSize(14, 14));
}

void frmViewTradeResults::ShowResults(int Strategies)
{
    FromStatement(*this, [&](zv::controls::Grid &grid, zv::db::Recordset &rs) {
        results::TradeGridOptions options = results::TradeGridOptions::FromSettings(GroupTrades());
        options.totalsCaption = TotalsCaption();
        results::BuildTradeGrid(grid, rs, results::TradeSettings::FromProgram(Strategies != 0), options, pictures_);
    });
}

void frmViewTradeResults::ShowReconcile()
{
    FromStatement(*this, [&](zv::controls::Grid &grid, zv::db::Recordset &rs) {
        results::BuildReconcileGrid(grid, rs, results::ReconcileSettings::FromProgram(AccountFilter(), SystemFilter()),
                                    pictures_.button);
    });
}

void frmViewTradeResults::MonthResults(const QDate &start, const QDate &end)
{
    if (!PortfolioConnection)
        return;
    modWindows::WaitCursor hourglass;
    results::BuildMonthResults(*grdOptions(), *PortfolioConnection, {start, end, AccountFilter(), SystemFilter()},
                               Decimals);
}

void frmViewTradeResults::ShowIncome()
{
    FromStatement(*this, [&](zv::controls::Grid &grid, zv::db::Recordset &rs) {
        results::BuildIncomeGrid(grid, rs, DateFormat, AccountFilter(), SystemFilter());
    });
}

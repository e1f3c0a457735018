// The trade grid's right-click menu in the main window: what it offers on each kind of row, the ids
// it carries, and its commands on a real portfolio (deletes, rollback, research, the windows it primes).
#include "TradeViewTest.h"

#include "common/faces/frmViewerFace.h"
#include "shell/frmViewer.h"
#include "shell/mdiMain.h"
#include "ui/Desktop.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QUrlQuery>

using namespace zvtest;
using zv::Variant;
using zv::controls::Grid;
namespace result = zv::ui::result;

namespace {

// The view with one row per lot (or dividend) of each tab's statement and the totals row below.
class MenuView : public frmViewTrade {
public:
    // Lot tabs put Buy_ID in column 0, which is where RowOf looks. Here the id also goes into the
    // column keyed "39", while ShowReconcile passes a null key and leaves column 0 as its sole
    // place.
    void ShowResults(int) override { Fill("Buy_ID", "39"); }
    void ShowReconcile() override { Fill("Buy_ID", nullptr); }
    // On this tab column 0 holds a dividend's id, so RowOf must be given a Dividend_ID such as d1,
    // not a lot.
    void ShowIncome() override { Fill("Dividend_ID", nullptr); }

    // Finds a row by the id text in column 0. Row 0 is the header and the last row the totals, so
    // both are left out; an id that isn't in the grid gives -1.
    int RowOf(long id) const
    {
        for (int r = 1; r + 1 < grdOptions()->Rows(); ++r)
            if (grdOptions()->TextMatrix(r, 0) == QString::number(id))
                return r;
        return -1;
    }

private:
    // Runs the statement and values the view has prepared in SqlText and SqlValues, then writes
    // one grid row per record. `key` may be null, for tabs that don't repeat the id in a second
    // column.
    void Fill(const char *idField, const char *key)
    {
        Grid *g = grdOptions();
        // Cuts the grid back to its header first; without this, a rebuild after a delete or
        // rollback would append to the old rows and RowOf would still find the removed lot.
        g->SetRows(g->FixedRows());
        auto rs = OpenRS(SqlText, SqlValues());
        for (; rs && rs->IsOpen() && !rs->Eof(); rs->MoveNext()) {
            g->AddItem(QString());
            const int r = g->Rows() - 1;
            const QString id = zv::CStr(rs->Value(QString::fromLatin1(idField)));
            g->SetTextMatrix(r, 0, id);
            if (key)
                g->SetTextMatrix(r, GetColByKey(QString::fromLatin1(key)), id);
            // Each tab's statement has its own fields.
            auto field = [&rs](const char *name) {
                // A statement without the named field makes Value throw, and the cell then stays
                // empty instead of ending the fill.
                try {
                    return NullfieldText(rs->Value(QString::fromLatin1(name)));
                } catch (const zv::Error &) {
                    return QString();
                }
            };
            g->SetTextMatrix(r, GetColByKey("1"), field("Code"));
            // GetColByKey gives 0 for a key the layout lacks, and column 0 holds the row's id.
            // Writing without this test would overwrite the id that RowOf depends on.
            if (GetColByKey("31") > 0)
                g->SetTextMatrix(r, GetColByKey("31"), field("ExchangeCode"));
            // A fixed quantity, so that prompts have a known text: with the company from the
            // column keyed "2", the delete question reads "100 BHP Group".
            if (GetColByKey("8") > 0)
                g->SetTextMatrix(r, GetColByKey("8"), "100");
            if (GetColByKey("2") > 0)
                g->SetTextMatrix(r, GetColByKey("2"), field("Company"));
        }
        CloseRS(rs);
        g->AddItem(QString()); // the totals
    }
};

// A window of another folder, primed by name: what it was handed.
class PrimedStandIn : public QWidget {
    Q_OBJECT
public:
    // Builds the labels and lists the menu commands fill in. They are found by object name through
    // findChild, so the names must match those the commands use.
    explicit PrimedStandIn(const QString &name)
    {
        Forms::Enter(this, name);
        for (const char *name : {"lblTrade_ID", "lblWrite_ID", "lblConvert_ID", "lblDividend_ID"})
            (new QLabel(this))->setObjectName(name);
        for (const char *list : {"cmbCode", "cmbOldCode", "cmbAccount", "cmbSystem"}) {
            auto *combo = new QComboBox(this);
            combo->setObjectName(list);
            // The first item added to an empty combo box becomes the current one, so a list that
            // no command has set reads "none" with data 0.
            combo->addItem("none", 0);
        }
    }
    // Q_INVOKABLE lets the method be called by name through the meta-object. The call is recorded
    // with the text lblTrade_ID has at that moment, which shows that the label was filled before
    // the call.
    Q_INVOKABLE void optMode_Click(int i)
    {
        calls << QStringLiteral("optMode %1 for %2").arg(i).arg(findChild<QLabel *>("lblTrade_ID")->text());
    }
    Q_INVOKABLE void ShowDetails(qint32 id) { calls << QStringLiteral("ShowDetails %1").arg(id); }
    Q_INVOKABLE void ShowLot(qint32 id) { calls << QStringLiteral("ShowLot %1").arg(id); }
    Q_INVOKABLE void GetDetails(qint32 id) { calls << QStringLiteral("GetDetails %1").arg(id); }
    // Records both the argument and the label, so a window primed with one lot and asked to edit
    // another would show up as two different numbers. Remembering the id lets EditsLot answer for
    // it later.
    Q_INVOKABLE void EditTradeOpen(int id)
    {
        calls << QStringLiteral("EditTradeOpen %1 of %2").arg(id).arg(findChild<QLabel *>("lblTrade_ID")->text());
        edits = id;
    }
    // `edits` starts at 0, so the test for a positive id keeps a window that edits nothing from
    // claiming lot 0.
    Q_INVOKABLE bool EditsLot(int id) const { return id > 0 && id == edits; }
    Q_INVOKABLE void ShowDividend(qint32 id) { calls << QStringLiteral("ShowDividend %1").arg(id); }
    int edits = 0;
    QString Label(const char *name) const { return findChild<QLabel *>(name)->text(); }
    QComboBox *List(const char *name) const { return findChild<QComboBox *>(name); }
    QStringList calls;
};

class GridMenuTest : public TradeViewTest {
protected:
    void SetUp() override
    {
        TradeViewTest::SetUp();
        // LoadForm below then creates a MenuView under the real form's name, which is what makes
        // the static_cast of its result valid.
        Forms::registerForm(frmViewTradeFace::Name, [] { return new MenuView; });
        // The lambda keeps just the pointer; that holds because the names are string literals and
        // outlive the registration.
        for (const char *name : {"frmCloseTrade", "frmExerciseExpire", "frmSplit", "frmDividend", "frmCodeChange",
                                 "frmTrade", "frmWriteOption"})
            Forms::registerForm(name, [name] { return new PrimedStandIn(name); });
        main = new mdiMain();
        main->resize(1100, 700);
        main->show();
        // l1 an open share lot of a strategy, l5 a lone open share, l2 a closed share, l3 a short put.
        exec("UPDATE tblBuy SET Instrument_ID = 2, Long = True, Short = False");
        // Must follow the update of the whole table, which would otherwise turn l3 back into a
        // long share. The Put and Short flags are what the "Assign Option" and "Mark as Expired"
        // expectations rest on.
        exec("UPDATE tblBuy SET Instrument_ID = 1, Long = False, Short = True, Put = True WHERE Buy_ID = ?",
             {Variant(int(l3))});
        view = static_cast<MenuView *>(Forms::LoadForm(frmViewTradeFace::Name));
        view->show();
        view->resize(1000, 450);
        Drain();
    }
    void TearDown() override
    {
        for (const char *name : {"frmCloseTrade", "frmExerciseExpire", "frmSplit", "frmDividend", "frmCodeChange",
                                 "frmTrade", "frmWriteOption", "frmViewer"})
            Forms::unregisterForm(name);
        // Closes the view and the windows the commands opened while the main window still exists;
        // the main window belongs to the fixture and is deleted after them.
        Forms::UnloadAll();
        delete main;
        TradeViewTest::TearDown();
    }

    QMenu *Menu() const { return main->mnuGridMain; }
    // Items are addressed by position, so an action inserted into the menu shifts the numbers used
    // in these tests. The ones triggered or compared most are 6 Edit Trade, 7 Edit Dividend, 8
    // Rollback, 9 Close Position, 10 the strategy item, 12 Delete Trade, 13 Delete Dividend, 14
    // Corporate Action, 16 the print item and 17 research.
    QAction *Item(int i) const { return Menu()->actions()[i]; }
    QAction *Close(int i) const { return Item(9)->menu()->actions()[i]; }
    QAction *Corporate(int i) const { return Item(14)->menu()->actions()[i]; }

    void Tab(const char *key)
    {
        // The flag has to be set before the click: it keeps the month as it is, so the tab change
        // rebuilds the grid once.
        view->setBlnClick(true);
        ClickTab(view, key);
    }
    // A right-click on the cell, as the user does; true when the menu came up (it is closed again).
    bool RightClick(int row, int col = 1)
    {
        // A negative row means a point near the grid's lower left corner, outside the rows, and
        // leaves the selection alone. Otherwise the cell is selected first, because CellLeft,
        // CellTop and their companions describe the current cell.
        Grid *g = view->grdOptions();
        if (row >= 0)
            g->Select(row, col);
        // Cell positions are in twips, 15 to a pixel, so dividing by 15 gives the edge and
        // dividing a size by 30 gives half of it in pixels. A cell at 600 and 900 wide is clicked
        // at 40 + 30 = 70, its middle.
        const QPoint inGrid =
            row >= 0 ? QPoint(g->CellLeft() / 15 + g->CellWidth() / 30, g->CellTop() / 15 + g->CellHeight() / 30)
                     : QPoint(5, g->height() - 25);
        // A table view receives its mouse events on the viewport, whose origin differs from the
        // grid's, hence the mapping of the point.
        QWidget *viewport = g->View()->viewport();
        const QPoint at = viewport->mapFrom(g, inGrid);
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton;
            // The last button argument is the set of buttons held after the event: the right one
            // on the press, none on the move, and none on the release because it has just come up.
            QMouseEvent e(type, at, viewport->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
        // sendEvent returns after the handlers have run, so the menu's state can be read at once.
        // It must be read before hide, which would make the answer false.
        const bool shown = Menu()->isVisible();
        Menu()->hide();
        return shown;
    }
    // A lot that isn't in the grid gives row -1, which RightClick takes as a click outside the
    // rows; the result is then false, not an error.
    bool RightClickLot(long id) { return RightClick(view->RowOf(id)); }
    // The items shown between the sort items and the research item.
    QStringList Shown() const
    {
        QStringList out;
        // An action's visibility is its own flag and doesn't depend on the menu being open, so
        // this works after RightClick has hidden the menu.
        for (int i = 6; i <= 16; ++i)
            if (Item(i)->isVisible())
                out << Item(i)->text();
        return out;
    }
    QString CloseState() const
    {
        // Gives one string for the whole submenu, with + for enabled and - for disabled: a long
        // share reads "+Close Trade, -Exercise Trade, -Mark as Expired".
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << (Close(i)->isEnabled() ? "+" : "-") + Close(i)->text();
        return out.join(", ");
    }
    QString Tag(QAction *a) const { return a->property("Tag").toString(); }
    PrimedStandIn *Primed(const char *name) const
    {
        // IsFormLoaded has to run first, since it leaves the window it found in LoadedForm. The
        // cast is valid for the names SetUp registers with PrimedStandIn; a window that isn't
        // loaded gives null.
        return IsFormLoaded(name) ? static_cast<PrimedStandIn *>(LoadedForm.data()) : nullptr;
    }
    bool Exists(const char *table, const char *idField, long id)
    {
        // Table and column names can't be bound as parameters, so they are put into the text,
        // while the id is bound. %1 appears twice and both places receive the id column.
        auto rs = OpenRS(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(idField, table), {Variant(int(id))});
        const bool found = rs && rs->IsOpen() && !rs->Eof();
        CloseRS(rs);
        return found;
    }

    mdiMain *main = nullptr;
    MenuView *view = nullptr;
};

} // namespace

TEST_F(GridMenuTest, TheMenuIsComposedForEachKindOfRow)
{
    // The lots are held as pointers so that null can stand for a tab whose first row will do. The
    // short put l3 differs from the shares by its enabled option items, and the closed lot l2 gets
    // Rollback in place of Edit Trade and Close Position.
    const struct {
        const char *tab;
        long *lot; // null: the first row of the tab
        QStringList shown;
        const char *close; // null: not looked at
    } cases[] = {
        {"3I",
         &l1,
         {"Edit Trade", "Close Position", "Add Leg to Strategy", "Delete Trade", "Corporate Action", "Finance Costs"},
         "+Close Trade, -Exercise Trade, -Mark as Expired"},
        {"3I",
         &l5,
         {"Edit Trade", "Close Position", "Convert to Strategy", "Delete Trade", "Corporate Action", "Finance Costs"},
         nullptr},
        {"3I",
         &l3,
         {"Edit Trade", "Close Position", "Add Leg to Strategy", "Delete Trade", "Corporate Action", "Finance Costs"},
         "+Close Trade, +Assign Option, +Mark as Expired"},
        {"1I", &l2, {"Rollback", "Convert to Strategy", "Delete Trade", "Print Summary"}, nullptr},
        {"2I",
         &l1,
         {"Edit Trade", "Close Position", "Add Leg to Strategy", "Delete Trade", "Corporate Action", "Finance Costs",
          "Print Strategy"},
         nullptr},
        {"7I", nullptr, {"Edit Dividend", "Delete Dividend"}, nullptr},
        {"5I", nullptr, {"Rollback", "Print Summary"}, nullptr},
    };
    for (const auto &c : cases) {
        Tab(c.tab);
        const int row = c.lot ? view->RowOf(*c.lot) : 1;
        ASSERT_GT(row, 0) << c.tab;
        // Column 2 is clicked so that PopupCol and the "Hide Column" caption below can be told
        // apart from the default column 1.
        ASSERT_TRUE(RightClick(row, 2)) << c.tab;
        EXPECT_EQ(Shown(), c.shown) << c.tab << " " << (c.lot ? *c.lot : 0);
        if (c.close) {
            EXPECT_EQ(CloseState(), c.close) << c.tab;
        }
        EXPECT_EQ(PopupRow, row);
        EXPECT_EQ(PopupCol, 2);
        EXPECT_EQ(Item(1)->text(), "Hide Column '" + view->grdOptions()->TextMatrix(0, 2) + "'");
        EXPECT_FALSE(Item(0)->isVisible());
        EXPECT_FALSE(Item(11)->isVisible());
        EXPECT_FALSE(Corporate(3)->isVisible());
    }
    Tab("2I");
    ASSERT_TRUE(RightClickLot(l1));
    // The print item carries the strategy's id, compared as a number. The two tags below are
    // compared as text and include the blank in front of the id: the lot's on Delete Trade, the
    // code's on the second corporate item.
    EXPECT_EQ(Tag(Item(16)).toLong(),
              zv::CLng(scalar("SELECT Write_ID FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l1))})));
    EXPECT_EQ(Tag(Item(12)), " " + QString::number(l1));
    EXPECT_EQ(Tag(Corporate(1)), " " + QString::number(bhp));
}

TEST_F(GridMenuTest, NoMenuOnTheHeaderTheTotalsASubtotalOutsideTheRowsOrTheResults)
{
    Tab("3I");
    Grid *g = view->grdOptions();
    EXPECT_FALSE(RightClick(0));
    EXPECT_FALSE(RightClick(g->Rows() - 1));
    // The clicked cell is recorded even when the menu is refused, so PopupRow alone doesn't show
    // that a menu came up.
    EXPECT_EQ(PopupRow, g->Rows() - 1);
    // Row 1 is an ordinary lot until it is marked, so the refusal that follows comes from the
    // subtotal flag and not from the row's place.
    g->SetIsSubtotal(1, true);
    EXPECT_FALSE(RightClick(1));
    EXPECT_EQ(PopupRow, 1);
    EXPECT_FALSE(RightClick(-1));
    Tab("4I");
    EXPECT_FALSE(RightClick(1, 1));
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(GridMenuTest, ALotThatIsGoneLeavesNoIdsOfTheLastPopupAndItsCommandsRefuse)
{
    Tab("3I");
    // This first popup fills the tags with l1's ids. Without it the empty tags expected later
    // would prove nothing about clearing.
    ASSERT_TRUE(RightClickLot(l1));
    const int row = view->RowOf(l5);
    // The lot goes from the table while the grid, not rebuilt, still shows its row. The menu
    // therefore comes up, but finds no record to take ids from.
    exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l5))});
    ASSERT_TRUE(RightClick(row));
    for (QAction *a : {Item(12), Close(1), Corporate(0), Corporate(1)})
        EXPECT_EQ(Tag(a), "") << a->text().toStdString();

    // One answer for each of the five commands triggered next, as every one of them is expected to
    // show a message.
    ui->Reply(result::OK).Reply(result::OK).Reply(result::OK).Reply(result::OK).Reply(result::OK);
    Item(6)->trigger(); // Edit Trade
    Item(12)->trigger(); // Delete Trade
    Close(0)->trigger();
    Corporate(0)->trigger();
    Corporate(1)->trigger();
    const auto messages = ui->Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].text, "No trade was selected.");
    EXPECT_EQ(messages[1].text, "No trade was selected.");
    EXPECT_EQ(messages[2].text, "No Trade Selected.");
    EXPECT_EQ(messages[4].text, "No Trade Selected.");
    EXPECT_FALSE(Primed("frmCloseTrade"));
    EXPECT_FALSE(Primed("frmSplit"));
    EXPECT_FALSE(Primed("frmDividend"));
}

TEST_F(GridMenuTest, DeleteTradeKeepsTheNoteAndTheStrategyOfOtherLegsAndNoChangesNothing)
{
    const long w2 = zv::CLng(scalar("SELECT Write_ID FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l3))}));
    const long w1 = zv::CLng(scalar("SELECT Write_ID FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l1))}));
    // The note is tied to the trade by Trade_ID. It has to outlive the lot, with its text marked
    // as deleted and the link set to null.
    exec("INSERT INTO tblNotes (Trade_ID, Code_ID, Notes) VALUES (?, ?, ?)",
         {Variant(int(l3)), Variant(int(bhp)), Variant("bought the dip")});
    exec("INSERT INTO tblLog (Account_ID, Trade_IDOpen, Debit, Credit, Log_date) VALUES (?, ?, ?, ?, ?)",
         {Variant(int(alpha)), Variant(int(l3)), Variant(500.0), Variant(0.0), Variant("2024/5/20")});
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l3));
    ui->Reply(result::No);
    // With No as the answer the lot must remain; the prompt is checked here, before the second
    // popup asks it again.
    Item(12)->trigger();
    EXPECT_TRUE(Exists("tblBuy", "Buy_ID", l3));
    EXPECT_EQ(ui->Last().text, "Do you wish to DELETE the trade for 100 BHP Group\r\n\r\nThis action can not be "
                               "undone. Continue?");

    ui->Reply(result::Yes);
    // The menu is opened again for the same lot, this time with Yes. The lot and its log entry go,
    // but its strategy stays because another leg still uses it.
    ASSERT_TRUE(RightClickLot(l3));
    Item(12)->trigger();
    EXPECT_FALSE(Exists("tblBuy", "Buy_ID", l3));
    EXPECT_TRUE(Exists("tblWrite", "Write_ID", w2)); // l4 is still a leg of it
    EXPECT_EQ(count("tblLog"), 0);
    EXPECT_EQ(zv::CStr(scalar("SELECT Notes FROM tblNotes")), "Trade was deleted!!! bought the dip");
    EXPECT_TRUE(scalar("SELECT Trade_ID FROM tblNotes").IsNull());
    EXPECT_EQ(view->RowOf(l3), -1); // rebuilt

    // The other half of the strategy rule: l1 is the last leg of w1, so deleting it has to remove
    // the tblWrite row as well.
    ui->Reply(result::Yes);
    ASSERT_TRUE(RightClickLot(l1));
    Item(12)->trigger();
    EXPECT_FALSE(Exists("tblWrite", "Write_ID", w1)); // its last leg
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(GridMenuTest, AFailureMidwayLeavesEveryRowAsItWas)
{
    exec("INSERT INTO tblLog (Account_ID, Trade_IDOpen, Debit, Credit, Log_date) VALUES (?, ?, ?, ?, ?)",
         {Variant(int(alpha)), Variant(int(l1)), Variant(500.0), Variant(0.0), Variant("2024/6/5")});
    // With this table gone a statement of the delete fails. The lot, its log entry and both
    // strategies must all still be there afterwards, so no part of the delete may stay behind.
    exec("DROP TABLE tblFinance_Log");
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l1));
    ui->Reply(result::Yes);
    Item(12)->trigger();
    EXPECT_TRUE(Exists("tblBuy", "Buy_ID", l1));
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_EQ(count("tblWrite"), 2);
    // The failure is logged once under the click handler's name.
    ASSERT_EQ(LoggedErrors().size(), 1);
    EXPECT_TRUE(LoggedErrors()[0].contains("mnuGrid_Click", Qt::CaseInsensitive)) << LoggedErrors()[0].toStdString();
}

TEST_F(GridMenuTest, RollbackFromReconcileAndDeleteDividend)
{
    exec("UPDATE tblBuy SET Closing_Price = 5, Closing_Qty = 100, ProfitLoss = 40 WHERE Buy_ID = ?",
         {Variant(int(l2))});
    // This entry is linked through the closing trade field and the next one through the dividend.
    // The two links let the counts show which command removed which row.
    exec("INSERT INTO tblLog (Account_ID, Trade_IDCLose, Debit, Credit, Log_date) VALUES (?, ?, ?, ?, ?)",
         {Variant(int(beta)), Variant(int(l2)), Variant(0.0), Variant(500.0), Variant("2024/6/12")});
    exec("INSERT INTO tblLog (Account_ID, Dividend_ID, Debit, Credit, Log_date) VALUES (?, ?, ?, ?, ?)",
         {Variant(int(alpha)), Variant(int(d1)), Variant(0.0), Variant(30.0), Variant("2024/6/3")});
    Tab("5I");
    ASSERT_TRUE(RightClickLot(l2));
    ui->Reply(result::Yes);
    // Rollback opens the lot again, so its sold date becomes null and its profit 0. One log row
    // remains, since the closing entry goes and the dividend's stays until the second half deletes
    // it.
    Item(8)->trigger();
    EXPECT_TRUE(zv::CBool(scalar("SELECT TradeOpen FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l2))})));
    EXPECT_TRUE(scalar("SELECT SoldDate FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l2))}).IsNull());
    EXPECT_EQ(zv::CDbl(scalar("SELECT ProfitLoss FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l2))})), 0);
    EXPECT_EQ(count("tblLog"), 1);

    Tab("7I");
    const int row = view->RowOf(d1);
    ASSERT_TRUE(RightClick(row));
    ui->Reply(result::Yes);
    Item(13)->trigger();
    EXPECT_EQ(ui->Last().text,
              "Do you wish to DELETE the dividend payment for BHP\r\n\r\nThis action can not be undone.");
    EXPECT_FALSE(Exists("tblDividend", "Dividend_ID", d1));
    EXPECT_EQ(count("tblLog"), 0);
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(GridMenuTest, TheCloseExerciseAndCorporateItemsPrimeTheirWindows)
{
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l3)); // a short put
    // Commands act on the ids left by the last popup, so they can be triggered after RightClick
    // has hidden the menu. For this short put the second close item selects mode 4 and the third
    // mode 0.
    Close(1)->trigger();
    ASSERT_TRUE(Primed("frmExerciseExpire"));
    EXPECT_EQ(Primed("frmExerciseExpire")->calls, QStringList({QStringLiteral("optMode 4 for %1").arg(l3)}));
    Close(2)->trigger();
    // The same window is still loaded and has collected both calls, so the latest one is compared.
    EXPECT_EQ(Primed("frmExerciseExpire")->calls.last(), QStringLiteral("optMode 0 for %1").arg(l3));
    Close(0)->trigger();
    // The clicked lot is the one to close first.
    EXPECT_EQ(Primed("frmCloseTrade")->calls, QStringList({QStringLiteral("ShowLot %1").arg(l3)}));
    Corporate(0)->trigger();
    EXPECT_EQ(Primed("frmSplit")->calls, QStringList({QStringLiteral("GetDetails %1").arg(l3)}));

    // Both windows are loaded beforehand with the choices a command needs, since it can select
    // only entries that are in the lists.
    for (const char *name : {"frmDividend", "frmCodeChange"}) {
        PrimedStandIn *w = static_cast<PrimedStandIn *>(Forms::LoadForm(name));
        for (const char *list : {"cmbCode", "cmbOldCode"})
            w->List(list)->addItem("BHP", int(bhp));
        w->List("cmbAccount")->addItem("Beta", int(beta));
        w->List("cmbAccount")->addItem("Alpha", int(alpha));
        // The trader has moved on to Swing, the window's default; the lot is of Trend.
        w->List("cmbSystem")->addItem("Swing", int(swing));
        w->List("cmbSystem")->addItem("Trend", int(trend));
        // The list now holds none, Swing and Trend at 0, 1 and 2, so index 1 is Swing. "Trend"
        // later on can come only from the command having changed the selection.
        w->List("cmbSystem")->setCurrentIndex(1);
    }
    Corporate(1)->trigger();
    EXPECT_EQ(Primed("frmDividend")->List("cmbCode")->currentText(), "BHP");
    // Paid into the lot's account and booked to its system, whatever the defaults are.
    EXPECT_EQ(Primed("frmDividend")->List("cmbAccount")->currentText(), "Alpha");
    EXPECT_EQ(Primed("frmDividend")->List("cmbSystem")->currentText(), "Trend");
    Corporate(2)->trigger();
    EXPECT_EQ(Primed("frmCodeChange")->List("cmbOldCode")->currentText(), "BHP");
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

// Shift+F10 and the Menu key on a row reached by the arrows open the menu a right click there opens,
// beside the row; "Close Trade", reached by the arrows and Enter, opens the close window for that lot.
TEST_F(GridMenuTest, TheMenuKeysOpenTheRowsMenuWhoseItemsWorkByKey)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
    // The close window stays loaded from the first key to the second and keeps its calls, so the
    // expected number grows: 1 after the Menu key, 2 after Shift+F10.
    int closes = 0;
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        Tab("3I");
        Grid *g = view->grdOptions();
        // Key handling depends on the focus, and a widget gets it only in the active window.
        QApplication::setActiveWindow(main);
        g->View()->setFocus();
        g->Select(1, 2);
        const int row = view->RowOf(l3); // a short put
        ASSERT_GT(row, 0);
        // Starts from row 1, so it takes row - 1 presses: for a lot in row 3, two. Moving by key
        // tests that the menu follows the current cell and not a mouse position.
        for (int r = 1; r < row; ++r)
            QTest::keyClick(g->View(), Qt::Key_Down);
        ASSERT_EQ(g->Row(), row);
        QTest::keyClick(g->View(), k.key, k.mods);
        ASSERT_TRUE(Menu()->isVisible());
        EXPECT_EQ(PopupRow, row);
        EXPECT_EQ(PopupCol, 2);
        EXPECT_EQ(Shown(), QStringList({"Edit Trade", "Close Position", "Add Leg to Strategy", "Delete Trade",
                                        "Corporate Action", "Finance Costs"}));
        EXPECT_EQ(CloseState(), "+Close Trade, +Assign Option, +Mark as Expired");
        // Beside the row: the menu hangs from the current cell's lower edge.
        QTableView *v = g->View();
        const QRect cell = v->visualRect(v->currentIndex());
        const QPoint below = v->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1));
        EXPECT_EQ(Menu()->geometry().topLeft(), below);

        // The walk stops as soon as Close Position is active. The limit of 20 keeps a menu that
        // never reaches it from looping for good, and the assertion below then fails.
        for (int i = 0; i < 20 && Menu()->activeAction() != Item(9); ++i)
            QTest::keyClick(Menu(), Qt::Key_Down);
        ASSERT_EQ(Menu()->activeAction(), Item(9)) << "Close Position";
        // Right opens the submenu and makes its first item active, so Return triggers Close Trade
        // without another arrow key.
        QTest::keyClick(Menu(), Qt::Key_Right);
        QMenu *close = Item(9)->menu();
        ASSERT_TRUE(close->isVisible());
        EXPECT_EQ(close->activeAction(), Close(0));
        QTest::keyClick(close, Qt::Key_Return);
        EXPECT_FALSE(Menu()->isVisible());
        ASSERT_TRUE(Primed("frmCloseTrade"));
        ASSERT_EQ(Primed("frmCloseTrade")->calls.size(), std::size_t(++closes));
        EXPECT_EQ(Primed("frmCloseTrade")->calls.last(), QStringLiteral("ShowLot %1").arg(l3));
    }
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

// A dividend asked of the dividend window while it holds another, stored or new, starts the window afresh,
// so that nothing of the other, its row least of all, reaches this one's save. The dividend it holds comes
// forward as the trader left it.
TEST_F(GridMenuTest, TheDividendWindowStartsAfreshForAnotherDividend)
{
    const QString stored = QString::number(d1);
    const QString another = QString::number(d1 + 100);
    // A fatal assertion inside a lambda leaves the lambda, not the test; the loop then goes on to
    // its own checks. Such an assertion also needs a function returning void, which these are.
    const auto lotsDividend = [this] {
        Tab("3I");
        ASSERT_TRUE(RightClickLot(l1));
        Corporate(1)->trigger();
    };
    const auto editDividend = [this] {
        Tab("7I");
        ASSERT_TRUE(RightClick(view->RowOf(d1)));
        Item(7)->trigger();
    };
    // The window is kept when the dividend it shows is the one asked for, with an empty label
    // counting as a new one. That is why a typed new dividend survives a request for a new one but
    // not for the stored d1.
    const struct {
        const char *name;
        QString shown; // the window's dividend; "" for a new one typed in
        std::function<void()> ask;
        bool kept;
    } cases[] = {
        {"another stored dividend shown, the lot's new one asked", another, lotsDividend, false},
        {"a new dividend typed, the lot's new one asked", "", lotsDividend, true},
        {"another stored dividend shown, the stored one asked", another, editDividend, false},
        {"a new dividend typed, the stored one asked", "", editDividend, false},
        {"the stored dividend shown, asked again", stored, editDividend, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QPointer turns null when the window is destroyed. It tells a kept window from a new one
        // even if the new one were created at the old address.
        QPointer<PrimedStandIn> before = static_cast<PrimedStandIn *>(Forms::LoadForm("frmDividend"));
        before->findChild<QLabel *>("lblDividend_ID")->setText(c.shown);
        c.ask();
        // Lets pending deletions run, without which `before` could still be set for a window
        // already unloaded.
        Drain();
        PrimedStandIn *now = Primed("frmDividend");
        ASSERT_TRUE(now);
        EXPECT_EQ(now == before.data(), c.kept);
        EXPECT_EQ(bool(before), c.kept);
        // Unloading here makes the next case's LoadForm begin with a fresh window.
        Forms::Unload(now);
        Drain();
    }
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(GridMenuTest, ResearchOpensTheServicesPageForTheCodeAndItsExchange)
{
    // Unescaped, & would end the query value and # would start the fragment, so the code comes
    // back whole only if it was encoded.
    exec("UPDATE tblCodes SET Code = ? WHERE Code_ID = ?", {Variant("A&B #1"), Variant(int(bhp))});
    const Variant exchange = scalar("SELECT exchange_ID FROM tblCodes WHERE Code_ID = ?", {Variant(int(bhp))});
    // The quote in the exchange code would end a string literal if the code were pasted into SQL
    // text. The prefix .AX is what the lot's page must append to the code.
    exec("UPDATE tblExchanges SET ExchangeCode = ?, ExchangePrefix = ? WHERE Exchange_ID = ?",
         {Variant("O'X"), Variant(".AX"), exchange});
    zv::ui::DesktopRecorder desktop;
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l1));
    Item(17)->trigger();
    Tab("7I");
    ASSERT_TRUE(RightClick(view->RowOf(d1)));
    Item(17)->trigger();
    ASSERT_EQ(desktop.Requests().size(), 2);
    const QUrl page = desktop.Requests()[0].url;
    EXPECT_TRUE(page.scheme() == "https" || page.scheme() == "http");
    EXPECT_TRUE(page.path().endsWith("/q"));
    EXPECT_EQ(QUrlQuery(page).queryItemValue("s", QUrl::FullyDecoded), "A&B #1.AX");
    // From the dividend row the symbol is expected without the exchange part, unlike the lot's
    // "A&B #1.AX".
    EXPECT_EQ(QUrlQuery(desktop.Requests()[1].url).queryItemValue("s", QUrl::FullyDecoded), "A&B #1");
}

// Closed in another window after the menu was shown: the trade window, which edits open lots only, is
// not opened on it.
TEST_F(GridMenuTest, EditTradeOfALotClosedSinceTheMenuOpenedRefuses)
{
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l1));
    // The popup's ids still name this lot, so the refusal has to come from reading its state again
    // when the command runs.
    exec("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?", {Variant(int(l1))});
    ui->Reply(result::OK);
    Item(6)->trigger();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "This trade has already been closed.");
    EXPECT_FALSE(Primed("frmTrade"));
}

// Edit Trade on the lot the trade window already edits brings that window forward as the trader left it;
// on another lot the window starts afresh.
TEST_F(GridMenuTest, EditTradeStartsTheTradeWindowAfreshAndAStrategyLegReusesIt)
{
    Tab("3I");
    ASSERT_TRUE(RightClickLot(l1));
    Item(6)->trigger();
    QPointer<PrimedStandIn> first = Primed("frmTrade");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->calls, QStringList({QStringLiteral("EditTradeOpen %1 of %1").arg(l1)}));
    // A second Edit Trade on the same popup: EditsLot answers true for l1, so the window is
    // brought forward and its call count stays at 1.
    Item(6)->trigger();
    Drain();
    ASSERT_TRUE(first); // the same window, not loaded again
    EXPECT_EQ(first->calls.size(), 1);
    ASSERT_TRUE(RightClickLot(l3));
    Item(6)->trigger();
    Drain();
    EXPECT_FALSE(first); // unloaded, a new one edits
    PrimedStandIn *second = Primed("frmTrade");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->calls, QStringList({QStringLiteral("EditTradeOpen %1 of %1").arg(l3)}));

    // Unlike Edit Trade on another lot, adding a leg keeps the loaded trade window and sets its
    // strategy label and title.
    Item(10)->trigger(); // "Add Leg to Strategy"
    EXPECT_EQ(Primed("frmTrade"), second);
    EXPECT_EQ(second->Label("lblWrite_ID"),
              zv::CStr(scalar("SELECT Write_ID FROM tblBuy WHERE Buy_ID = ?", {Variant(int(l3))})));
    EXPECT_EQ(second->windowTitle(), "Adding trade to strategy");

    // l5 belongs to no strategy, so the same menu position now offers the conversion and primes
    // the option window with the lot's id.
    ASSERT_TRUE(RightClickLot(l5));
    EXPECT_EQ(Item(10)->text(), "Convert to Strategy");
    Item(10)->trigger();
    ASSERT_TRUE(Primed("frmWriteOption"));
    EXPECT_EQ(Primed("frmWriteOption")->Label("lblConvert_ID"), QString::number(l5));
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(GridMenuTest, PrintStrategyShowsTheStrategysSummaryInTheViewer)
{
    // The report is looked for under the program folder, so it is put there first. mkpath succeeds
    // if the folder exists already.
    QDir().mkpath(env->ProgramFolder() + "/Reports");
    QFile::copy(QStringLiteral(ZV_BIN_DIR "/Reports/rptViewStratgey.rpt"),
                env->ProgramFolder() + "/Reports/rptViewStratgey.rpt");
    // Here the real viewer is registered, so the test goes through the actual report window and
    // the absence of messages and logged errors says something about the report itself.
    Forms::registerForm(frmViewerFace::Name, [] { return new frmViewer; });
    Tab("2I");
    ASSERT_TRUE(RightClickLot(l1));
    ASSERT_EQ(Item(16)->text(), "Print Strategy");
    Item(16)->trigger();
    EXPECT_TRUE(IsFormLoaded(frmViewerFace::Name));
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

#include "test_grid_menu.moc"

// The trade grid's events on the view: which cells take typing, an edit stored and rebuilt, the
// reconciliation boxes and the remembered sort.
#include "TradeViewTest.h"

#include "QtWarnings.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

using namespace zvtest;
using namespace zv::controls;
namespace result = zv::ui::result;

TEST_F(TradeViewTest, OnlyTheFourTradeColumnsTakeTyping)
{
    RecordingView *view = Open();
    // Keys 10, 11, 16 and 36 are the ones StoreGridEdit is tested with. A null key stands for a
    // tab tried on plain column 1.
    const struct {
        const char *tab;
        const char *key;
        bool editable;
    } cases[] = {{"3I", "10", true}, {"3I", "11", true},  {"3I", "16", true},
                 {"3I", "36", true}, {"3I", "1", false},  {"3I", "22", false},
                 {"7I", "5", false}, {"5I", "15", false}, {"4I", nullptr, false}};
    for (const auto &c : cases) {
        view->setBlnClick(true);
        ClickTab(view, c.tab);
        // Starting from false means a handler that does nothing allows typing, so the read-only
        // cases pass only if it sets the flag.
        bool cancel = false;
        view->grdOptions_BeforeEdit(1, c.key ? view->GetColByKey(c.key) : 1, cancel);
        EXPECT_EQ(cancel, !c.editable) << c.tab << " " << (c.key ? c.key : "");
    }
}

TEST_F(TradeViewTest, AnEditIsStoredByTradeNumberAndAGoneTradeEmptiesItsCell)
{
    RecordingView *view = Open();
    Grid *g = view->grdOptions();
    g->AddItem(QString());
    const int row = g->Rows() - 1;
    const int target = view->GetColByKey("10");
    // The edit finds its lot through the trade number in the column keyed 39, not through the
    // row's position.
    g->SetTextMatrix(row, view->GetColByKey("39"), QString::number(l1));
    g->SetTextMatrix(row, target, "12%");
    view->builds.clear();
    view->grdOptions_AfterEdit(row, target);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Target FROM tblBuy WHERE Buy_ID = ?", {zv::Variant(int(l1))})), 12);
    EXPECT_TRUE(view->builds.empty()); // not inside the edit's commit
    // The rebuild is queued by the edit and runs only when events are drained, exactly once.
    Drain();
    EXPECT_EQ(view->builds.size(), 1u); // rebuilt

    view->rows = 3; // the rebuild after the edit writes rows again, without the edited text
    g->AddItem(QString());
    const int gone = g->Rows() - 1;
    g->SetTextMatrix(gone, view->GetColByKey("39"), "9999");
    g->SetTextMatrix(gone, target, "7");
    // No lot has the number 9999, so the typed 7 cannot be stored. The handler blanks the cell at
    // once, before any drain, and logs no error.
    view->grdOptions_AfterEdit(gone, target);
    EXPECT_EQ(g->TextMatrix(gone, target), "");
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(TradeViewTest, ATypedEditIsStoredAndRebuiltWithNothingWrittenToTheTerminal)
{
    RecordingView *view = Open();
    view->resize(1000, 500);
    view->setBlnClick(true);
    ClickTab(view, "3I");
    Drain();
    Grid *g = view->grdOptions();
    g->AddItem(QString());
    const int row = g->Rows() - 1;
    const int target = view->GetColByKey("10");
    g->SetTextMatrix(row, view->GetColByKey("39"), QString::number(l1));
    view->builds.clear();
    QtWarnings warnings;
    g->Select(row, target);
    g->View()->setFocus();
    // The first key both opens the editor and becomes its first character, so with the keys that
    // follow the text is 15% and 15 is stored.
    QTest::keyClick(g->View(), '1');
    QWidget *editor = g->View()->viewport()->findChild<QWidget *>("gridEditor");
    // The following keys are sent to this widget, so the test has to stop here if no editor
    // opened.
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "5%");
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Target FROM tblBuy WHERE Buy_ID = ?", {zv::Variant(int(l1))})), 15);
    EXPECT_EQ(view->builds.size(), 1u);
    EXPECT_TRUE(QtWarnings::Seen().isEmpty()) << QtWarnings::Seen().join("\n").toStdString();
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(TradeViewTest, ReconciledBoxesAskBeforeClearing)
{
    RecordingView *view = Open();
    view->setBlnClick(true);
    ClickTab(view, "5I");
    Grid *g = view->grdOptions();
    g->SetRows(3); // a lot's row and the closing row
    // On this tab the trade number is read from column 0, unlike the column keyed 39 used for
    // edits.
    g->SetTextMatrix(1, 0, QString::number(l2));
    const int buy = view->GetColByKey("15");
    auto stored = [&] {
        return zv::CBool(scalar("SELECT reconciled FROM tblBuy WHERE Buy_ID = ?", {zv::Variant(int(l2))}));
    };
    const struct {
        bool ticked;
        int answer; // 0: no question
        bool after;
    } cases[] = {{false, 0, true}, {true, result::No, true}, {true, result::Yes, false}};
    for (const auto &c : cases) {
        // The row and the cell are set to the same starting state, since each case would otherwise
        // inherit the result of the one before.
        exec("UPDATE tblBuy SET reconciled = ? WHERE Buy_ID = ?", {zv::Variant(c.ticked), zv::Variant(int(l2))});
        g->SetTextMatrix(1, buy, c.ticked ? "True" : "False");
        ui->Clear();
        if (c.answer)
            ui->Reply(c.answer);
        // The click handler takes no row or column and works on the current cell, so the cell must
        // be selected first.
        g->Select(1, buy);
        view->grdOptions_Click();
        EXPECT_EQ(ui->Messages().size(), c.answer ? 1u : 0u);
        EXPECT_EQ(g->IsChecked(1, buy), c.after);
        EXPECT_EQ(stored(), c.after);
    }
    // The last row changes nothing.
    g->SetTextMatrix(2, buy, "False");
    // The box starts unticked, a state that on a lot's row would be ticked without a question, so
    // a False afterwards shows the row was skipped.
    g->Select(2, buy);
    view->grdOptions_Click();
    EXPECT_FALSE(g->IsChecked(2, buy));
}

TEST_F(TradeViewTest, TheUsersSortIsRememberedByKeyButNotTheBuildersOwn)
{
    RecordingView *view = Open();
    Grid *g = view->grdOptions();
    // Moving the column makes its position (3) differ from its key (8). The setting must hold the
    // key, because a position would point to another column after a move.
    g->SetColPosition(view->GetColByKey("8"), 3);
    int order = sortGenericDescending;
    view->grdOptions_AfterSort(3, order);
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Sort"), "2");
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "SortCol"), "8");
    // While the building flag is set, a sort counts as the builder's own, so this ascending sort
    // must not replace the saved descending one.
    view->setBlnBuilding(true);
    order = sortGenericAscending;
    view->grdOptions_AfterSort(5, order);
    view->setBlnBuilding(false);
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Sort"), "2");
}

namespace {

// Moves the mouse over cell (row, col) with no button held, as the user does.
void Hover(Grid *g, int row, int col)
{
    // CellLeft, CellTop and the sizes describe the current cell, so it is selected first. Callers
    // are left with their selection moved.
    g->Select(row, col);
    // Grid measures are divided by 15 to get pixels, and sizes by 30 to get half a cell: a width
    // of 900 is 60 pixels, so 30 is added to reach the middle.
    const QPoint inGrid(g->CellLeft() / 15 + g->CellWidth() / 30, g->CellTop() / 15 + g->CellHeight() / 30);
    QWidget *viewport = g->View()->viewport();
    // The event goes to the viewport, so the point has to be turned from grid into viewport
    // coordinates.
    const QPoint at = viewport->mapFrom(g, inGrid);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

TEST_F(TradeViewTest, TheHoverGivesTheRowBackItsColoursAndShowsTheMultiplePriceTip)
{
    RecordingView *view = Open();
    view->resize(1000, 500);
    Drain();
    Grid *g = view->grdOptions();
    g->SetRows(4); // two lots and the totals row
    const long red = RGBColor(255, 0, 0), stop = RGBColor(0, 128, 0);
    const int pl = view->GetColByKey("23"), status = view->GetColByKey("24"), price = view->GetColByKey("7");
    // Row 1 gets its own colours in two columns while its price cell has none, so giving the row
    // back must restore each cell separately.
    g->SetCell(cpForeColor, 1, pl, red);
    g->SetCell(cpForeColor, 1, status, stop);
    g->SetCell(cpPicture, 2, price, view->imgNote());
    Drain();

    Hover(g, 1, price);
    EXPECT_EQ(g->CellForeColor(1, pl), RGBColor(0, 0, 255));
    EXPECT_TRUE(g->Cell(cpFontUnderline, 1, pl).toBool());
    EXPECT_EQ(g->ToolTipText(), "");
    Hover(g, 2, price);
    EXPECT_EQ(g->CellForeColor(1, pl), red);
    EXPECT_EQ(g->CellForeColor(1, status), stop);
    // A cell that had no colour must return to none, not to a fixed default.
    EXPECT_EQ(g->CellForeColor(1, price), kNoColor);
    EXPECT_FALSE(g->Cell(cpFontUnderline, 1, pl).toBool());
    EXPECT_EQ(g->ToolTipText(), "Multiple entry Price");
    Hover(g, 3, price); // the totals row: the last row is given back, nothing highlighted
    EXPECT_EQ(g->CellForeColor(2, pl), kNoColor);
    EXPECT_EQ(g->CellForeColor(3, pl), kNoColor);
    EXPECT_EQ(g->ToolTipText(), "");
}

TEST_F(TradeViewTest, TheHoverIsGivenBackBeforeASortAPrintOrANewBuild)
{
    RecordingView *view = Open();
    view->resize(1000, 500);
    Drain();
    Grid *g = view->grdOptions();
    const long red = RGBColor(255, 0, 0), green = RGBColor(0, 128, 0), blue = RGBColor(0, 0, 255);
    const int pl = view->GetColByKey("23"), price = view->GetColByKey("7");
    // Either sign of the highlight counts, so a row with its colour restored but its underline
    // left behind is still reported. Row 0, the headings, is skipped.
    auto highlighted = [&] {
        int rows = 0;
        for (int r = 1; r < g->Rows(); ++r)
            rows += g->CellForeColor(r, pl) == blue || g->Cell(cpFontUnderline, r, pl).toBool();
        return rows;
    };
    g->SetRows(4);
    g->SetCell(cpForeColor, 1, pl, red);
    Drain();

    Hover(g, 1, price);
    // Without this check, the zero expected after the sort would also pass if the hover had never
    // taken effect.
    ASSERT_EQ(highlighted(), 1);
    // Hover left the price column current, and the sort works on the selected column. Sorting
    // moves rows, so a look remembered by row number would otherwise be given back to the wrong
    // lot.
    g->Select(1, pl);
    g->SetSort(sortGenericDescending);
    EXPECT_EQ(highlighted(), 0);

    Hover(g, 1, price);
    // The queued Cancel ends the print early, and the highlight must be gone even then.
    ui->Push(zv::ui::Reply::Cancel());
    view->ctlTopBar_Printreport();
    EXPECT_EQ(highlighted(), 0);

    // A new build of the same columns: the old row's look is not laid on the new row 1.
    Hover(g, 1, price);
    ClickTab(view, "1I");
    g->SetRows(4);
    // Row 1 is green now but was red when last hovered. If the old look were still remembered,
    // moving to row 2 would paint this new row red.
    g->SetCell(cpForeColor, 1, pl, green);
    Drain();
    Hover(g, 2, price);
    EXPECT_EQ(g->CellForeColor(1, pl), green);
    EXPECT_FALSE(g->Cell(cpFontUnderline, 1, pl).toBool());
}

// The trade grid's events on the view: which cells take typing, an edit stored and rebuilt, the
// reconciliation boxes and the remembered sort.
#include "TradeViewTest.h"

#include "ui/TestBackend.h"

using namespace zvtest;
using namespace zv::controls;
namespace result = zv::ui::result;

TEST_F(TradeViewTest, OnlyTheFourTradeColumnsTakeTyping)
{
    RecordingView *view = Open();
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
    g->SetTextMatrix(row, view->GetColByKey("39"), QString::number(l1));
    g->SetTextMatrix(row, target, "12%");
    view->builds.clear();
    view->grdOptions_AfterEdit(row, target);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Target FROM tblBuy WHERE Buy_ID = ?", {zv::Variant(int(l1))})), 12);
    EXPECT_EQ(view->builds.size(), 1u); // rebuilt

    g->AddItem(QString());
    const int gone = g->Rows() - 1;
    g->SetTextMatrix(gone, view->GetColByKey("39"), "9999");
    g->SetTextMatrix(gone, target, "7");
    view->grdOptions_AfterEdit(gone, target);
    EXPECT_EQ(g->TextMatrix(gone, target), "");
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(TradeViewTest, ReconciledBoxesAskBeforeClearing)
{
    RecordingView *view = Open();
    view->setBlnClick(true);
    ClickTab(view, "5I");
    Grid *g = view->grdOptions();
    g->SetRows(3); // a lot's row and the closing row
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
        exec("UPDATE tblBuy SET reconciled = ? WHERE Buy_ID = ?", {zv::Variant(c.ticked), zv::Variant(int(l2))});
        g->SetTextMatrix(1, buy, c.ticked ? "True" : "False");
        ui->Clear();
        if (c.answer)
            ui->Reply(c.answer);
        g->Select(1, buy);
        view->grdOptions_Click();
        EXPECT_EQ(ui->Messages().size(), c.answer ? 1u : 0u);
        EXPECT_EQ(g->IsChecked(1, buy), c.after);
        EXPECT_EQ(stored(), c.after);
    }
    // The last row changes nothing.
    g->SetTextMatrix(2, buy, "False");
    g->Select(2, buy);
    view->grdOptions_Click();
    EXPECT_FALSE(g->IsChecked(2, buy));
}

TEST_F(TradeViewTest, TheUsersSortIsRememberedByKeyButNotTheBuildersOwn)
{
    RecordingView *view = Open();
    Grid *g = view->grdOptions();
    g->SetColPosition(view->GetColByKey("8"), 3);
    int order = sortGenericDescending;
    view->grdOptions_AfterSort(3, order);
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Sort"), "2");
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "SortCol"), "8");
    view->setBlnBuilding(true);
    order = sortGenericAscending;
    view->grdOptions_AfterSort(5, order);
    view->setBlnBuilding(false);
    EXPECT_EQ(AppRegistry->GetSetting("Settings", "Sort"), "2");
}

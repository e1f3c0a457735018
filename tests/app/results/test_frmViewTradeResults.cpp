#include "TradeViewTest.h"
#include "results/Register.h"
#include "results/frmViewTradeResults.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace {

class ViewResults : public zvtest::TradeViewTest {
protected:
    void SetUp() override
    {
        TradeViewTest::SetUp();
        results::Register();
    }
    frmViewTradeResults *OpenResults()
    {
        auto *view = dynamic_cast<frmViewTradeResults *>(Forms::LoadForm(frmViewTradeFace::Name));
        if (view)
            view->show();
        return view;
    }
    // The lot or dividend ids of the data rows, by the key column, total rows left out.
    static std::set<long> Ids(const zv::controls::Grid &grid, const char *key)
    {
        std::set<long> ids;
        const int col = grid.ColIndex(QString::fromLatin1(key));
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.IsSubtotal(r))
                ids.insert(long(zv::Val(grid.TextMatrix(r, col))));
        return ids;
    }
};

TEST_F(ViewResults, EachListTabFillsItsRowsThroughTheView)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    zv::controls::Grid &grid = *view->grdOptions();
    const struct {
        const char *tab;
        const char *key;
        std::set<long> ids;
    } cases[] = {
        // A tab change sets the month list to the current month, June 2024.
        {"1I", "39", {l1, l2, l5}},
        {"3I", "39", {l1, l5}},
        {"5I", "0", {l2}},
        {"7I", "0", {d1}},
    };
    for (const auto &c : cases) {
        ClickTab(view, c.tab);
        EXPECT_EQ(Ids(grid, c.key), c.ids) << c.tab;
        EXPECT_TRUE(grid.IsSubtotal(grid.Rows() - 1)) << c.tab;
        EXPECT_FALSE(view->blnBuilding());
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

TEST_F(ViewResults, StrategiesTabTotalsEachStrategy)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "2I");
    zv::controls::Grid &grid = *view->grdOptions();
    // June's strategy with its one leg, its subtotal, then the grand total.
    EXPECT_EQ(Ids(grid, "39"), (std::set<long>{l1}));
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_TRUE(grid.IsSubtotal(2));
    EXPECT_EQ(grid.TextMatrix(2, grid.ColIndex("8")), "0");
    EXPECT_EQ(grid.CellBackColor(2, grid.ColIndex("8")), results::colour::Strategy);
    EXPECT_TRUE(grid.IsSubtotal(3));
    if (qEnvironmentVariableIsSet("ZV_SHOTS")) {
        view->resize(1400, 600);
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/strategies.png");
        ClickTab(view, "1I");
        view->chkGroup->setChecked(true);
        view->chkGroup_Click();
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/all_grouped.png");
    }
}

} // namespace

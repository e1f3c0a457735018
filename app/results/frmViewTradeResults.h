#pragma once
// The trade view with its builders: the trade tabs, the reconciliation list and the income list filled
// from the statement the view hands over, and the period's results.
#include "results/ResultGrid.h"
#include "trade_view/frmViewTrade.h"

class frmViewTradeResults : public frmViewTrade {
    Q_OBJECT
public:
    explicit frmViewTradeResults(QWidget *parent = nullptr);

    void ShowResults(int Strategies) override;
    void ShowReconcile() override;
    void MonthResults(const QDate &start, const QDate &end) override;
    void ShowIncome() override;

    // The hidden pictures of the grid: the several-prices marker and the notes button.
    const QPixmap &imgNote() const { return pictures_.note; }
    const QPixmap &imgButton() const { return pictures_.button; }

private:
    results::TradePictures pictures_;
};

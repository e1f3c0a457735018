#pragma once
// The fills window: an order filled at several prices, one grid row per fill. Its Save hands the
// total quantity and the weighted average price to the window that opened it and only hides itself,
// so that the window storing the trade can still read the fills.
#include "trade_entry/Fills.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
namespace zv::controls {
class Grid;
}

class frmMultiple : public QDialog {
    Q_OBJECT
public:
    explicit frmMultiple(QWidget *parent = nullptr);

    static const QString &AddRowText();
    static const QString &DeleteRowText();

    void AddClickRow(bool blnClear);
    void CalcTotals();
    // Replaces the fill rows by stored fills and totals them; nothing changes without any.
    void ShowStoredFills(const std::vector<trade_entry::FillText> &stored);
    // Fill rows 1 to n - 3 of the grid: price in column 0, quantity in column 1.
    std::vector<trade_entry::FillText> FillRows() const;

    zv::controls::Grid *grdContracts = nullptr;
    QLabel *lblPrice = nullptr;
    QLabel *lblContracts = nullptr;
    QLabel *lblOpenClose = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QString Tag;

protected:
    // Escape and the close box discard the fills as "&Close" does.
    void reject() override;

private:
    void btnSave_Click();
    void btnClose_Click();
    void DeleteFill();
    QString editBefore_;
};

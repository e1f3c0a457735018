#pragma once
// "Split / Consolidation": every open lot of one security and instrument, over all accounts, rescaled
// by the ratio typed (held for now). The save is closing::SaveSplit.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
}

class frmSplit : public QWidget {
    Q_OBJECT
public:
    explicit frmSplit(QWidget *parent = nullptr);

    // Shows the security and instrument of lot `lngTradeID`; without an open lot the labels are cleared.
    Q_INVOKABLE void GetDetails(qint32 lngTradeID);
    void CalcSplit();
    void cmdSave_Click();

    ctlTopBar *TopBar = nullptr;
    QLabel *lblSplitInfo = nullptr;
    QGroupBox *fraMain = nullptr;
    QLabel *lblSymbol = nullptr;
    QLabel *lblCompany = nullptr;
    QLabel *lblQtyOwned = nullptr;
    QLabel *lblShares = nullptr;
    QGroupBox *fraSplit = nullptr;
    zv::controls::DatePicker *dtSplitDate = nullptr;
    Keybox *txtHeld = nullptr;
    Keybox *txtNow = nullptr;
    QLineEdit *txtTotal = nullptr;
    QLabel *lblType = nullptr;
    QLabel *lblcode_ID = nullptr;
    QLabel *lblInstrument_ID = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdClose = nullptr;
};

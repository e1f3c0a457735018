#pragma once
// "Code Change": moves what the portfolio recorded under one security code to another.
#include <QWidget>
#include <array>

class QComboBox;
class QPushButton;
class QRadioButton;
class ctlTopBar;

class frmCodeChange : public QWidget {
    Q_OBJECT
public:
    explicit frmCodeChange(QWidget *parent = nullptr);

    void cmdSave_Click();

    ctlTopBar *TopBar = nullptr;
    QComboBox *cmbOldCode = nullptr, *cmbNewCode = nullptr;
    std::array<QRadioButton *, 2> optCode{}; // open positions; open and closed positions
    QPushButton *cmdSave = nullptr, *cmbClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};

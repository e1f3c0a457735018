#pragma once
// "Finance Settings": adds a finance provider and its yearly rates or changes one, opened from the
// preferences' finance costs.
#include <QWidget>

#include <cstdint>

class Keybox;
class QComboBox;
class QLabel;
class QPushButton;
class ctlTopBar;

class frmAddFinance : public QWidget {
    Q_OBJECT
public:
    explicit frmAddFinance(QWidget *parent = nullptr);
    ~frmAddFinance() override;

    // Fills the fields from the provider with that id; an id no row has leaves the window as for a new one.
    Q_INVOKABLE void EditFinance(qint32 Finance_ID);
    void cmdSave_Click();

    ctlTopBar *TopBar = nullptr;
    Keybox *txtFinancename = nullptr, *txtLong = nullptr, *txtShort = nullptr, *txtDaysinYear = nullptr;
    QComboBox *cmbLong = nullptr, *cmbShort = nullptr, *cmbStatus = nullptr, *cmbDefault = nullptr;
    QLabel *lblFinance_ID = nullptr;
    QPushButton *cmdSave = nullptr, *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Unload();
    bool unloaded_ = false;
};

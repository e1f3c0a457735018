#pragma once
// "Trading Rules": the ordered questions the trader answers before a trade, added, edited, moved and
// deleted; the order is written whenever the window closes.
#include <QWidget>

class Keybox;
class QLabel;
class QListWidget;
class QPushButton;
class ctlTopBar;

class frmRules : public QWidget {
    Q_OBJECT
public:
    explicit frmRules(QWidget *parent = nullptr);
    ~frmRules() override;

    void LoadRules();
    // Asks to save a changed rule and writes the list's order; true (the window stays) only when the
    // order could not be written.
    Q_INVOKABLE bool Form_QueryUnload(int UnloadMode);
    void lstRules_DblClick();
    void txtRule_ButtonClick();
    void btnUp_Click();
    void btnDown_Click();
    void btnDelete_Click();
    void btnCancel_Click();

    ctlTopBar *TopBar = nullptr;
    QListWidget *lstRules = nullptr;
    Keybox *txtRule = nullptr;
    QLabel *lblRuleID = nullptr, *lblStatus = nullptr, *lblmsg = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr, *btnDelete = nullptr, *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void swap(int a, int b);
    bool writeOrder();
    void Form_Unload();
    bool unloaded_ = false;
};

#pragma once
// "Trading Rule Check": one box per trading rule; "&Place Trade" opens trade entry once every box is
// ticked. Loaded afresh, modal and centred on the main window each time.
#include <QWidget>
#include <vector>

class QCheckBox;
class QPushButton;
class QScrollBar;
class ctlTopBar;

class frmViewRules : public QWidget {
    Q_OBJECT
public:
    explicit frmViewRules(QWidget *parent = nullptr);

    // The screen height (twips) the layout limits itself to; 0 takes the screen's own.
    static void SetScreenHeight(int twips);

    void chkRule_Click();
    void btnTrade_Click();

    ctlTopBar *TopBar = nullptr;
    QWidget *picHolder = nullptr;
    std::vector<QCheckBox *> chkRule; // element 0 the hidden template
    QPushButton *btnTrade = nullptr, *btnCancel = nullptr;
    QScrollBar *ctlScroll = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
};

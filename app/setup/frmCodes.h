#pragma once
// "Security Codes": the codes on file by exchange, each opened in the code editor.
#include <QWidget>

class QComboBox;
class QFrame;
class QPushButton;
class ctlTopBar;
namespace zv::controls {
class Grid;
}

class frmCodes : public QWidget {
    Q_OBJECT
public:
    explicit frmCodes(QWidget *parent = nullptr);
    ~frmCodes() override;

    // Lists the codes of exchange `lngID`; 0 or less: of every exchange.
    Q_INVOKABLE void LoadCodes(qint32 lngID);
    void grdCodes_Click();
    void grdCodes_DblClick();
    void cmdAdd_Click();

    ctlTopBar *TopBar = nullptr;
    zv::controls::Grid *grdCodes = nullptr;
    QFrame *fraHolder = nullptr;
    QComboBox *cmbExchange = nullptr;
    QPushButton *cmdAdd = nullptr, *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Unload();
    void OpenRow(int row, const QString &routine);
    void FitColumns();
    bool unloaded_ = false;
};

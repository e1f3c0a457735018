#pragma once
// "Alarms": the ex-dividend dates and the expiries of open option trades within the next days, read
// from the portfolio once when the window loads.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class ctlTopBar;
namespace zv::controls {
class Grid;
}

class frmAlarm : public QWidget {
    Q_OBJECT
public:
    explicit frmAlarm(QWidget *parent = nullptr);
    ~frmAlarm() override;

    // The kind of a trade from its side and right flags; a contract other than an option without a
    // right is named by its side and instrument.
    static QString TradeKind(bool isLong, bool isShort, bool isCall, bool isPut, bool isOption = true,
                             const QString &instrument = QString());

    // What tells one series of a code from another: its option code, strike and quantity, those it has.
    static QString SeriesText(const QString &optionCode, double strike, double quantity);

    ctlTopBar *TopBar;
    zv::controls::Grid *grdAlarms;
    QLineEdit *txtExdate;
    QLineEdit *txtContracts;
    QCheckBox *chkAlarms;
    QPushButton *cmbCancel;

    void Form_Load();
    void chkAlarms_Click();
    void cmbCancel_Click();
    void ctlTopBar_HelpClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addLine(const QString &text);
    void headerLook(int row);
    void saveState();
    // The five merged columns share the list's width; a line wider than that is wrapped in a taller row.
    void spreadColumns();
    void fitRows();
    void widenOnce();

    int widestLine_ = 0; // pixels, padding included
    int across_ = 0; // the columns' width, pixels
    bool spreadQueued_ = false;
    bool widened_ = false;

    bool loaded_ = false;
    bool saved_ = false;
};

#pragma once
// "Finance Update": accrues the daily finance cost of the ticked open trades from each security's daily
// price history, one row per calendar day. Shown modal from the main window's menu.
#include "cash/OwnedDialog.h"
#include <QString>
#include <functional>

class QProgressBar;
class QPushButton;
class ctlTopBar;
namespace zv::controls {
class Grid;
}
namespace zv::net {
class Downloader;
}

class frmGlobalFinanceUpdate : public cash::OwnedDialog {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 20000;

    explicit frmGlobalFinanceUpdate(QWidget *parent = nullptr);
    ~frmGlobalFinanceUpdate() override;

    enum Column { colTradeId, colDescription, colUpdate, colLast, colCurrent, colValidTo, colNew, colTotal, colStatus };

    ctlTopBar *TopBar = nullptr;
    zv::controls::Grid *grdTrades = nullptr;
    QProgressBar *prgUpdate = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdClose = nullptr;

    void cmdUpdate_Click();
    void cmdClose_Click();
    bool Running() const { return running_; }
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // Called once a trade's download has begun, so tests can step in mid-run.
    void SetDownloadStarted(std::function<void(int row)> hook) { downloadStarted_ = std::move(hook); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void UpdateTrade(int row);
    void SetStatus(int row, const QString &text);

    zv::net::Downloader *ctlInternetFile = nullptr;
    int runRow_ = 0; // the row of the trade under way; the grid's marker moves to it at each frame
    int markedRow_ = 0;
    QString serviceBase_; // the quote service's address, read once a run
    bool running_ = false;
    bool cancelled_ = false;
    bool closeAfterRun_ = false;
    bool unloaded_ = false;
    int timeoutMs_ = DefaultTimeoutMs;
    std::function<void(int row)> downloadStarted_;
};

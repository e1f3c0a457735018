/*
 * Lists the portfolio's open trades with a tick on each, and on request fetches the price history
 * of every ticked one, works out the finance days still owed and stores them. Form_Load fills the
 * grid, cmdUpdate_Click walks its ticked rows, and UpdateTrade takes one row through read,
 * download, parse and write, showing each stage in the status column. Events are still handled
 * while a download waits, so the window can be closed in mid-run. The flags running_, cancelled_
 * and closeAfterRun_ carry that request from closeEvent to the loop, which closes the window
 * itself once it has ended.
 */
#include "cash/frmGlobalFinanceUpdate.h"

#include "cash/FinanceUpdate.h"
#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/Look.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "db/Connection.h"
#include "net/Downloader.h"
#include "quotes/WebPriceUpdate.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace zv::controls;

namespace {

const QString kModule = QStringLiteral("frmGlobalFinanceUpdate");
// Twips, 1440 to the inch, so the window opens at about 7.6 by 3.4 inches. The constructor
// converts them for resize, while StartupWindowpos is given them unconverted.
constexpr long kWidth = 10905;
constexpr long kHeight = 4950;
// A day's history of a year is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxReply = 1 << 20;
// A near service answers a trade in a millisecond or two, less than drawing its status would take.
constexpr int kFrameMs = 100;

// While it lasts, the window is drawn once a frame rather than at every status it shows, and each frame
// draws only what changed since the last (a status cell, the row marker, the progress bar), not the
// whole window: the paint requests between frames are held back, and their regions gather meanwhile.
// `beforeDraw` brings what is shown once a frame up to date just before it is drawn.
class FrameLimit : public QObject {
public:
    // Takes the top-level window, since that is where Qt sends the UpdateRequest events for all
    // the widgets inside it. The timer fires only while events are being handled, which during a
    // run means while a download waits.
    FrameLimit(QWidget *window, int ms, std::function<void()> beforeDraw)
        : window_(window->window()), beforeDraw_(std::move(beforeDraw))
    {
        // Draws whatever is already pending before the filter starts to hold paint requests back.
        window_->repaint();
        window_->installEventFilter(this);
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Draw(); });
        timer_.start();
    }
    // The filter goes first and a last Draw follows, so the final row and count are shown however
    // the run ended. That Draw calls beforeDraw_, so anything the callback refers to must outlive
    // this object.
    ~FrameLimit() override
    {
        timer_.stop();
        window_->removeEventFilter(this);
        Draw();
    }
    FrameLimit(const FrameLimit &) = delete;
    FrameLimit &operator=(const FrameLimit &) = delete;

protected:
    // Returning true swallows the event, and only the window's own UpdateRequest is swallowed.
    // Input, timers and other events pass, so the Close button still works during a run.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return holding_ && watched == window_ && event->type() == QEvent::UpdateRequest;
    }

private:
    void Draw()
    {
        // Must come before the request is sent, so that the cells and bar it changes are part of
        // this frame and not the next.
        beforeDraw_();
        holding_ = false;
        // Sent directly, not posted, so the painting is finished before holding_ is set again; a
        // posted request would arrive later and be swallowed by the filter.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window_, &request);
        holding_ = true;
    }

    QWidget *window_;
    std::function<void()> beforeDraw_;
    QTimer timer_;
    bool holding_ = true;
};

} // namespace

frmGlobalFinanceUpdate::frmGlobalFinanceUpdate(QWidget *parent) : cash::OwnedDialog(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Finance Update"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Finance Update"));
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);
    TopBar->setEnablePrint(false);

    grdTrades = new Grid(this);
    grdTrades->setObjectName(QStringLiteral("grdTrades"));
    grdTrades->setFont(Look::ProgramFont(8));
    grdTrades->SetCols(9);
    grdTrades->SetRows(1);
    // Row 0 holds the headings, which is why the loops over trades start at row 1.
    grdTrades->SetFixedRows(1);
    grdTrades->SetFixedCols(0);
    grdTrades->SetEditable(edKbdMouse);
    const struct {
        const char *heading;
        int width;
        int alignment;
    } columns[] = {{"Trade_ID", 1080, alignLeftCenter},    {"Description", 2565, alignLeftCenter},
                   {"Update ?", 1080, alignCenterCenter},  {"Last Update", 1260, alignCenterCenter},
                   {"Current FC", 1125, alignRightCenter}, {"Valid To", 1155, alignCenterCenter},
                   {"New FC", 1080, alignRightCenter},     {"Total FC", 1005, alignRightCenter},
                   {"Status", 1020, alignCenterCenter}};
    for (int c = 0; c < 9; ++c) {
        grdTrades->SetTextMatrix(0, c, QString::fromLatin1(columns[c].heading));
        grdTrades->SetColWidth(c, columns[c].width);
        grdTrades->SetColAlignment(c, columns[c].alignment);
    }
    // Hidden from the user but needed: UpdateTrade reads the trade's id back from this column.
    grdTrades->SetColHidden(colTradeId, true);
    grdTrades->SetColDataType(colUpdate, dtBoolean);
    // Only the tick is the user's to change.
    connect(grdTrades, &Grid::BeforeEdit, this, [](int, int col, bool &cancel) { cancel = col != colUpdate; });

    prgUpdate = new QProgressBar(this);
    prgUpdate->setObjectName(QStringLiteral("prgUpdate"));
    // A range of 0 to 0 would make Qt show a moving busy bar, so the maximum is kept at 1 or more,
    // here and when a run starts.
    prgUpdate->setRange(0, 1);
    prgUpdate->setValue(0);
    prgUpdate->setTextVisible(true);
    cmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Keeps Enter from pressing a button by default, which in a dialog could start a run or close
    // the window.
    cmdUpdate->setAutoDefault(false);
    cmdClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(prgUpdate, 1);
    buttons->addSpacing(Twips::ToPixels(600));
    buttons->addWidget(cmdUpdate);
    buttons->addWidget(cmdClose);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(Twips::ToPixels(150), 6, Twips::ToPixels(150), 8);
    body->addWidget(grdTrades, 1);
    body->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(TopBar);
    outer->addLayout(body);

    ctlInternetFile = new zv::net::Downloader(this);
    // One connection serves the whole run, and each history's own status tells whether the service has it.
    ctlInternetFile->SetKeepConnection(true);
    ctlInternetFile->SetHeadFirst(false);
    // Passes the row being run to the downloadStarted_ hook, if one is set, at each progress
    // signal of the downloader.
    connect(ctlInternetFile, &zv::net::Downloader::DownloadProgress, this, [this](qint64) {
        if (downloadStarted_)
            downloadStarted_(runRow_);
    });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(73); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    Form_Load();
}

frmGlobalFinanceUpdate::~frmGlobalFinanceUpdate()
{
    Form_Unload();
}

// Adds one row for each open trade. An error is logged and not passed on, so the window still
// opens, with the rows added up to then.
void frmGlobalFinanceUpdate::Form_Load()
{
    try {
        StartupWindowpos(this, false, true, true, false, true, kWidth, kHeight);
        for (const cash::UpdateListRow &t : cash::ReadOpenTradesForUpdate(Globals::Portfolio())) {
            // The row count before growing is the index of the new row: with only the heading
            // there it is 1, so the first trade lands in row 1.
            const int r = grdTrades->Rows();
            grdTrades->SetRows(r + 1);
            grdTrades->SetTextMatrix(r, colTradeId, QString::number(t.buyId));
            grdTrades->SetTextMatrix(r, colDescription, t.description);
            grdTrades->SetTextMatrix(r, colUpdate, t.ticked ? QStringLiteral("True") : QString());
            grdTrades->SetTextMatrix(r, colLast, zv::FormatPicture(t.lastUpdate, DateFormat));
            grdTrades->SetTextMatrix(r, colCurrent, zv::FormatCurrency(zv::Variant(t.financeTotal), 2));
        }
        grdTrades->WidenColumnsToText(grdTrades->Rows());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmGlobalFinanceUpdate::SetStatus(int row, const QString &text)
{
    grdTrades->SetTextMatrix(row, colStatus, text);
}

// Runs the ticked trades one after another. A zv::Error thrown by one trade ends the whole run and
// is logged, whereas a trade without data only gets its status and the loop goes on.
void frmGlobalFinanceUpdate::cmdUpdate_Click()
{
    // Events are handled during downloads, so a second call could otherwise start a run inside the
    // first.
    if (running_)
        return;
    running_ = true;
    cancelled_ = false;
    cmdUpdate->setEnabled(false);
    {
        modWindows::WaitCursor hourglass;
        try {
            if (!GetInternetConnectedState()) {
                ShowMessage(InternetState::NoConnectionText, zv::ui::buttons::OK, zv::ui::icon::Information);
            } else {
                const int rows = grdTrades->Rows();
                int ticked = 0;
                for (int r = 1; r < rows; ++r)
                    ticked += grdTrades->IsChecked(r, colUpdate) ? 1 : 0;
                prgUpdate->setRange(0, std::max(ticked, 1));
                prgUpdate->setValue(0);
                // Equal values mean the marker has nowhere to move; it stays put until UpdateTrade
                // sets runRow_ to a trade's row.
                runRow_ = markedRow_ = 0;
                serviceBase_ = zv::reg::ConfigString(QLatin1String(zvquotes::QuoteServiceSetting),
                                                     QLatin1String(zvquotes::QuoteServiceDefault));
                // Declared before the frame limiter, whose callback refers to it and runs once
                // more on destruction.
                int done = 0;
                // The row marker and the bar follow the run a frame at a time: moved (and the grid
                // scrolled) at every trade, they would be redrawn many times over between two frames for
                // the one the user sees.
                const FrameLimit frames(this, kFrameMs, [this, &done] {
                    if (runRow_ != markedRow_)
                        grdTrades->SetRow(markedRow_ = runRow_);
                    prgUpdate->setValue(done);
                });
                for (int r = 1; r < rows && !cancelled_; ++r) {
                    if (!grdTrades->IsChecked(r, colUpdate))
                        continue;
                    UpdateTrade(r);
                    // Counts trades handled, not trades updated: with three ticked and one of them
                    // answering no data, the bar still reaches 3 of 3.
                    ++done;
                }
            }
        } catch (const zv::Error &e) {
            LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdUpdate_Click"), e);
        }
        // The connection is kept open between trades, so it is dropped here, after a failed run as
        // well.
        ctlInternetFile->Disconnect();
        // A run's totals can outgrow the widths the list opened with.
        grdTrades->WidenColumnsToText(grdTrades->Rows());
    }
    // Must be cleared before close() below, or closeEvent would refuse again.
    running_ = false;
    cmdUpdate->setEnabled(true);
    if (closeAfterRun_)
        close();
}

// Handles one row. Nothing is written until the history has been fetched and parsed, so leaving
// early at any point before that keeps the trade's stored costs as they were.
void frmGlobalFinanceUpdate::UpdateTrade(int row)
{
    zv::db::Connection &connection = Globals::Portfolio();
    SetStatus(row, QStringLiteral("Updating..."));
    // Set before the download starts, because the progress hook and the frame callback read it
    // while the download runs.
    runRow_ = row;
    const auto buyId = static_cast<std::int32_t>(zv::Val(grdTrades->TextMatrix(row, colTradeId)));
    std::optional<cash::UpdateTrade> trade;
    cash::UpdateStart start;
    {
        // The block ends this guard before the download, so it is not held while the service is
        // awaited.
        const zv::db::Reads together(connection);
        trade = cash::ReadUpdateTrade(connection, buyId);
        if (!trade)
            return;
        start = cash::ReadUpdateStart(connection, *trade);
    }
    const zv::Date today = zv::Clock::Today();
    // Counts whole days from the start day to today. A start of today gives 0 and one in the
    // future a negative number, and neither needs a download; a start of yesterday gives 1 and
    // goes on.
    if (today.DayNumber() - start.day.DayNumber() <= 0) {
        SetStatus(row, QStringLiteral("Up To Date"));
        return;
    }
    SetStatus(row, QStringLiteral("Connecting..."));
    QString error;
    // The handler writes to a local variable, so it is connected for this one download and
    // disconnected before that variable goes out of scope.
    auto failed =
        connect(ctlInternetFile, &zv::net::Downloader::DownloadError, this, [&error](const QString &e) { error = e; });
    ctlInternetFile->Url = cash::HistoryAddress(serviceBase_, trade->code, trade->prefix, start.day, today);
    ctlInternetFile->LocalFile = QVariant();
    ctlInternetFile->SetTimeout(timeoutMs_);
    ctlInternetFile->SetMaxBodyBytes(kMaxReply);
    ctlInternetFile->StartDownload();
    disconnect(failed);
    const QByteArray body = ctlInternetFile->Body();
    const int status = ctlInternetFile->StatusCode();
    const QString failure = ctlInternetFile->FailureText();
    // Checked before the reply is looked at, so a download stopped by closing is neither logged as
    // a failure nor stored.
    if (cancelled_)
        return;
    // Three things can leave lines empty: a download error, a status outside 200 to 299, or a body
    // that does not parse. A 404, for example, gives "the service answered HTTP 404" and its body
    // is never parsed.
    QString why;
    std::optional<std::vector<cash::PriceLine>> lines;
    if (!error.isEmpty())
        why = error + QStringLiteral(" (") + failure + QLatin1Char(')');
    else if (status < 200 || status > 299)
        why = QStringLiteral("the service answered HTTP %1").arg(status);
    else
        lines = cash::ParseHistory(body, &why);
    if (!lines) {
        SetStatus(row, QStringLiteral("No Data"));
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdUpdate_Click"),
                    zv::Error(zv::err::FileNotFound, QStringLiteral("No finance history for trade %1 (%2): %3")
                                                         .arg(buyId)
                                                         .arg(trade->code + trade->prefix, why)),
                    false);
        return;
    }
    const std::vector<cash::PriceLine> days = cash::FinanceDayList(*lines, start.day, start.hasHistory, today);
    const cash::WrittenDays written = cash::WriteFinanceDays(connection, *trade, days);
    // Without a last day the Valid To cell keeps what it showed. Current FC is not touched by a
    // run, so it still shows the total from when the list was loaded, beside the new sum and
    // total.
    if (written.lastDay)
        grdTrades->SetTextMatrix(row, colValidTo, zv::FormatPicture(zv::Variant(*written.lastDay), DateFormat));
    grdTrades->SetTextMatrix(row, colNew, zv::FormatCurrency(zv::Variant(written.sum), Decimals));
    grdTrades->SetTextMatrix(row, colTotal, zv::FormatCurrency(zv::Variant(written.total), Decimals));
    SetStatus(row, QStringLiteral("Updated"));
}

void frmGlobalFinanceUpdate::cmdClose_Click()
{
    close();
}

// Reached from both closeEvent and the destructor; the flag lets only the first call through, so a
// window destroyed without being closed is covered too.
void frmGlobalFinanceUpdate::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

// During a run the close is put off: the cancelled download lets UpdateTrade return, the loop
// stops on cancelled_, and cmdUpdate_Click then calls close() again, this time with running_
// false.
void frmGlobalFinanceUpdate::closeEvent(QCloseEvent *event)
{
    if (running_) {
        // The download under way stops; the window goes once the run has come back.
        cancelled_ = true;
        closeAfterRun_ = true;
        ctlInternetFile->CancelDownload();
        event->ignore();
        return;
    }
    Form_Unload();
    // Not the dialog's own close, which would reject() and so close again.
    event->accept();
    if (!property("zvUnloaded").toBool())
        Forms::Unload(this);
}

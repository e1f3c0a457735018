/*
 * Shows one finished report in a docked window and passes print, export and help clicks on from
 * the title strip. The constructor creates the child widgets, wires their signals, docks the
 * window and runs Form_Load, which restores the placement and turns File > "Print" on. Form_Unload
 * saves the placement and turns it off once, whether the close event or the destructor gets there
 * first. Printing goes through the viewer, while export works on the shared CurrentReport.
 */
#include "shell/frmViewer.h"

#include "common/Globals.h"
#include "common/PrintReport.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmViewerFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "runtime/Error.h"
#include "shell/mdiMain.h"
#include "ui/Ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QPushButton>

ZV_FACE_CHECK(frmViewer, frmViewerFace, rptViewer);

namespace {

constexpr long kDesignWidth = 10005;
constexpr long kDesignHeight = 7695;
constexpr long kDefaultWidth = 10125;
constexpr long kDefaultHeight = 8145;
constexpr int kGapTwips = 50; // between the title strip and the viewer, and below the viewer

// File > "Print" is usable exactly while a viewer is open.
void enableFilePrint(bool on)
{
    // Instance() is null when there is no main window, and value(8) gives null for a missing key,
    // so a viewer can open or close without the menu.
    if (mdiMain *main = mdiMain::Instance())
        if (QAction *print = main->mnuFile.value(8))
            print->setEnabled(on);
}

} // namespace

frmViewer::frmViewer(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmViewerFace::Name);
    setWindowTitle(QStringLiteral("Report Viewer"));
    setProperty("Tag", QStringLiteral("ReportViewer"));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Report Viewer"));
    TopBar->setEnablePrint(true);
    TopBar->setEnableDisplay(false);

    rptViewer = new zv::report::ReportViewer(this);
    rptViewer->setObjectName(QLatin1String(frmViewerFace::names::rptViewer));

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    cmdClose->setMinimumWidth(Twips::ToPixels(1200));
    cmdClose->resize(cmdClose->sizeHint().expandedTo(cmdClose->minimumSize()));

    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });
    connect(TopBar, &ctlTopBar::Printreport, this, [this] { ctlTopBar_Printreport(); });
    connect(TopBar, &ctlTopBar::Exportreport, this, [this] { ctlTopBar_Exportreport(); });
    connect(rptViewer, &zv::report::ReportViewer::reportShown, this, [this] { rptViewer_ReportShown(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    // TopBar, rptViewer and cmdClose must exist by now, since Form_Resize uses them unchecked.
    resize(Twips::ToPixels(kDesignWidth), Twips::ToPixels(kDesignHeight));
    modWindows::Dock(this);
    Form_Load();
}

frmViewer::~frmViewer()
{
    Form_Unload();
}

void frmViewer::log(const QString &routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, QStringLiteral("frmViewer"), routine, e);
}

void frmViewer::Form_Load()
{
    try {
        StartupWindowpos(this, false, true, true, true, true, kDefaultWidth, kDefaultHeight);
        enableFilePrint(true);
    } catch (const zv::Error &e) {
        log(QStringLiteral("Form_Load"), e);
    }
    // Outside the try, so the children are laid out even when restoring the placement failed.
    Form_Resize();
}

void frmViewer::Form_Resize()
{
    const int barHeight = Twips::ToPixels(ctlTopBar::HeightTwips);
    TopBar->setGeometry(0, 0, width(), barHeight);
    const int gap = Twips::ToPixels(kGapTwips);
    const int top = barHeight + gap;
    const QSize button = cmdClose->size();
    // With a 30 pixel bar, a gap of 3, a 24 pixel button and a window 513 high, top is 33, the
    // button goes to 486 and the viewer gets 486 - 3 - 33 = 450.
    cmdClose->move(qMax(0, width() - button.width() - 2 * gap), qMax(top, this->height() - button.height() - gap));
    const int height = cmdClose->y() - gap - top;
    // Too small a window keeps the viewer where it was.
    if (height < 0)
        return;
    rptViewer->setGeometry(0, top, width(), height);
}

void frmViewer::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, so the destructor's call after a close does nothing.
    unloaded_ = true;
    enableFilePrint(false);
    // Caught here because the destructor also comes this way, and an exception leaving a
    // destructor ends the program.
    try {
        StartupWindowpos(this, true, true, true, true, true, kDefaultWidth, kDefaultHeight);
    } catch (const zv::Error &e) {
        log(QStringLiteral("Form_Unload"), e);
    }
}

void frmViewer::ctlTopBar_HelpClick()
{
    try {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(1);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    } catch (const zv::Error &e) {
        log(QStringLiteral("ctlTopBar_HelpClick"), e);
    }
}

void frmViewer::ctlTopBar_Printreport()
{
    try {
        rptViewer->PrintReport();
    } catch (const zv::Error &e) {
        printreport::LogFailure(capplog::Form, QStringLiteral("frmViewer"), QStringLiteral("ctlTopBar_Printreport"), e);
    }
}

void frmViewer::ctlTopBar_Exportreport()
{
    try {
        if (CurrentReport)
            printreport::ExportReport(*CurrentReport, this);
    } catch (const zv::Error &e) {
        // A failed export is told to the user and not logged here; other errors are logged.
        if (e.Number() == zv::report::err::ExportFailed) {
            MessageText = QStringLiteral("Error exporting report.");
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        log(QStringLiteral("ctlTopBar_Exportreport"), e);
    }
}

void frmViewer::cmdClose_Click()
{
    Forms::Unload(this);
}

void frmViewer::rptViewer_ReportShown()
{
    // The frame around the docked window is what gets minimised, so its state is the one tested.
    QWidget *frame = modWindows::PlacementFrame(this);
    if (frame->isMinimized())
        frame->showNormal();
}

void frmViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewer::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // A close by the user goes on to Forms::Unload; one made by the program already carries
    // zvUnloaded and must not start a second unload.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

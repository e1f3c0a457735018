#pragma once
// The document window in which a finished report is read: the title strip with print and export, and
// the report viewer below it. The window builds no report: the report routines hand it
// CurrentReport (frmViewerFace::ShowReport). While it is open, File > "Print" prints that report.
#include <QWidget>

class QPushButton;
class ctlTopBar;

namespace zv {
class Error;
namespace report {
class ReportViewer;
}
} // namespace zv

class frmViewer : public QWidget {
    Q_OBJECT
public:
    explicit frmViewer(QWidget *parent = nullptr);
    ~frmViewer() override;

    ctlTopBar *TopBar;
    zv::report::ReportViewer *rptViewer;
    // Below the viewer, at the right; Escape presses it too.
    QPushButton *cmdClose;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void ctlTopBar_HelpClick();
    void ctlTopBar_Printreport();
    void ctlTopBar_Exportreport();
    void cmdClose_Click();
    // The viewer took a report: a minimised window comes back to its normal size.
    void rptViewer_ReportShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void log(const QString &routine, const zv::Error &e);
    bool unloaded_ = false;
};

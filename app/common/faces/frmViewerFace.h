#pragma once
// The report viewer as the windows that build reports reach it: by name, from every folder.
#include "common/modForms.h"
#include "common/modWindows.h"
#include "report/Report.h"
#include "report/ReportViewer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <memory>

namespace frmViewerFace {

inline const QString Name = QStringLiteral("frmViewer");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(rptViewer);
} // namespace names

// Loads the viewer and hands it `report`: source, first page at 100 per cent, then shows it. A viewer
// that nobody registered is logged under the caller's `module` and `routine`; false then, and when the
// report's layout is cancelled from its progress.
inline bool ShowReport(const std::shared_ptr<zv::report::Report> &report, const QString &module, const QString &routine)
{
    if (!report->Prepare())
        return false;
    QPointer<QWidget> window = Forms::LoadFormFor(Name, module, routine);
    if (!window)
        return false;
    QCoreApplication::processEvents();
    if (!window)
        return false;
    auto *viewer = window->findChild<zv::report::ReportViewer *>(QLatin1String(names::rptViewer));
    if (!viewer)
        return false;
    viewer->SetReportSource(report);
    viewer->ViewReport();
    viewer->SetZoom(100);
    modWindows::ShowInFront(window);
    QCoreApplication::processEvents();
    return true;
}

} // namespace frmViewerFace

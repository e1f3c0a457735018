#pragma once
// The report viewer: one page at a time at a zoom, with paging buttons and a zoom list above it.
// The report is shared with its owner; the viewer never changes it, and printing and exporting
// from here act on it as the report's own PrintOut and Export do.
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace zv::report {

class Report;

class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget *parent = nullptr);
    ~ReportViewer() override;

    void SetReportSource(std::shared_ptr<Report> report);
    std::shared_ptr<Report> ReportSource() const { return report_; }
    // Lays the report out and shows its first page; raises reportShown.
    void ViewReport();

    // Per cent of the page's real size on screen, 10 to 400. Until a zoom is set, the viewer keeps
    // the one that shows the page's whole width (at most the real size), also as it is resized.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    int PageWidthZoom() const;

    int PageCount() const;
    int CurrentPage() const { return page_ + 1; } // from 1; 0 without pages
    void ShowPage(int number); // kept within the pages
    void ShowFirstPage() { ShowPage(1); }
    void ShowPreviousPage() { ShowPage(CurrentPage() - 1); }
    void ShowNextPage() { ShowPage(CurrentPage() + 1); }
    void ShowLastPage() { ShowPage(PageCount()); }

    // The print dialog, then the printer; false when cancelled or nothing is on show.
    bool PrintReport();
    // The export dialog, then the file; false when cancelled or nothing is on show.
    bool ExportReport();

signals:
    void reportShown();
    void pageChanged(int number);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class PageView;
    void Refresh();
    void FitPageWidth();

    std::shared_ptr<Report> report_;
    int zoom_ = 100;
    bool zoomChosen_ = false;
    int page_ = 0;
    QToolButton *first_, *previous_, *next_, *last_;
    QLabel *pageLabel_;
    QComboBox *zoomBox_;
    QScrollArea *scroll_;
    PageView *view_;
};

} // namespace zv::report

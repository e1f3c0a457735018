/*
 * Shows a shared report one page at a time: a bar with paging buttons, a page label and a zoom
 * list stands above a scroll area holding a page widget of fixed size. page_ (from 0) and zoom_
 * are the state; the methods that change them end in Refresh, which clamps page_, updates the bar
 * and resizes the page widget. That widget copies nothing and reads report, page and zoom through
 * its owner as it paints. Asking for the page count lays the report out when needed, so even
 * Refresh can start a layout.
 */
#include "report/ReportViewer.h"

#include "report/Report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace zv::report {

namespace {
constexpr int kGap = 12; // grey border around the page, in pixels
}

// The grey surface with one page on it. It keeps its own pointer to the viewer because
// QScrollArea::setWidget reparents it, after which parentWidget() is no longer the viewer.
class ReportViewer::PageView : public QWidget {
public:
    explicit PageView(ReportViewer *owner) : QWidget(owner), owner_(owner)
    {
        setObjectName(QStringLiteral("pgView"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(p);
    }

    // Zoom times the screen's logical resolution: 100% at 96 dpi gives 96 / 25.4 = 3.78 pixels per
    // mm.
    double PxPerMm() const { return owner_->zoom_ / 100.0 * logicalDpiX() / 25.4; }

    // Sizes the widget to the page plus the border on both sides, which is what the scroll bars go
    // by. Upright A4 at 100% and 96 dpi is 794 x 1123 pixels, so 818 x 1147 here; without a page
    // just the border is left.
    void Fit()
    {
        QSize s(2 * kGap, 2 * kGap);
        if (owner_->report_ && owner_->page_ < owner_->PageCount()) {
            const QSizeF mm = owner_->report_->Pages()[std::size_t(owner_->page_)].size;
            s += QSize(int(mm.width() * PxPerMm() + 0.5), int(mm.height() * PxPerMm() + 0.5));
        }
        setFixedSize(s);
        // Turning to a page of the same size leaves the widget's size alone, which would bring no
        // repaint by itself.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A report laid out again meanwhile may have fewer pages than the one shown.
        if (!owner_->report_ || owner_->page_ >= owner_->PageCount())
            return;
        QPainter painter(this);
        const QSizeF mm = owner_->report_->Pages()[std::size_t(owner_->page_)].size;
        const QRectF paper(kGap, kGap, mm.width() * PxPerMm(), mm.height() * PxPerMm());
        painter.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(paper, Qt::white);
        // RenderPage draws from the painter's origin, so the origin moves to the paper's corner
        // first.
        painter.translate(paper.topLeft());
        owner_->report_->RenderPage(painter, owner_->page_, PxPerMm());
    }

private:
    ReportViewer *owner_;
};

ReportViewer::ReportViewer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rptViewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    auto button = [&](const char *name, Qt::ArrowType arrow, const QString &tip, void (ReportViewer::*slot)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(arrow);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        bar->addWidget(b);
        return b;
    };
    first_ = button("cmdFirstPage", Qt::UpArrow, tr("First page"), &ReportViewer::ShowFirstPage);
    previous_ = button("cmdPreviousPage", Qt::LeftArrow, tr("Previous page"), &ReportViewer::ShowPreviousPage);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPage"));
    pageLabel_->setMinimumWidth(110);
    pageLabel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel_);
    next_ = button("cmdNextPage", Qt::RightArrow, tr("Next page"), &ReportViewer::ShowNextPage);
    last_ = button("cmdLastPage", Qt::DownArrow, tr("Last page"), &ReportViewer::ShowLastPage);
    bar->addSpacing(16);
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cmbZoom"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
    zoomBox_->setCurrentIndex(3);
    // activated comes from the user's choice alone, so text or an index set in code does not count
    // as choosing a zoom.
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) { SetZoom(zoomBox_->itemData(i).toInt()); });
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString t = zoomBox_->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const int z = t.trimmed().toInt(&ok);
        // Text that is no whole number puts the present zoom back into the box.
        SetZoom(ok ? z : zoom_);
    });
    bar->addWidget(zoomBox_);
    bar->addStretch(1);
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrPages"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(this);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    // Comes last because it uses the buttons, the label and view_.
    Refresh();
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::SetReportSource(std::shared_ptr<Report> report)
{
    report_ = std::move(report);
    page_ = 0;
    Refresh();
}

void ReportViewer::ViewReport()
{
    // Set before fitting, which measures the page at page_; Refresh then applies the new zoom to
    // the widget.
    page_ = 0;
    FitPageWidth();
    Refresh();
    emit reportShown();
}

int ReportViewer::PageWidthZoom() const
{
    if (page_ >= PageCount())
        return zoom_;
    const double mm = report_->Pages()[std::size_t(page_)].size.width();
    // The view's width before its layout has run: the viewer's, less the frame, a scroll bar
    // (the page is taller than the view) and the page's border and shadow.
    const int room =
        width() - 2 * scroll_->frameWidth() - scroll_->verticalScrollBar()->sizeHint().width() - 2 * kGap - 4;
    const double full = mm * view_->logicalDpiX() / 25.4;
    if (room <= 0 || full <= 0)
        return 10;
    // A page 210 mm wide at 96 dpi takes 793.7 pixels, so 600 pixels of room give 75%. The cap of
    // 100 keeps a wide window from enlarging the page.
    return std::clamp(int(100.0 * room / full), 10, 100);
}

void ReportViewer::FitPageWidth()
{
    if (zoomChosen_ || PageCount() == 0)
        return;
    zoom_ = PageWidthZoom();
    zoomBox_->setEditText(QStringLiteral("%1%").arg(zoom_));
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (zoomChosen_ || PageCount() == 0)
        return;
    FitPageWidth();
    Refresh();
}

void ReportViewer::SetZoom(int percent)
{
    // From here on FitPageWidth and resizeEvent leave the zoom alone.
    zoomChosen_ = true;
    zoom_ = std::clamp(percent, 10, 400);
    zoomBox_->setEditText(QStringLiteral("%1%").arg(zoom_));
    Refresh();
}

int ReportViewer::PageCount() const
{
    return report_ ? report_->PageCount() : 0;
}

void ReportViewer::ShowPage(int number)
{
    const int count = PageCount();
    // With 5 pages, number 9 becomes index 4 and number 0 becomes index 0.
    const int page = count == 0 ? 0 : std::clamp(number, 1, count) - 1;
    // Asking for the page already on show emits no pageChanged.
    if (page == page_)
        return;
    page_ = page;
    Refresh();
    emit pageChanged(page_ + 1);
}

void ReportViewer::Refresh()
{
    const int count = PageCount();
    // A report laid out again may have become shorter; the last page is shown then, without
    // pageChanged.
    if (page_ >= count)
        page_ = count > 0 ? count - 1 : 0;
    pageLabel_->setText(count ? tr("Page %1 of %2").arg(page_ + 1).arg(count) : QString());
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    last_->setEnabled(page_ + 1 < count);
    view_->Fit();
}

bool ReportViewer::PrintReport()
{
    return report_ && report_->PrintOut(true, this);
}

bool ReportViewer::ExportReport()
{
    return report_ && report_->Export(this);
}

} // namespace zv::report

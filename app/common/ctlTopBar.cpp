#include "common/ctlTopBar.h"

#include "common/Look.h"
#include "common/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int StripHeight = Twips::ToPixels(ctlTopBar::HeightTwips); // 30 pixels at 96 dpi

// Made at the strip's own width, so the strip shows the whole run of colours whatever scales it or not.
QPixmap gradient(int width)
{
    QPixmap pm(qMax(width, 1), StripHeight);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, Look::Colour::TitleStripFrom);
    g.setColorAt(1, Look::Colour::TitleStripTo);
    p.fillRect(pm.rect(), g);
    return pm;
}

// The window a widget belongs to: its document frame, dock or top-level window.
QWidget *ownerOf(QWidget *widget)
{
    while (widget && !widget->isWindow() && !qobject_cast<QMdiSubWindow *>(widget) &&
           !qobject_cast<QDockWidget *>(widget))
        widget = widget->parentWidget();
    return widget;
}

// F1 on a window with a title strip presses the strip's help icon, so the key opens that window's topic.
// The strip takes the key ahead of the main window's F1 (the help contents), which stays for windows
// without a strip or whose strip shows no help icon.
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        ctlTopBar *bar = ctlTopBar::OfWindow(static_cast<QWidget *>(watched));
        if (!bar)
            return false;
        event->accept();
        if (type == QEvent::KeyPress)
            emit bar->HelpClick();
        return true;
    }
};

} // namespace

ctlTopBar *ctlTopBar::OfWindow(QWidget *widget)
{
    QWidget *owner = ownerOf(widget);
    if (!owner)
        return nullptr;
    for (ctlTopBar *bar : owner->findChildren<ctlTopBar *>())
        if (ownerOf(bar) == owner && bar->EnableHelp() && bar->isVisibleTo(owner))
            return bar;
    return nullptr;
}

ctlTopBar::ctlTopBar(QWidget *parent) : QWidget(parent)
{
    static HelpKey *const helpKey = [] {
        auto *filter = new HelpKey(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(helpKey);

    setObjectName(QStringLiteral("ctlTopBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(StripHeight);

    imgTop = new QLabel(this);
    imgTop->setObjectName(QStringLiteral("imgTop"));
    imgTop->setPixmap(gradient(width()));
    imgTop->setScaledContents(true);
    imgTop->setGeometry(0, 0, width(), StripHeight);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setFont(Look::ProgramFont(9, true, true));
    lblCaption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->move(Twips::ToPixels(105), Twips::ToPixels(75));

    imgHelp = new QLabel(this);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setPixmap(Look::Picture(QStringLiteral("help.svg"), QSize(16, 16)));
    imgHelp->setGeometry(0, (StripHeight - 16) / 2, 16, 16);
    imgHelp->setCursor(Qt::PointingHandCursor);
    imgHelp->setToolTip(QStringLiteral("Get Help on this window"));
    imgHelp->installEventFilter(this);

    imgPrint = new QLabel(this);
    imgPrint->setObjectName(QStringLiteral("imgPrint"));
    imgPrint->setPixmap(Look::Picture(QStringLiteral("print.svg"), QSize(24, 24)));
    imgPrint->setGeometry(0, (StripHeight - 24) / 2, 24, 24);
    imgPrint->setCursor(Qt::PointingHandCursor);
    imgPrint->setToolTip(QStringLiteral("Print"));
    imgPrint->installEventFilter(this);
    imgPrint->hide();

    mnumain = new QMenu(this);
    mnumain->setObjectName(QStringLiteral("mnumain"));
    mnuDisplay = mnumain->addAction(QStringLiteral("Display"));
    mnuDisplay->setObjectName(QStringLiteral("mnuDisplay"));
    mnuPrint = mnumain->addAction(QStringLiteral("Print"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuExport = mnumain->addAction(QStringLiteral("Export"));
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    connect(mnuDisplay, &QAction::triggered, this, &ctlTopBar::DisplayReport);
    connect(mnuPrint, &QAction::triggered, this, &ctlTopBar::Printreport);
    connect(mnuExport, &QAction::triggered, this, &ctlTopBar::Exportreport);

    arrange();
}

QString ctlTopBar::Caption() const
{
    return lblCaption->text();
}

void ctlTopBar::setCaption(const QString &caption)
{
    lblCaption->setText(caption);
    lblCaption->adjustSize();
}

bool ctlTopBar::EnableHelp() const
{
    return !imgHelp->isHidden();
}

void ctlTopBar::setEnableHelp(bool on)
{
    imgHelp->setVisible(on);
}

bool ctlTopBar::EnablePrint() const
{
    return !imgPrint->isHidden();
}

void ctlTopBar::setEnablePrint(bool on)
{
    imgPrint->setVisible(on);
}

void ctlTopBar::setEnableMenu(bool on)
{
    enableMenu_ = on;
    mnumain->menuAction()->setVisible(on);
}

void ctlTopBar::setEnableDisplay(bool on)
{
    enableDisplay_ = on;
    mnuDisplay->setVisible(on);
}

QSize ctlTopBar::sizeHint() const
{
    return QSize(400, StripHeight);
}

QSize ctlTopBar::minimumSizeHint() const
{
    return QSize(0, StripHeight);
}

void ctlTopBar::arrange()
{
    imgTop->setGeometry(0, 0, width(), StripHeight);
    if (imgTop->pixmap().width() != width())
        imgTop->setPixmap(gradient(width()));
    imgHelp->move(width() - 30, imgHelp->y());
    imgPrint->move(width() - 60, imgPrint->y());
}

void ctlTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool ctlTopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (watched == imgHelp) {
                emit HelpClick();
                return true;
            }
            if (watched == imgPrint) {
                printIconClicked();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ctlTopBar::printIconClicked()
{
    emit PrintClick();
    mnuDisplay->setVisible(enableDisplay_);
    if (enableMenu_)
        mnumain->popup(QCursor::pos());
}

#include "common/ctlTopBar.h"

#include "common/Look.h"
#include "common/TabOrder.h"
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
#include <functional>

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
// without a strip or whose strip shows no help icon. The print and export keys work the same way on the
// strip with a print icon.
class StripKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        if (!watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        auto *widget = static_cast<QWidget *>(watched);
        ctlTopBar *bar = nullptr;
        void (ctlTopBar::*press)() = nullptr;
        if (pressed == QKeyCombination(Qt::Key_F1)) {
            bar = ctlTopBar::OfWindow(widget);
            press = &ctlTopBar::HelpClick;
        } else if (pressed == ctlTopBar::PrintKey) {
            bar = ctlTopBar::PrintingOfWindow(widget);
            press = &ctlTopBar::PrintByKey;
        } else if (pressed == ctlTopBar::ExportKey) {
            bar = ctlTopBar::PrintingOfWindow(widget);
            if (bar && !bar->EnableMenu())
                bar = nullptr; // no popup, so no Export
            press = &ctlTopBar::ExportByKey;
        }
        if (!bar)
            return false;
        event->accept();
        if (type == QEvent::KeyPress)
            (bar->*press)();
        return true;
    }
};

// A picture of the strip that the Tab key reaches: the focus shows as a light patch under it, edged dark, and Space
// or Enter presses it as a click does.
class StripIcon : public QLabel {
public:
    StripIcon(QWidget *parent, std::function<void()> press, std::function<void(Qt::FocusReason)> focused)
        : QLabel(parent), press_(std::move(press)), focused_(std::move(focused))
    {
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLabel::focusInEvent(event);
        focused_(event->reason());
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (hasFocus()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(255, 255, 255, 170));
            p.setPen(QPen(QColor(0, 0, 128), 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        QLabel::paintEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            event->accept();
            press_();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    std::function<void()> press_;
    std::function<void(Qt::FocusReason)> focused_;
};

// The window the strip heads: its document frame's content, its dock's, or the top-level window.
QWidget *hostOf(QWidget *strip)
{
    QWidget *host = strip;
    while (!host->isWindow()) {
        QWidget *parent = host->parentWidget();
        if (!parent || qobject_cast<QMdiSubWindow *>(parent) || qobject_cast<QDockWidget *>(parent))
            break;
        host = parent;
    }
    return host;
}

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

ctlTopBar *ctlTopBar::PrintingOfWindow(QWidget *widget)
{
    QWidget *owner = ownerOf(widget);
    if (!owner)
        return nullptr;
    for (ctlTopBar *bar : owner->findChildren<ctlTopBar *>())
        if (ownerOf(bar) == owner && bar->EnablePrint() && bar->isVisibleTo(owner) && bar->isEnabled())
            return bar;
    return nullptr;
}

ctlTopBar::ctlTopBar(QWidget *parent) : QWidget(parent)
{
    static StripKeys *const keys = [] {
        auto *filter = new StripKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(keys);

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

    imgHelp = new StripIcon(
        this, [this] { emit HelpClick(); }, [this](Qt::FocusReason why) { iconFocused(why); });
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setPixmap(Look::Picture(QStringLiteral("help.svg"), QSize(16, 16)));
    imgHelp->setGeometry(0, (StripHeight - 16) / 2, 16, 16);
    imgHelp->setCursor(Qt::PointingHandCursor);
    imgHelp->installEventFilter(this);

    imgPrint = new StripIcon(
        this, [this] { printIconClicked(true); }, [this](Qt::FocusReason why) { iconFocused(why); });
    imgPrint->setObjectName(QStringLiteral("imgPrint"));
    imgPrint->setPixmap(Look::Picture(QStringLiteral("print.svg"), QSize(24, 24)));
    imgPrint->setGeometry(0, (StripHeight - 24) / 2, 24, 24);
    imgPrint->setCursor(Qt::PointingHandCursor);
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
    mnuPrint->setShortcut(QKeySequence(PrintKey));
    mnuExport->setShortcut(QKeySequence(ExportKey));
    // Named in the popup only: the keys themselves are the strip's, for the window it stands in.
    for (QAction *entry : {mnuPrint, mnuExport})
        entry->setShortcutContext(Qt::WidgetShortcut);

    nameTheKeys();
    arrange();
}

void ctlTopBar::nameTheKeys()
{
    const auto name = [](QKeyCombination key) { return QKeySequence(key).toString(QKeySequence::NativeText); };
    imgHelp->setToolTip(QStringLiteral("Get Help on this window (%1)").arg(name(Qt::Key_F1)));
    imgPrint->setToolTip(enableMenu_ ? QStringLiteral("Print (%1), Export (%2)").arg(name(PrintKey), name(ExportKey))
                                     : QStringLiteral("Print (%1)").arg(name(PrintKey)));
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
    nameTheKeys();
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
                printIconClicked(false);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ctlTopBar::printIconClicked(bool byKey)
{
    emit PrintClick();
    mnuDisplay->setVisible(enableDisplay_);
    if (!enableMenu_)
        return;
    // By key the popup hangs below the icon, its right edge under the icon's.
    const QPoint place =
        byKey ? imgPrint->mapToGlobal(QPoint(imgPrint->width() - mnumain->sizeHint().width(), imgPrint->height()))
              : QCursor::pos();
    mnumain->popup(place);
}

void ctlTopBar::PrintByKey()
{
    emit PrintClick();
    if (enableMenu_)
        emit Printreport();
}

void ctlTopBar::ExportByKey()
{
    emit PrintClick();
    if (enableMenu_)
        emit Exportreport();
}

void ctlTopBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the window has made its own boxes and buttons, as a rule.
    IconsLastInTabOrder();
}

bool ctlTopBar::IconsLastInTabOrder()
{
    QWidget *host = hostOf(this);
    QWidget *last = nullptr;
    for (QWidget *w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain())
        if (w != imgPrint && w != imgHelp && host->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            last = w;
    if (!last || (last->nextInFocusChain() == imgPrint && imgPrint->nextInFocusChain() == imgHelp))
        return false;
    TabOrder::After(last, imgPrint);
    TabOrder::After(imgPrint, imgHelp);
    return true;
}

void ctlTopBar::iconFocused(Qt::FocusReason why)
{
    // A window that opens on an icon made boxes after the strip was first shown, so they stand after the
    // icons: the icons go last again and the window's own first box takes the focus. An icon the user
    // had reached keeps it.
    if (why != Qt::ActiveWindowFocusReason || !IconsLastInTabOrder())
        return;
    QWidget *host = hostOf(this);
    for (QWidget *w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain())
        if (host->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            if (w != imgPrint && w != imgHelp)
                w->setFocus(why);
            return;
        }
}

/*
 * Shows the program's modal messages and returns the answer as a number. Install registers Present
 * with the message seam; from then on each request gets a new window, which the constructor fills
 * with hidden pictures and buttons and Layout then sizes, reveals and centres for that one
 * message. exec() blocks until press() stores the answer in Buttonpress and closes the dialog,
 * after which Present reads it and deletes the window. Lengths are worked out in twips and turned
 * into pixels only when a widget is placed.
 */
#include "common/frmMessage.h"

#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/modForms.h"
#include "runtime/Regional.h"
#include "ui/WidgetBackend.h"

#include "ui/Desktop.h"
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

namespace {

int px(int twips)
{
    return Twips::RoundToPixels(twips);
}

// A length that went through px comes back as whole pixels, so a multiple of 15: 100 twips does
// not return as 100. Sums made from TwipsOf therefore follow what is on screen, not the number
// first given.
int tw(int pixels)
{
    return int(Twips::FromPixels(pixels));
}

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void moveTo(QWidget *w, int left, int top)
{
    w->move(px(left), px(top));
}

// The six pictures (the first is none), drawn by us so they look the same everywhere.
QPixmap picture(int index)
{
    static const char *const names[] = {
        "", "msg-information.svg", "msg-warning.svg", "msg-error.svg", "msg-question.svg", "msg-deletion.svg"};
    // Index 1 has no picture and gets a null pixmap, as does anything outside 2 to 6; the guard
    // also keeps index - 1 inside the table.
    if (index < 2 || index > 6)
        return {};
    return Look::Picture(QLatin1String(names[index - 1]), QSize(32, 32));
}

// The button starts hidden, and Layout shows those its set needs. left is relative to the button
// strip, where the buttons use three slots at 120, 1530 and 2940 twips.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(Look::ProgramFont(9));
    // No default and no cancel button: Enter acts on the focused button.
    b->setAutoDefault(false);
    b->setDefault(false);
    place(b, left, 105, 1350, 285);
    b->hide();
    return b;
}

// The line is three pixels tall and starts one pixel above y, so y marks its middle row. Only the
// palette's Window colour paints it, which is why autoFillBackground must be on.
QFrame *makeLine(QWidget *parent, const char *name, const QColor &color, int y)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, color);
    line->setPalette(pal);
    line->setGeometry(px(15), px(y) - 1, px(6105) - px(15), 3);
    return line;
}

} // namespace

frmMessage::frmMessage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Present still reads Buttonpress after the dialog has closed, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    messagelabel = new QLabel(this);
    messagelabel->setObjectName(QStringLiteral("messagelabel"));
    messagelabel->setWordWrap(true);
    messagelabel->setTextFormat(Qt::PlainText);
    messagelabel->setFont(Look::ProgramFont(9.75));
    messagelabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(messagelabel, 960, 285, 4950, 255);

    imageframe = new QFrame(this);
    imageframe->setObjectName(QStringLiteral("imageframe"));
    place(imageframe, 240, 435, 510, 555);
    // Images is counted from 1 to match the icon numbers, which leaves Images[0] null.
    for (int i = 1; i <= 6; ++i) {
        auto *img = new QLabel(imageframe);
        img->setObjectName(QStringLiteral("Images%1").arg(i));
        if (i == 1)
            place(img, 0, 0, 450, 510);
        else
            img->setGeometry(i == 3 || i == 6 ? -2 : 0, 0, 32, 32);
        img->setPixmap(picture(i));
        img->hide();
        Images[i] = img;
    }
    Images[2]->setToolTip(QStringLiteral("Attention"));
    Images[5]->setToolTip(QStringLiteral("Select Options"));

    buttonframe = new QFrame(this);
    buttonframe->setObjectName(QStringLiteral("buttonframe"));
    buttonframe->setFrameShape(QFrame::NoFrame);
    place(buttonframe, 990, 1050, 4410, 510);
    // Creation order is the tab order: OK, Yes, No, Retry, Cancel.
    okbutton = makeButton(buttonframe, "okbutton", QStringLiteral("&OK"), 120);
    // Yes shares OK's slot, and Retry shares No's. This works because no set in Layout shows both
    // buttons of such a pair.
    yesbutton = makeButton(buttonframe, "yesbutton", QStringLiteral("&Yes"), 120);
    nobutton = makeButton(buttonframe, "nobutton", QStringLiteral("&No"), 1530);
    retrybutton = makeButton(buttonframe, "retrybutton", QStringLiteral("&Retry"), 1530);
    cancelbutton = makeButton(buttonframe, "cancelbutton", QStringLiteral("&Cancel"), 2940);
    connect(okbutton, &QPushButton::clicked, this, [this] { press(zv::ui::result::OK); });
    connect(cancelbutton, &QPushButton::clicked, this, [this] { press(zv::ui::result::Cancel); });
    connect(retrybutton, &QPushButton::clicked, this, [this] { press(zv::ui::result::Retry); });
    connect(yesbutton, &QPushButton::clicked, this, [this] { press(zv::ui::result::Yes); });
    connect(nobutton, &QPushButton::clicked, this, [this] { press(zv::ui::result::No); });

    picholder = new QWidget(this);
    picholder->setObjectName(QStringLiteral("picholder"));
    place(picholder, 75, 1845, 3915, 300);
    chkShowit = new QCheckBox(QStringLiteral("Please don't show this message again."), picholder);
    chkShowit->setObjectName(QStringLiteral("chkShowit"));
    chkShowit->setFont(Look::ProgramFont(8.25));
    // A click ticks the box without taking the focus, so Enter still presses the focused button.
    chkShowit->setFocusPolicy(Qt::TabFocus);
    chkShowit->move(px(75), px(15));
    // The box takes the wider of its planned width and what its font needs, so the caption is not
    // cut off; the holder then grows to the box's height.
    chkShowit->resize(qMax(px(3405), chkShowit->sizeHint().width()), chkShowit->sizeHint().height());
    picholder->resize(picholder->width(), qMax(picholder->height(), chkShowit->y() + chkShowit->height()));
    picholder->hide();
    // Written at once, so the choice holds however the message is then answered.
    connect(chkShowit, &QCheckBox::clicked, this, [this](bool ticked) {
        const QString key = chkShowit->property("Tag").toString();
        // Without a key in Tag there is nowhere to store the choice. Unticking writes "0" rather
        // than removing the setting.
        if (!key.isEmpty())
            Settings().SaveSetting(QStringLiteral("Messages"), key, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    });

    lblHyperlink = new QLabel(this);
    lblHyperlink->setObjectName(QStringLiteral("lblHyperlink"));
    lblHyperlink->setFont(Look::ProgramFont(9));
    lblHyperlink->setTextFormat(Qt::PlainText);
    lblHyperlink->setStyleSheet(QStringLiteral("color: %1;").arg(Look::Colour::Link.name()));
    lblHyperlink->setCursor(Qt::PointingHandCursor);
    lblHyperlink->move(px(1155), px(750));
    lblHyperlink->hide();
    // A plain-text label has no click signal, so eventFilter watches for the mouse release
    // instead.
    lblHyperlink->installEventFilter(this);

    Line1 = makeLine(this, "Line1", Look::Colour::Link, 1650);
    Line2 = makeLine(this, "Line2", Qt::white, 1695);

    // setFixedSize takes the size without title bar and borders, so their share is subtracted:
    // 2160 - 330 = 1830 twips, or 122 pixels. Layout replaces this height.
    setFixedSize(px(WindowWidth), px(2160 - NonClientHeight));
    Forms::Enter(this, QStringLiteral("frmMessage"));
}

QRect frmMessage::TwipsOf(const QWidget *w)
{
    const QRect g = w->geometry();
    return QRect(tw(g.x()), tw(g.y()), tw(g.width()), tw(g.height()));
}

int frmMessage::HeightTwips() const
{
    return tw(height()) + NonClientHeight;
}

// Meant to run once on a new window, before exec(): it shows the buttons and the picture a message
// needs but does not hide those of an earlier call. The order matters, since the text height fixes
// the top of the button strip, and the strip fixes the divider lines, the window height, the check
// box and the footer.
void frmMessage::Layout(const QString &Text, int Buttons, int Icon, const QString &Caption, const QString &DontShowKey,
                        const QString &Footer)
{
    // The height depends on the label's current text and width, so both must be set before this is
    // called.
    auto labelHeight = [this] { return tw(messagelabel->heightForWidth(messagelabel->width())); };
    // Line breaks arrive as CR LF, LF or a lone CR.
    QString shown = Text;
    // The pairs go first; otherwise a CR LF would turn into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A figure grouped with spaces, as the messages write it to be typed ("1 234,56"), stays on one line.
    const QString &grouping = zv::RegionalSettings::Current().grouping;
    if (grouping.size() == 1 && grouping[0].isSpace()) {
        // The digits are only looked at, not consumed, so each gap in "1 234 567" is matched. The
        // space becomes a no-break space, where the label does not wrap.
        static const QRegularExpression betweenDigits(QStringLiteral("(?<=\\d) (?=\\d)"));
        shown.replace(betweenDigits, QString(QChar(0x00A0)));
    }
    messagelabel->setText(shown);
    messagelabel->resize(messagelabel->width(), px(labelHeight()));

    int stripWidth = TwipsOf(buttonframe).width();
    QList<QPushButton *> buttons;
    switch (Buttons) {
    case 0:
        buttons = {okbutton};
        stripWidth = 1500;
        break;
    // Cancel sits in the third slot, so the strip must reach past it.
    case 1:
    case 2:
        buttons = {okbutton, cancelbutton};
        stripWidth = 4600;
        break;
    case 3:
        buttons = {yesbutton, nobutton, cancelbutton};
        stripWidth = 4600;
        break;
    case 4:
        buttons = {yesbutton, nobutton};
        stripWidth = 3100;
        break;
    case 5:
        buttons = {retrybutton, cancelbutton};
        stripWidth = 4600;
        break;
    default: break;
    }
    for (QPushButton *b : buttons)
        b->show();
    buttonframe->resize(px(stripWidth), buttonframe->height());

    if (Icon >= 1 && Icon <= 6)
        Images[Icon]->show();
    if (Icon == 1) {
        // Without a picture the text takes nearly the full width. It wraps differently there, so
        // its height is measured again before the strip is placed from it.
        place(messagelabel, 100, 100, WindowWidth - 200, 255);
        messagelabel->resize(messagelabel->width(), px(labelHeight()));
        imageframe->hide();
    }

    setWindowTitle(Caption.isEmpty() ? zv::ui::ProgramTitle() : Caption);

    const int textHeight = TwipsOf(messagelabel).height();
    // For a text 255 twips high the strip starts at 645. With OK alone its left edge is 6120 -
    // (1500 + 250) = 4370, and the window height is 645 + 1530 - 335 = 1840 without the check box,
    // 2175 with it.
    const int stripTop = textHeight + 390;
    moveTo(buttonframe, WindowWidth - (stripWidth + 250), stripTop);
    Line1->move(Line1->x(), px(stripTop + 700) - 1);
    Line2->move(Line2->x(), px(stripTop + 730) - 1);

    // The check box's row is only there when the box is: else the window ends below the divider.
    const int windowHeight = stripTop + (DontShowKey.isEmpty() ? 1530 - CheckBoxRow : 1530);
    setFixedSize(px(WindowWidth), px(windowHeight - NonClientHeight));

    const int innerHeight = tw(height());
    const QRect frame = TwipsOf(imageframe);
    // Centred on the window's inner height, then raised by 250 twips.
    moveTo(imageframe, frame.x(), innerHeight / 2 - frame.height() / 2 - 250);

    moveTo(picholder, TwipsOf(picholder).x(), stripTop + TwipsOf(buttonframe).height() + 300);
    if (!DontShowKey.isEmpty()) {
        picholder->show();
        chkShowit->setProperty("Tag", DontShowKey);
    }

    if (!Footer.isEmpty()) {
        const QRect text = TwipsOf(messagelabel);
        lblHyperlink->setText(Footer);
        lblHyperlink->adjustSize();
        int footerTop = text.y() + text.height() + 400;
        // Placed from the text alone the footer can run under a wide button strip: then it goes
        // below the buttons, above the divider lines.
        const QRect footer(px(950), px(footerTop), lblHyperlink->width(), lblHyperlink->height());
        // The strip already has its final place here, so the buttons can be compared in window
        // coordinates. With a 255-twip text below a top of 285, the footer would start at 940
        // while the buttons span 750 to 1035, so a long footer meets them. It then moves to 645 +
        // 405 = 1050, 15 twips under the buttons.
        for (QPushButton *b : buttons) {
            const QRect button(buttonframe->mapTo(this, b->pos()), b->size());
            if (footer.intersects(button)) {
                footerTop = stripTop + 105 + 285 + 15;
                break;
            }
        }
        moveTo(lblHyperlink, 950, footerTop);
        lblHyperlink->show();
    }

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Each button ends the dialog through accept(), so exec()'s own result does not tell them apart;
// Buttonpress does. Closing from the title bar bypasses this and leaves it 0.
void frmMessage::press(int result)
{
    Buttonpress = result;
    accept();
}

// The Retry and Cancel set has neither button, so the focus stays where Qt puts it. isVisibleTo
// also answers correctly while the window itself is not on screen yet.
void frmMessage::focusFirstButton()
{
    if (okbutton->isVisibleTo(this))
        okbutton->setFocus(Qt::ActiveWindowFocusReason);
    else if (yesbutton->isVisibleTo(this))
        yesbutton->setFocus(Qt::ActiveWindowFocusReason);
}

void frmMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusFirstButton();
}

// Each time the window becomes active again the focus returns to OK or Yes, even if the user had
// moved it to another button.
bool frmMessage::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        focusFirstButton();
    return QDialog::event(event);
}

bool frmMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblHyperlink && event->type() == QEvent::MouseButtonRelease)
        openFooterLink();
    return QDialog::eventFilter(watched, event);
}

void frmMessage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // A message with OK alone has nothing to decide: Escape dismisses it as OK. Otherwise there is no
        // cancel button and Escape does nothing.
        if (okbutton->isVisibleTo(this) && !cancelbutton->isVisibleTo(this) && !yesbutton->isVisibleTo(this) &&
            !nobutton->isVisibleTo(this) && !retrybutton->isVisibleTo(this))
            okbutton->click();
        // Accepting the key here keeps it from QDialog, whose own Escape handling would close the
        // window without an answer.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The buttons are not auto-default, so they pass Enter on to the dialog, which must click
        // the focused one itself.
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()); b && b->isVisible())
            b->click();
        else if (okbutton->isVisibleTo(this)) // the check box reached by Tab: Enter answers as OK or Yes
            okbutton->click();
        else if (yesbutton->isVisibleTo(this))
            yesbutton->click();
        event->accept();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

void frmMessage::openFooterLink()
{
    // The label's whole text serves as the address, so a footer meant as a mail link must hold
    // nothing else. A text without an @ is plain information, and clicking it does nothing.
    const QString address = lblHyperlink->text();
    if (!address.contains(QLatin1Char('@')))
        return;
    zv::ui::TellWhenNotOpened(zv::ui::OpenMail(address), address);
}

int frmMessage::Present(const zv::ui::MessageRequest &request)
{
    // The owner is the window's parent and may be destroyed while exec() runs, taking the window
    // with it. The QPointer then turns null and the message counts as unanswered.
    QPointer<frmMessage> window = new frmMessage(request.owner);
    // A message may come before the start has made the program icon every window's (its first steps' errors).
    window->setWindowIcon(Look::ProgramIcon());
    window->Layout(request.text, request.buttons, request.icon, request.caption, request.dontShowKey, request.footer);
    window->exec();
    if (!window)
        return zv::ui::result::None;
    const int pressed = window->Buttonpress;
    delete window.data();
    return pressed;
}

void frmMessage::Install()
{
    // Later calls do nothing, so they do not replace a message window set on the seam since the
    // first one.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    zv::ui::SetMessageWindow(&frmMessage::Present);
}

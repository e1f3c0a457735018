/*
 * Builds one window that serves either as a timed splash or, after About(), as a taller box with
 * the notice and the database version. The picture is a file in the program folder or a drawing:
 * StartLogo begins the drawing early, LoadLogo takes the result or draws at once, and AwaitLogo
 * waits for it. The timer, a click on the picture and the close button all end in unloadSelf.
 */
#include "shell/frmSplash.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "db/Recordset.h"
#include "ui/Paths.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <sqlite3.h>
#include <vector>

namespace {

constexpr int px(int twips)
{
    return Twips::ToPixels(twips);
}

// A QPointer turns null by itself when the window is destroyed, so Current() gives no dangling
// pointer and the destructor has nothing to reset.
QPointer<frmSplash> current;

QString splashFile()
{
    return zv::ui::ProgramFolder() + QStringLiteral("/splash.jpg");
}

QString noticeText()
{
    // Both versions are asked of the libraries at run time, so the text names what is actually
    // loaded. The two-argument arg() fills both places in one pass.
    return QStringLiteral("Warning: this computer program is protected by copyright law. Unauthorised reproduction or "
                          "distribution of this program, or any part of it, may result in severe civil and criminal "
                          "penalties and will be prosecuted to the maximum extent possible under the law.\r\n\r\n"
                          "This program includes the Qt toolkit %1 (The Qt Company, LGPL version 3) and SQLite %2 "
                          "(public domain).")
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()));
}

// The picture shown when the program folder holds no "splash.jpg": the program's icon, name and version
// on the title strip's blue. On an image, so that it may be drawn on any thread.
QImage drawnLogo(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, Look::Colour::TitleStripTo);
    band.setColorAt(1, Look::Colour::TitleStripFrom);
    // A new QImage holds uninitialised pixels, so the gradient has to cover the whole picture
    // before anything else is drawn.
    p.fillRect(picture.rect(), band);

    // Multiplying before dividing keeps the integer fraction from becoming zero. For a picture of
    // 480 by 240 the side is 108 and the icon starts at 40, 66.
    const int side = size.height() * 9 / 20;
    const QRect icon(size.width() / 12, (size.height() - side) / 2, side, side);
    p.drawImage(icon, Look::PictureImage(QStringLiteral("zorvane.svg"), icon.size()));

    // QRect::right() is the last column inside the icon: 147 in the same example. The text then
    // starts at 177 and is 303 wide, which ends exactly at the picture's edge.
    const QRect text(icon.right() + size.width() / 16, 0, size.width() - icon.right() - size.width() / 16,
                     size.height());
    p.setPen(Qt::white);
    QFont name = Look::ProgramFont(30, true);
    p.setFont(name);
    const int nameHeight = QFontMetrics(name).height();
    const QFont version = Look::ProgramFont(11);
    const int versionHeight = QFontMetrics(version).height();
    // Centres the two lines as one block: heights of 50 and 20 in a picture 240 high put the name
    // at 85 and the version at 135.
    const int top = (size.height() - nameHeight - versionHeight) / 2;
    p.drawText(QRect(text.left(), top, text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter, App::Title());
    p.setFont(version);
    p.drawText(QRect(text.left(), top + nameHeight, text.width(), versionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version ") + App::Version());
    return picture;
}

QSize logoSize()
{
    return QSize(px(7035), px(3705));
}

Look::DrawnBeside &logoDrawing()
{
    // Created at first use and shared by StartLogo, AwaitLogo and LoadLogo, which must all reach
    // the same drawing.
    static Look::DrawnBeside drawing;
    return drawing;
}

} // namespace

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(7035), px(SplashHeightTwips));
    setAutoFillBackground(true);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(QRect(QPoint(0, 0), logoSize()));
    imgLogo->setToolTip(QStringLiteral("Click to close window"));
    // A "splash.jpg" of any size is stretched to the label, without keeping its proportions.
    imgLogo->setScaledContents(true);
    // A QLabel has no clicked signal, so the click is caught in eventFilter.
    imgLogo->installEventFilter(this);

    const QFont bold = Look::ProgramFont(9, true);
    lblZorvaneVersion = new QLabel(this);
    lblZorvaneVersion->setObjectName(QStringLiteral("lblZorvaneVersion"));
    lblZorvaneVersion->setGeometry(px(2160), px(3720), px(4635), px(285));
    lblZorvaneVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblZorvaneVersion->setFont(bold);
    lblDatbaseVersion = new QLabel(this);
    lblDatbaseVersion->setObjectName(QStringLiteral("lblDatbaseVersion"));
    lblDatbaseVersion->setGeometry(px(225), px(3750), px(3060), px(285));
    lblDatbaseVersion->setFont(bold);

    // The three seconds count from construction, not from the first showing, and the timeout is
    // delivered only once an event loop runs. About() stops the timer so that the box stays open.
    ctlTimer.setInterval(3000);
    ctlTimer.setSingleShot(true);
    connect(&ctlTimer, &QTimer::timeout, this, [this] { unloadSelf(); });
    ctlTimer.start();

    Forms::Enter(this, QStringLiteral("frmSplash"));
    current = this;
}

frmSplash::~frmSplash() = default;

// The notice and the close button lie below the splash's height: only the About box, which is taller,
// shows them, so the splash does not build them.
void frmSplash::addNotice()
{
    if (txtCopyRight)
        return;
    const QFont small = Look::ProgramFont(8.25);
    txtCopyRight = new QPlainTextEdit(this);
    txtCopyRight->setObjectName(QStringLiteral("txtCopyRight"));
    txtCopyRight->setGeometry(px(225), px(4455), px(6555), px(1290));
    txtCopyRight->setReadOnly(true);
    txtCopyRight->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtCopyRight->setFont(small);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(px(4860), px(5880), px(1920), px(315));
    cmdClose->setFont(small);
    connect(cmdClose, &QPushButton::clicked, this, [this] { unloadSelf(); });
    // Children added to a window that is already visible stay hidden until they are shown
    // explicitly.
    txtCopyRight->show();
    cmdClose->show();
}

frmSplash *frmSplash::Current()
{
    return current.data();
}

void frmSplash::StartLogo()
{
    // LoadLogo tests for the file again, so a file that appears in the meantime wins over the
    // drawing.
    if (!QFileInfo::exists(splashFile()))
        logoDrawing().Start([] { return std::vector<QImage>{drawnLogo(logoSize())}; });
}

void frmSplash::AwaitLogo()
{
    logoDrawing().Await();
}

void frmSplash::LoadLogo()
{
    if (QFileInfo::exists(splashFile())) {
        imgLogo->setPixmap(QPixmap(splashFile()));
        return;
    }
    // The start's drawing is taken once; the About box, later, draws its own.
    std::vector<QImage> drawn = logoDrawing().Take();
    // An empty result or one of another size is replaced by drawing here, on the calling thread.
    // The label has the size from logoSize(), so a drawing begun by StartLogo fits.
    QImage logo = drawn.empty() || drawn.front().size() != imgLogo->size() ? drawnLogo(imgLogo->size())
                                                                           : std::move(drawn.front());
    imgLogo->setPixmap(QPixmap::fromImage(std::move(logo)));
}

void frmSplash::About()
{
    addNotice();
    try {
        // The height, title and build label are set before the database is touched, so they hold
        // even when the read fails.
        setFixedHeight(px(AboutHeightTwips));
        setWindowTitle(QStringLiteral("About ") + App::Title());
        lblZorvaneVersion->setText(QStringLiteral("Zorvane build ") + App::Version());
        // A missing connection is handled like a failed read: the error is logged below and the
        // box is still finished.
        if (!PortfolioConnection)
            zv::Raise(91);
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("tblGlobal"), *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
                zv::db::adCmdTable);
        // An empty table leaves the label blank, while a null version leaves the words with no
        // number after them.
        if (!rs.Eof())
            lblDatbaseVersion->setText(QStringLiteral("Portfolio Version ") +
                                       (rs("db_version").IsNull() ? QString() : zv::CStr(rs("db_version"))));
        rs.Close();
        txtCopyRight->setPlainText(noticeText());
        LoadLogo();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, QStringLiteral("frmSplash"), QStringLiteral("About"), e, true);
    }
    // The notice and timer come last in the original order but must hold even after a failed read.
    if (txtCopyRight->toPlainText().isEmpty())
        txtCopyRight->setPlainText(noticeText());
    ctlTimer.stop();
    // Changing the flags hides a visible window, which is why this has to happen before the box is
    // shown.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgLogo && event->type() == QEvent::MouseButtonRelease) {
        unloadSelf();
        // Returning true ends the event here, so the label does not handle a release for a window
        // that is being unloaded.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::unloadSelf()
{
    // Stopped first, so that a timeout cannot ask for a second unload after a click or the close
    // button.
    ctlTimer.stop();
    Forms::Unload(this);
}

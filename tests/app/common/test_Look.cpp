#include "common/Look.h"
#include "common/modWindows.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// Some pixel is drawn, and not all of them: a picture, not a blank or a filled square.
bool drawsSomething(const QPixmap &pm)
{
    const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    return opaque > 0 && opaque < image.width() * image.height();
}

} // namespace

TEST(Look, TheProgramFontIsAnInstalledFaceWithArialsMetrics)
{
    const QStringList installed = QFontDatabase::families();
    const QString family = Look::ProgramFamily();
    const QStringList wanted = {"Arial", "Liberation Sans", "DejaVu Sans"};
    ASSERT_TRUE(wanted.contains(family)) << family.toStdString();
    EXPECT_TRUE(installed.contains(family));
    // The first of them that is installed: never a name fontconfig would quietly substitute.
    for (const QString &name : wanted) {
        if (installed.contains(name)) {
            EXPECT_EQ(family, name);
            break;
        }
    }
    const QFont font = Look::ProgramFont(9.75, true, true);
    EXPECT_EQ(QFontInfo(font).family(), family);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
}

TEST(Look, EveryPictureLoadsAndDrawsAtItsSize)
{
    const QStringList names = QDir(QStringLiteral(":/look")).entryList({QStringLiteral("*.svg")});
    for (const char *needed : {"zorvane.svg", "help.svg", "print.svg", "msg-information.svg", "msg-warning.svg",
                               "msg-error.svg", "msg-question.svg", "msg-deletion.svg", "alert-stop.svg",
                               "alert-profit.svg", "alert-close.svg", "menu-chart.svg", "start-open.svg"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QPixmap pm = Look::Picture(name, QSize(32, 24));
        ASSERT_FALSE(pm.isNull());
        EXPECT_EQ(pm.size(), QSize(32, 24));
        EXPECT_TRUE(drawsSomething(pm));
    }
    EXPECT_TRUE(Look::Picture(QStringLiteral("no-such.svg"), QSize(16, 16)).isNull());
}

// The start draws the program icon's sizes and its windows' pictures on a thread of their own: each must
// come out as drawn in place, and a picture not among them is still drawn when asked for.
TEST(Look, PicturesDrawnBesideAreTheOnesDrawnInPlace)
{
    Look::DrawStartPictures(
        {{QStringLiteral("help.svg"), QSize(32, 32)}, {QStringLiteral("print.svg"), QSize(20, 16)}});
    const QImage help = Look::Picture(QStringLiteral("help.svg"), QSize(32, 32)).toImage();
    EXPECT_TRUE(help == Look::PictureImage(QStringLiteral("help.svg"), QSize(32, 32)).convertToFormat(help.format()));
    const QImage print = Look::Picture(QStringLiteral("print.svg"), QSize(20, 16)).toImage();
    EXPECT_EQ(print.size(), QSize(20, 16));
    EXPECT_TRUE(print ==
                Look::PictureImage(QStringLiteral("print.svg"), QSize(20, 16)).convertToFormat(print.format()));
    for (int side : {16, 48, 256}) {
        const QImage icon = Look::ProgramIcon().pixmap(side, side).toImage();
        EXPECT_TRUE(icon ==
                    Look::PictureImage(QStringLiteral("zorvane.svg"), QSize(side, side)).convertToFormat(icon.format()))
            << side;
    }
    EXPECT_TRUE(drawsSomething(Look::Picture(QStringLiteral("help.svg"), QSize(24, 24))));
    Look::AwaitPictures();
}

TEST(Look, DockedAndTopLevelWindowsCarryTheProgramIcon)
{
    const QIcon program = Look::ProgramIcon();
    ASSERT_FALSE(program.isNull());
    EXPECT_TRUE(drawsSomething(program.pixmap(16, 16)));

    // The frame sets it itself, so it shows even before start-up has set the default.
    QApplication::setWindowIcon(QIcon());
    QMdiArea area;
    modWindows::SetDocumentArea(&area);
    auto *docked = new QWidget;
    modWindows::Dock(docked);
    auto *frame = qobject_cast<QMdiSubWindow *>(modWindows::PlacementFrame(docked));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowIcon().cacheKey(), program.cacheKey());
    modWindows::SetDocumentArea(nullptr);

    Look::InstallProgramIcon();
    QWidget topLevel;
    EXPECT_EQ(topLevel.windowIcon().cacheKey(), program.cacheKey());
    QApplication::setWindowIcon(QIcon());
}

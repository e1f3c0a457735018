/*
 * Resolves the program's font and draws its SVG pictures, keeping finished pixmaps in one shared
 * cache. DrawStartPictures has the icon sizes and the listed pictures drawn as images on a second
 * thread. The first call of ProgramIcon, or of Picture for a listed picture, waits for that thread
 * and turns its images into pixmaps. Anything not drawn ahead is drawn on demand by Picture and
 * cached there. The cache and the taken flag have no lock, so they belong to the toolkit's thread.
 */
#include "common/Look.h"

#include "ui/FontSetup.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPair>
#include <QSvgRenderer>
#include <iterator>
#include <memory>
#include <utility>

namespace Look {

QString ProgramFamily()
{
    static const QString family = [] {
        // Must come before the families are read: the result is static, so a list read too early
        // would fix the wrong face for the whole run.
        zv::ui::AwaitFontSetup();
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"Arial", "Liberation Sans", "DejaVu Sans"}) {
            const QString candidate = QString::fromLatin1(name);
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont ProgramFont(double pointSize, bool bold, bool italic)
{
    QFont f(ProgramFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QString PicturePath(const QString &name)
{
    return QStringLiteral(":/look/") + name;
}

namespace {

QImage drawnOn(QSvgRenderer &svg, QSize size, QImage::Format format)
{
    if (size.isEmpty() || !svg.isValid())
        return {};
    QImage image(size, format);
    // A new QImage holds uninitialised pixels, and the SVG paints only its own shapes, so the rest
    // must be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p, QRectF(QPointF(0, 0), size));
    return image;
}

using Documents = QHash<QString, std::shared_ptr<QSvgRenderer>>;

// A picture's document, read once into `documents`; null when there is no such picture.
QSvgRenderer *documentOf(Documents &documents, const QString &name)
{
    // The lookup adds a null entry for an unknown name, so a later call checks the resource again;
    // a document that loads but is invalid stays stored and still gives null.
    std::shared_ptr<QSvgRenderer> &svg = documents[name];
    if (!svg && QFile::exists(PicturePath(name)))
        svg = std::make_shared<QSvgRenderer>(PicturePath(name));
    return svg && svg->isValid() ? svg.get() : nullptr;
}

} // namespace

QImage PictureImage(const QString &name, QSize size, QImage::Format format)
{
    QSvgRenderer svg(PicturePath(name));
    return drawnOn(svg, size, format);
}

namespace {

constexpr int IconSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

using Key = QPair<QString, QSize>;

QHash<Key, QPixmap> &drawnPictures()
{
    static QHash<Key, QPixmap> drawn;
    return drawn;
}

// The program icon's sizes and the pictures the start's windows show, drawn on a thread of their own from
// the program's first steps; taken, on the toolkit's thread, by whichever asks first.
struct StartPictures {
    DrawnBeside drawing;
    QList<Key> listed;
    std::vector<QImage> iconSizes;
    bool taken = false;

    void Start(QList<Key> pictures)
    {
        if (drawing.Started())
            return;
        listed = std::move(pictures);
        // The thread works on its own copy of the list and its own documents, so it shares no
        // renderer with Picture().
        drawing.Start([wanted = listed] {
            // Each document read once, as Picture() does.
            Documents documents;
            const auto draw = [&documents](const QString &name, QSize size) {
                QSvgRenderer *svg = documentOf(documents, name);
                // A missing picture still yields a null image, which keeps each result at the
                // position Take() expects.
                return svg ? drawnOn(*svg, size, QImage::Format_ARGB32_Premultiplied) : QImage();
            };
            std::vector<QImage> images;
            for (int side : IconSides)
                images.push_back(draw(QStringLiteral("zorvane.svg"), QSize(side, side)));
            for (const Key &picture : wanted)
                images.push_back(draw(picture.first, picture.second));
            return images;
        });
    }
    bool Pending(const Key &picture) const { return !taken && listed.contains(picture); }
    void Take()
    {
        // The flag is set before the wait, so a second call returns at once and Pending() is false
        // from then on.
        if (std::exchange(taken, true))
            return;
        std::vector<QImage> images = drawing.Take();
        if (images.size() != std::size(IconSides) + listed.size())
            return; // never started
        std::move(images.begin(), images.begin() + std::size(IconSides), std::back_inserter(iconSizes));
        // The icon's eight sizes come first, so listed[0] is images[8]. Null images stay out of
        // the cache, which leaves Picture() to try them itself.
        for (qsizetype i = 0; i < listed.size(); ++i)
            if (QImage &image = images[std::size(IconSides) + i]; !image.isNull())
                drawnPictures().insert(listed[i], QPixmap::fromImage(std::move(image)));
    }
};

StartPictures &startPictures()
{
    static StartPictures pictures;
    return pictures;
}

} // namespace

QPixmap Picture(const QString &name, QSize size)
{
    // The pictures are the program's own and never change while it runs: each is read once, and each
    // size drawn once (a pixmap is shared until someone paints on their copy).
    static Documents documents;
    QHash<Key, QPixmap> &drawn = drawnPictures();
    if (size.isEmpty())
        return {};
    const auto key = qMakePair(name, size);
    // Taking fills the same cache that is searched next, so it has to happen before the lookup;
    // otherwise the picture would be drawn twice.
    if (startPictures().Pending(key))
        startPictures().Take();
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QSvgRenderer *svg = documentOf(documents, name);
    if (!svg)
        return {};
    const QPixmap pm = QPixmap::fromImage(drawnOn(*svg, size, QImage::Format_ARGB32_Premultiplied));
    drawn.insert(key, pm);
    return pm;
}

void DrawnBeside::Start(Drawing draw)
{
    drawer_.Start([this, draw = std::move(draw)] { images_ = draw(); });
}

bool DrawnBeside::Started()
{
    return drawer_.Started();
}

std::vector<QImage> DrawnBeside::Take()
{
    // The thread writes images_, so it must have finished before the vector is moved out.
    drawer_.Await();
    return std::move(images_);
}

void DrawnBeside::Await()
{
    drawer_.Await();
}

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        StartPictures &start = startPictures();
        start.Take();
        QIcon i;
        // No sizes are there when the drawing was never started; they are then drawn here, and the
        // loop below has nothing to add.
        if (start.iconSizes.empty())
            for (int side : IconSides)
                i.addPixmap(Picture(QStringLiteral("zorvane.svg"), QSize(side, side)));
        for (QImage &image : start.iconSizes)
            i.addPixmap(QPixmap::fromImage(std::move(image)));
        // The icon now holds the pixmaps, so the emptied images need not be kept.
        start.iconSizes.clear();
        return i;
    }();
    return icon;
}

void InstallProgramIcon()
{
    QGuiApplication::setWindowIcon(ProgramIcon());
}

void DrawStartPictures(const QList<QPair<QString, QSize>> &pictures)
{
    startPictures().Start(pictures);
}

void AwaitPictures()
{
    // Only waits: the images stay with the drawer until Take() fetches them.
    startPictures().drawing.Await();
}

} // namespace Look

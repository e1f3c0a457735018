#pragma once
// The program's look in one place: its font, its pictures (drawn as SVG, compiled in) and its colours.
#include "ui/Beside.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

namespace Look {

// The windows were drawn in Arial: where it is not installed, a face with the same metrics stands in
// (Liberation Sans), else DejaVu Sans, so the layouts keep their widths. Resolved once.
QString ProgramFamily();
QFont ProgramFont(double pointSize, bool bold = false, bool italic = false);

// A picture of the program's resources by file name ("msg-warning.svg"), drawn at `size` pixels; a
// null pixmap when there is no such picture.
QPixmap Picture(const QString &name, QSize size);
// The same drawn on an image of its own, on any thread (nothing kept).
QImage PictureImage(const QString &name, QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied);
// The resource path of a picture, for the few users that read the file itself.
QString PicturePath(const QString &name);

// Pictures drawn on a thread of their own while the start goes on, taken on the toolkit's thread when
// needed (waiting for them then if need be). A painter may draw on images on any thread.
class DrawnBeside {
public:
    using Drawing = std::function<std::vector<QImage>()>;
    // Once; later calls are passed over.
    void Start(Drawing draw);
    bool Started();
    // What the drawing gave, once; empty when it was never started.
    std::vector<QImage> Take();
    void Await();

private:
    std::vector<QImage> images_; // before the drawer: it is waited for first when this goes
    zv::ui::Beside drawer_;
};

// The program icon, at the sizes title bars, task bars and desktops ask for.
QIcon ProgramIcon();
// Makes the program icon the default of every window (at start-up, before its first window).
void InstallProgramIcon();
// Starts drawing the program icon's sizes and `pictures` (names and sizes the start's windows show) on a
// thread of their own, once; ProgramIcon() and Picture() take them when first asked. AwaitPictures waits
// for that drawing: before the toolkit goes.
void DrawStartPictures(const QList<QPair<QString, QSize>> &pictures);
void AwaitPictures();

namespace Colour {
// The title strip's gradient, dark to light.
inline const QColor TitleStripFrom{10, 40, 120};
inline const QColor TitleStripTo{90, 150, 230};
// The notification card's frame and band, and its title.
inline const QColor AlertBand{125, 187, 227};
inline const QColor AlertTitle{0, 0, 128};
// The start centre's bands.
inline const QColor StartBand{136, 221, 0};
// Links and the message window's rule.
inline const QColor Link{0, 0, 255};
// The tint of a box that needs the user's attention.
inline const QColor EntryTint{255, 255, 225};
} // namespace Colour

} // namespace Look

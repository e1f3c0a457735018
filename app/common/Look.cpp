#include "common/Look.h"

#include "ui/FontSetup.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPair>
#include <QSvgRenderer>
#include <memory>

namespace Look {

QString ProgramFamily()
{
    static const QString family = [] {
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

QPixmap Picture(const QString &name, QSize size)
{
    // The pictures are the program's own and never change while it runs: each is read once, and each
    // size drawn once (a pixmap is shared until someone paints on their copy).
    static QHash<QString, std::shared_ptr<QSvgRenderer>> documents;
    static QHash<QPair<QString, QSize>, QPixmap> drawn;
    if (size.isEmpty())
        return {};
    const auto key = qMakePair(name, size);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    std::shared_ptr<QSvgRenderer> &svg = documents[name];
    if (!svg && QFile::exists(PicturePath(name)))
        svg = std::make_shared<QSvgRenderer>(PicturePath(name));
    if (!svg || !svg->isValid())
        return {};
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg->render(&p, QRectF(QPointF(0, 0), size));
    p.end();
    drawn.insert(key, pm);
    return pm;
}

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            i.addPixmap(Picture(QStringLiteral("zorvane.svg"), QSize(side, side)));
        return i;
    }();
    return icon;
}

void InstallProgramIcon()
{
    QGuiApplication::setWindowIcon(ProgramIcon());
}

} // namespace Look

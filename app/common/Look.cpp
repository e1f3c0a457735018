#include "common/Look.h"

#include "ui/FontSetup.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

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
    if (size.isEmpty() || !QFile::exists(PicturePath(name)))
        return {};
    QSvgRenderer svg(PicturePath(name));
    if (!svg.isValid())
        return {};
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p, QRectF(QPointF(0, 0), size));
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

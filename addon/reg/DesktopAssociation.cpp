/*
 * WriteDesktopAssociation drives the work: from the title and extension it derives a slug and a
 * MIME name, then writes the icons, the MIME package and the desktop entry under names built from
 * them, so the files can refer to one another. The icons come first because the XML and the entry
 * mention an icon only when its bytes could be read. The results of writeIfChanged then decide
 * which cache tool runs. Nothing is kept in memory between calls; the files on disk are what a
 * later call compares with.
 */
#include "reg/DesktopAssociation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace zvaddon {

namespace {

QString slug(const QString &text)
{
    QString out;
    // Each run of characters other than a-z and 0-9 becomes one hyphen, with none at the start:
    // "My App 2!" reaches "my-app-2-" here and loses the last hyphen below.
    for (QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    // A title without a single usable character still has to give a file name and a MIME part,
    // hence the fallback.
    return out.isEmpty() ? QStringLiteral("app") : out;
}

// Covers the angle brackets, the ampersand and the double quote, which is what the element text
// and double-quoted attributes below need.
QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A desktop-entry string value: backslashes and line breaks escaped.
QString entryValue(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// Writes `bytes` unless the file already holds exactly them.
bool writeIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    // A missing or unreadable file fails to open and falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // old contents in place. False therefore means either "unchanged" or "could not be written";
    // in both cases there is nothing new for the caches.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void runIfPresent(const QString &tool, const QString &folder)
{
    // A desktop without the tool is not an error: the files stay written and the step is skipped.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {folder});
    // Blocks the caller for at most about 5 seconds to start and 20 to finish, then kills the
    // tool. Its exit code is not looked at.
    if (p.waitForStarted(5000) && !p.waitForFinished(20000))
        p.kill();
}

QByteArray pngOf(const QString &iconFile)
{
    if (iconFile.isEmpty())
        return {};
    QImage image(iconFile);
    if (image.isNull())
        return {};
    // The ratio is kept, so a 256 by 128 image becomes 48 by 24, not a square.
    if (image.width() != 48 || image.height() != 48)
        image = image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty result tells the caller to leave the icon out of the XML and the entry.
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// The program an entry's Exec line starts: its first word, unquoted, looked up on the PATH when bare.
QString entryProgram(const QString &entryFile)
{
    QFile f(entryFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    bool inEntry = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Every group header switches the flag, so Exec lines of other groups, such as desktop
        // actions, are passed over.
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        if (!inEntry || !line.startsWith(QLatin1String("Exec=")))
            continue;
        const QString exec = line.mid(5).trimmed();
        QString word;
        // A quoted word may hold blanks and ends at the next bare quote; a backslash makes the
        // following character literal. "/opt/my app/run" %f gives /opt/my app/run.
        if (exec.startsWith(u'"')) {
            for (qsizetype i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
                if (exec[i] == u'\\' && i + 1 < exec.size())
                    ++i;
                word += exec[i];
            }
        } else {
            word = exec.section(u' ', 0, 0);
        }
        return word.contains(u'/') ? word : QStandardPaths::findExecutable(word);
    }
    return QString();
}

// Whether the system's data folders (a package's, not the user's own) hold the entry `name` for this
// very program: the user then needs no entry, type or icons of their own, which would stand beside
// the package's or in front of it.
bool installedForThisProgram(const QString &name, const QString &program)
{
    // Canonical paths resolve symbolic links, so a package's link to the same binary still
    // matches. The path is empty for a missing file, and returning then keeps it from equalling
    // the empty path of an entry whose program is not found.
    const QString target = QFileInfo(program).canonicalFilePath();
    if (target.isEmpty())
        return false;
    // locateAll also searches the user's own folder. Without this prefix test, the entry written
    // by an earlier call would count as a package's and stop all later updates. The closing slash
    // keeps a sibling folder with a longer name from matching.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/';
    for (const QString &entry :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications/") + name))
        if (!entry.startsWith(own) && QFileInfo(entryProgram(entry)).canonicalFilePath() == target)
            return true;
    return false;
}

} // namespace

QString MimeTypeFor(const QString &appTitle, const QString &extension)
{
    QString ext = extension;
    while (ext.startsWith(u'.'))
        ext.remove(0, 1);
    return QStringLiteral("application/x-") + slug(appTitle) + u'-' + slug(ext);
}

QString DesktopExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A single percent sign would start a field code such as %f, so a literal one is doubled:
        // 50% becomes 50%%.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

bool WriteDesktopAssociation(const DesktopAssociation &a)
{
    if (a.appTitle.trimmed().isEmpty() || a.extension.trimmed().isEmpty())
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || installedForThisProgram(slug(a.appTitle) + QStringLiteral(".desktop"), a.program))
        return false;
    const QString mime = MimeTypeFor(a.appTitle, a.extension);
    // Icon names cannot hold the slash, so "application/x-zorvane-zvd" becomes
    // "application-x-zorvane-zvd". The replacement works on a copy because mime itself is still
    // needed.
    const QString iconName = QString(mime).replace(u'/', u'-');
    QString ext = a.extension.trimmed();
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');

    const QByteArray png = pngOf(a.iconFile);
    const QString iconPath =
        data + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + iconName + QStringLiteral(".png");
    bool iconChanged = !png.isEmpty() && writeIfChanged(iconPath, png);
    // The program's icon goes where icon themes look for applications' scalable icons.
    QByteArray programSvg;
    if (QFile svg(a.programIcon); !a.programIcon.isEmpty() && svg.open(QIODevice::ReadOnly))
        programSvg = svg.readAll();
    const QString programIconPath =
        data + QStringLiteral("/icons/hicolor/scalable/apps/") + slug(a.appTitle) + QStringLiteral(".svg");
    const bool programIconChanged = !programSvg.isEmpty() && writeIfChanged(programIconPath, programSvg);

    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(xmlEscaped(mime));
    xml += QStringLiteral("    <comment>%1</comment>\n").arg(xmlEscaped(a.typeName));
    if (!png.isEmpty())
        xml += QStringLiteral("    <icon name=\"%1\"/>\n").arg(xmlEscaped(iconName));
    xml += QStringLiteral("    <glob pattern=\"*%1\"/>\n").arg(xmlEscaped(ext));
    xml += QStringLiteral("  </mime-type>\n</mime-info>\n");
    const QString mimeFolder = data + QStringLiteral("/mime");
    const bool mimeChanged = writeIfChanged(mimeFolder + QStringLiteral("/packages/") + slug(a.appTitle) + u'-' +
                                                slug(ext) + QStringLiteral(".xml"),
                                            xml.toUtf8());

    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=") + entryValue(a.appTitle) + u'\n';
    entry += QStringLiteral("Comment=") + entryValue(a.typeName) + u'\n';
    // Two layers of escaping, in this order: the argument is quoted for the Exec grammar, then
    // entryValue doubles the backslashes that added, so a dollar sign ends up behind two of them.
    // The %f stays outside the quotes to be expanded as a field code.
    entry += QStringLiteral("Exec=") + entryValue(DesktopExecArgument(a.program) + QStringLiteral(" %f")) + u'\n';
    // The program's icon wins over the document's; either is given by absolute path, not by theme
    // name.
    if (!programSvg.isEmpty())
        entry += QStringLiteral("Icon=") + entryValue(programIconPath) + u'\n';
    else if (!png.isEmpty())
        entry += QStringLiteral("Icon=") + entryValue(iconPath) + u'\n';
    // The MIME name needs no entryValue: beyond its fixed prefix it holds only letters, digits and
    // hyphens from slug.
    entry += QStringLiteral("MimeType=") + mime + QStringLiteral(";\nTerminal=false\nCategories=Office;Finance;\n");
    const QString appsFolder = data + QStringLiteral("/applications");
    const bool entryChanged =
        writeIfChanged(appsFolder + u'/' + slug(a.appTitle) + QStringLiteral(".desktop"), entry.toUtf8());

    // The tools run after all files are in place, since they build their caches from what the
    // folders hold at that moment.
    if (mimeChanged || iconChanged)
        runIfPresent(QStringLiteral("update-mime-database"), mimeFolder);
    if (entryChanged)
        runIfPresent(QStringLiteral("update-desktop-database"), appsFolder);
    return mimeChanged || iconChanged || programIconChanged || entryChanged;
}

} // namespace zvaddon

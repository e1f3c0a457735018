/*
 * Reads a library's version from its file name, writes versions as text and looks texts and
 * release numbers up in fixed tables. FileVersionOf yields the four numbers that VersionText
 * formats; the release names are found by comparing the whole text, so the zero padding has to
 * agree with the tables. The functions keep no state beyond one compiled pattern, and can be
 * called in any order.
 */
#include "help/HelpVersions.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <utility>

namespace zvaddon {

namespace {

// The width is a minimum: 4 becomes "04" at width 2, while 7290 stays whole.
QString Padded(std::int16_t n, int width)
{
    return QStringLiteral("%1").arg(static_cast<int>(n), width, 10, QLatin1Char('0'));
}

// Compares the complete text, ignoring case, and takes the first row that matches; there is no
// nearest or partial match.
QString Lookup(const QString &text, std::initializer_list<std::pair<const char *, const char *>> rows)
{
    for (const auto &[version, name] : rows)
        if (text.compare(QLatin1String(version), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name);
    return QStringLiteral("unknown");
}

} // namespace

QString VersionText(const FileVersion &v)
{
    QString text = QString::number(v[0]) + "." + Padded(v[1], 2) + ".";
    if (v[2] > 0)
        text += Padded(v[2], 2) + "." + Padded(v[3], 2);
    else
        text += Padded(v[3], 4);
    return text;
}

std::optional<FileVersion> FileVersionOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // A name such as libQt6Help.so.6 is usually a link; the file it leads to carries the full
    // number. The absolute path serves when no canonical one can be had.
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    // Accepts one to four numbers after ".so." at the very end of the name. Numbers that are
    // absent stay 0, so ".so.6" reads as 6, 0, 0, 0, while a plain ".so" has no version.
    static const QRegularExpression tail(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+){0,3})$"));
    const auto m = tail.match(QFileInfo(real).fileName());
    if (!m.hasMatch())
        return std::nullopt;
    FileVersion v{0, 0, 0, 0};
    const QStringList parts = m.captured(1).split('.');
    // A part above 32767 wraps round: 40000 is stored as -25536.
    for (int i = 0; i < parts.size() && i < 4; ++i)
        v[static_cast<size_t>(i)] = static_cast<std::int16_t>(parts[i].toUInt()); // read as signed, as the parts are
    return v;
}

QString HelpReleaseName(const QString &t)
{
    return Lookup(t, {{"4.72.7290.00", "1.0"},
                      {"4.72.7323.00", "1.1"},
                      {"4.72.7325.00", "1.1a"},
                      {"4.72.8164.00", "1.1b"},
                      {"4.73.8252.00", "1.2"},
                      {"4.73.8412.00", "1.21"},
                      {"4.73.8474.00", "1.21a"},
                      {"4.73.8561.00", "1.22"},
                      {"4.74.8566.00", "1.3"}});
}

QString WebReleaseName(const QString &t)
{
    return Lookup(t, {{"4.70.1155.0000", "3.0"},
                      {"4.70.1158.0000", "3.0 OSR2"},
                      {"4.70.1215.0000", "3.02"},
                      {"4.70.1300.0000", "3.02"},
                      {"4.71.1008.3000", "4.0 PP2"},
                      {"4.71.1712.5000", "4.0"},
                      {"4.72.2106.7000", "4.01"},
                      {"4.72.3110.0300", "4.0 SP1"},
                      {"4.72.3612.1707", "4.0 SP2"},
                      {"5.00.0518.5000", "5.0 beta 1"},
                      {"5.00.0910.1308", "5.0 beta 2"},
                      {"5.00.2014.2130", "5.0"},
                      {"5.00.2314.1000", "5.0a (Office 2000)"},
                      {"5.00.2614.3500", "5.0b (Windows 98 SE)"},
                      {"5.00.2717.2000", "5.0c (Icon Security Issue Update)"}});
}

QString MinimumHelpText(std::int32_t release)
{
    // The cases are the HHVersion values of the help interface. Any number not listed, 24 among
    // them, gives an empty text.
    switch (release) {
    case 16: return QStringLiteral("4.72.7290");
    case 17: return QStringLiteral("4.72.7323");
    case 18: return QStringLiteral("4.72.7325");
    case 19: return QStringLiteral("4.72.8164.0");
    case 20: return QStringLiteral("4.73.8252");
    case 21: return QStringLiteral("4.73.8412");
    case 22: return QStringLiteral("4.73.8474");
    case 23: return QStringLiteral("4.73.8561");
    default: return QString();
    }
}

QString MinimumWebText(std::int32_t release)
{
    // The cases are the IEVersion values, 256 to 270 without a gap.
    switch (release) {
    case 256: return QStringLiteral("4.70.1155");
    case 257: return QStringLiteral("4.70.1158");
    case 258: return QStringLiteral("4.70.1215");
    case 259: return QStringLiteral("4.70.1300");
    case 260: return QStringLiteral("4.71.1008.3");
    case 261: return QStringLiteral("4.71.1712.5");
    case 262: return QStringLiteral("4.72.2106.7");
    case 263: return QStringLiteral("4.72.3110.03");
    case 264: return QStringLiteral("4.72.3612.1707");
    case 265: return QStringLiteral("5.00.0518.5");
    case 266: return QStringLiteral("5.00.0910.1308");
    case 267: return QStringLiteral("5.00.2014.213");
    case 268: return QStringLiteral("5.00.2314.1000");
    case 269: return QStringLiteral("5.00.2614.3500");
    case 270: return QStringLiteral("5.0.2717.2000");
    default: return QString();
    }
}

QString WebEngineLibrary()
{
    // Only looks for the file in Qt's library folder and does not load it. The path returned still
    // has the short ".so.6" name, which FileVersionOf can follow to the full version.
    const QString path = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6WebEngineCore.so.6";
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace zvaddon

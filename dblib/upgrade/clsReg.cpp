/*
 * Reads and deletes registry keys through zv::reg on behalf of clsReg. Each call first turns its
 * root constant into a hive and tidies the key path, and an unknown root ends in false or an empty
 * list, or deletes nothing. Existence checks and deletion build the path from the object's own
 * KeyRoot, while the two listings take root and path as arguments. Listed values are rendered by
 * registry type into Variants for the caller.
 */
#include "upgrade/clsReg.h"

#include "registry/Registry.h"
#include "runtime/Error.h"

#include <QRegularExpression>
#include <optional>

namespace upgrade {
namespace {

std::optional<zv::reg::Hive> HiveOf(hkey root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return zv::reg::Hive::ClassesRoot;
    case HKEY_CURRENT_USER: return zv::reg::Hive::CurrentUser;
    case HKEY_LOCAL_MACHINE: return zv::reg::Hive::LocalMachine;
    default: return std::nullopt;
    }
}

// Doubled and closing backslashes name the same key, as the registry reads them.
QString KeyPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool Opens(zv::reg::Hive hive, const QString &path)
{
    // An empty path stands for the hive itself, so it passes without a lookup.
    return path.isEmpty() || zv::reg::KeyExists(hive, path);
}

QString ExpandEnvironment(const QString &text)
{
    // Needs at least one character between the percent signs, so "%%" stays as it is.
    static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const QByteArray name = m.captured(1).toLocal8Bit();
        // A name that is not set keeps its text, percent signs included; inserted values are not
        // expanded again.
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData()) : m.captured(0);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

zv::Variant Rendered(const zv::reg::Value &value)
{
    const QByteArray &data = value.bytes();
    switch (static_cast<int>(value.type())) {
    // The last byte is dropped as the terminating null.
    case REG_SZ: return zv::Variant(data.isEmpty() ? QString() : QString::fromUtf8(data.left(data.size() - 1)));
    case REG_EXPAND_SZ: {
        QString text = ExpandEnvironment(data.isEmpty() ? QString() : QString::fromUtf8(data.left(data.size() - 1)));
        return zv::Variant(clsReg::TrimNull(text));
    }
    case REG_BINARY: {
        QStringList bytes;
        for (const char b : data) {
            QString hex = QString::number(static_cast<unsigned char>(b), 16).toUpper();
            if (hex.size() == 1 && hex[0].isDigit())
                hex.prepend(QLatin1Char('0'));
            bytes << hex;
        }
        return zv::Variant(bytes.join(QLatin1Char(' ')));
    }
    case REG_DWORD: {
        std::uint32_t n = 0;
        // Lowest byte first: 01 02 00 00 gives 513. Missing bytes count as zero, and FF FF FF FF
        // comes out as -1.
        for (int i = 0; i < 4 && i < data.size(); ++i)
            n |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
        return zv::Variant(static_cast<int>(static_cast<std::int32_t>(n)));
    }
    case REG_MULTI_SZ: {
        // Drops the last string's null and the list's closing null, so the five bytes a, 0, b, 0,
        // 0 become "a,b".
        QString text = data.size() < 2 ? QString() : QString::fromUtf8(data.left(data.size() - 2));
        return zv::Variant(text.replace(QChar(0), QLatin1Char(',')));
    }
    default: return zv::Variant();
    }
}

} // namespace

bool clsReg::KeyExists() const
{
    const auto hive = HiveOf(hkey);
    // KeyPath removes the spare separator when KeyRoot or Subkey is empty.
    return hive && zv::reg::KeyExists(*hive, KeyPath(KeyRoot + QLatin1Char('\\') + Subkey));
}

long clsReg::DeleteKey(const QString &KeyName) const
{
    if (const auto hive = HiveOf(hkey))
        zv::reg::DeleteKey(*hive, KeyPath(KeyRoot + QLatin1Char('\\') + KeyName));
    return 0;
}

// The type is qualified because hkey alone names the member inside the class.
QStringList clsReg::EnumRegistryKeys(upgrade::hkey root, const QString &KeyName) const
{
    const auto hive = HiveOf(root);
    const QString path = KeyPath(KeyName);
    if (!hive || !Opens(*hive, path))
        return {};
    return zv::reg::SubKeys(*hive, path);
}

QList<std::array<zv::Variant, 2>> clsReg::EnumRegistryValues(upgrade::hkey root, const QString &KeyName) const
{
    QList<std::array<zv::Variant, 2>> out;
    const auto hive = HiveOf(root);
    const QString path = KeyPath(KeyName);
    if (!hive || !Opens(*hive, path))
        return out;
    for (const zv::reg::NamedValue &v : zv::reg::Values(*hive, path))
        out.append({zv::Variant(v.name), Rendered(v.value)});
    return out;
}

// Cuts the caller's string in place as well as returning it; without a null it stays whole.
QString clsReg::TrimNull(QString &item)
{
    const qsizetype nul = item.indexOf(QChar(0));
    if (nul > 32767)
        zv::Raise(zv::err::Overflow);
    if (nul >= 0)
        item.truncate(nul);
    return item;
}

} // namespace upgrade

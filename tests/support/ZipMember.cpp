/*
 * Reads the whole archive into memory, walks its directory entries until the name matches, and
 * returns that member's bytes, inflated if need be. The result is empty when the file cannot be
 * opened, has no end record or lacks the member.
 */
#include "ZipMember.h"

#include <QFile>
#include <zlib.h>

namespace zvtest {

// One member of a zip archive, found through the central directory.
QByteArray ZipMember(const QString &zipPath, const QString &name)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    // Zip numbers are little-endian; the uchar casts keep bytes from 0x80 up from turning
    // negative.
    auto u16 = [&](qsizetype at) { return quint16(uchar(z[at]) | (uchar(z[at + 1]) << 8)); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); };
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    qsizetype at = u32(eocd + 16);
    for (int i = 0, n = u16(eocd + 10); i < n; ++i) {
        const int method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const int nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString member = QString::fromUtf8(z.mid(at + 46, nameLen));
        // Steps to the next entry before the name test, as its continue would otherwise stay on
        // this one.
        at += 46 + nameLen + extraLen + commentLen;
        if (member != name)
            continue;
        // The local header has its own extra length, which may differ from the directory's. With
        // local 0, a 20-byte name and no extra field, data starts at 50.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        if (method == 0)
            return z.mid(data, size);
        QByteArray out(qsizetype(size), '\0');
        z_stream s{};
        // Negative window bits select raw deflate, as zip members carry no zlib header.
        inflateInit2(&s, -MAX_WBITS);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(z.constData() + data));
        s.avail_in = packed;
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = size;
        inflate(&s, Z_FINISH);
        inflateEnd(&s);
        return out;
    }
    return {};
}

} // namespace zvtest

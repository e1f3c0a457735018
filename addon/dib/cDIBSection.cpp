// The 24-bit bitmap over a buffer laid out as a device-independent bitmap, with QImage for pictures in and
// out and Qt's JPEG writer for SaveJPG.
#include "dib/DibInterface.h"

#include "com/Server.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

const QString kJpegSource = QStringLiteral("ZorvaneAddon.mIntelJPEGLibrary");
constexpr long kJpegError = 26001;

// Throws on every path, so SaveJPG can call it wherever it has to give up. A QSaveFile open at
// that moment is destroyed uncommitted, which discards its temporary file and leaves the old one
// in place.
[[noreturn]] void RaiseJpeg(const QString &description)
{
    throw zv::Error(kJpegError, description, kJpegSource);
}

// Bits 16 to 23 of the code are a truth table: entry i holds the result for pattern bit i&4,
// source bit i&2 and destination bit i&1. Each set entry adds one AND term, and the terms are ORed
// over all eight bits of the byte at once. SRCAND has 0x88, entries 3 and 7: entry 3 needs a clear
// pattern bit and gives nothing here, entry 7 gives s & d.
std::uint8_t Rop3(std::uint32_t rop, std::uint8_t s, std::uint8_t d)
{
    // With the pattern all ones, entries 0 to 3 contribute nothing and only the upper half of the
    // table counts. PATCOPY (0xF0, entries 4 to 7) therefore gives 0xFF whatever s and d are.
    constexpr std::uint8_t p = 0xFF; // a fresh device's brush is white
    const std::uint8_t code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        // The operands are promoted to int, so ~s has its high bits set; the cast keeps just the
        // low byte.
        out |= static_cast<std::uint8_t>((i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d));
    }
    return out;
}

// Copies a w x h block between two row-addressed BGR pictures, clipped to both.
template <class SrcRow, class DstRow>
void Blt(SrcRow srcRow, int srcW, int srcH, int sx, int sy, DstRow dstRow, int dstW, int dstH, int dx, int dy, int w,
         int h, std::uint32_t rop)
{
    // A start left of the source moves the destination right by the same amount, so the remaining
    // pixels keep their places. With sx = -3, dx = 0 and w = 10, the copy becomes sx = 0, dx = 3
    // and w = 7.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    // The same trade the other way round. It can only raise sx, so the lower bound set above still
    // holds.
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    // Where the two areas do not overlap, w or h ends at zero or below. A low h skips the loop; a
    // low w is caught by the max() in the copy and by the inner loop's own condition.
    w = std::min({w, srcW - sx, dstW - dx});
    h = std::min({h, srcH - sy, dstH - dy});
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *s = srcRow(sy + y) + 3 * sx;
        std::uint8_t *d = dstRow(dy + y) + 3 * dx;
        // Code 0xCC yields s for every input, so a row copy gives the same bytes as Rop3 without
        // the work per byte.
        if (rop == SRCCOPY)
            std::copy(s, s + 3 * std::max(w, 0), d);
        else
            for (int i = 0; i < 3 * w; ++i)
                d[i] = Rop3(rop, s[i], d[i]);
    }
}

// An empty bits_ is the mark of an object without a bitmap. Do not judge by width_ and height_:
// CreateDIB sets them before it checks them, and ClearUp leaves them as they are.
class cDIBSection final : public zv::com::Object<cDIBSection, _cDIBSection> {
public:
    ~cDIBSection() override { ClearUp(); }

    bool CopyToClipboard(bool asDib) override
    {
        if (asDib) {
            zv::ui::Show("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!",
                         zv::ui::buttons::OK, zv::ui::icon::None, QString(), zv::ui::BoxStyle::System);
            return false;
        }
        if (bits_.empty())
            return false;
        QClipboard *clip = QGuiApplication::clipboard();
        if (!clip)
            return false;
        clip->setImage(Picture());
        // setImage reports nothing, so success is judged by reading the image back from the
        // clipboard.
        return !clip->image().isNull();
    }

    // Fills in the size and a black bitmap, and writes the handle only on success. The handle is
    // the address of the pixel buffer, so it goes stale as soon as bits_ is cleared or allocated
    // anew.
    bool CreateDIB(std::intptr_t, std::int32_t w, std::int32_t h, std::intptr_t &handle) override
    {
        width_ = w;
        height_ = h;
        if (w <= 0 || h <= 0)
            return false;
        // The factors are widened before they are multiplied: 30000 x 30000 needs 2,700,000,000
        // bytes, more than a 32-bit int holds. A size that memory cannot meet ends as false with
        // an empty buffer, not as an exception.
        try {
            bits_.assign(static_cast<size_t>(Stride(w)) * static_cast<size_t>(h), 0);
        } catch (const std::bad_alloc &) {
            bits_.clear();
            return false;
        } catch (const std::length_error &) {
            bits_.clear();
            return false;
        }
        handle = reinterpret_cast<std::intptr_t>(bits_.data());
        return true;
    }

    zv::Variant CreateFromPicture(const QImage &picture) override
    {
        if (picture.isNull() || !Create(picture.width(), picture.height()))
            return zv::Variant();
        // The two -1 values stand for the bitmap's own size, which Create has just made equal to
        // the picture's, so the whole picture is copied one to one.
        LoadPictureBlt(picture, 0, 0, -1, -1, SRCCOPY);
        return zv::Variant();
    }

    bool Create(std::int32_t w, std::int32_t h) override
    {
        // Freeing first means the old and the new buffer never exist together. The second ClearUp,
        // after a failure, makes sure that nothing is held.
        ClearUp();
        std::intptr_t handle = 0;
        if (!CreateDIB(0, w, h, handle)) {
            ClearUp();
            return false;
        }
        return true;
    }

    std::int32_t BytesPerScanLine() const override { return Stride(width_); }
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }

    void LoadPictureBlt(const QImage &source, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                        std::uint32_t rop) override
    {
        if (bits_.empty() || source.isNull())
            return;
        // After this conversion the source bytes have the same blue-green-red layout as bits_, so
        // Blt can work on plain bytes. Row hands out the stored rows in picture order, which does
        // the vertical flip.
        const QImage src = source.convertToFormat(QImage::Format_BGR888);
        // The block lands at the top left of the bitmap. Where the source is smaller than the
        // block, the remaining pixels keep their former values.
        Blt([&](int y) { return src.constScanLine(y); }, src.width(), src.height(), sx, sy,
            [&](int y) { return Row(y); }, width_, height_, 0, 0, w < 0 ? width_ : w, h < 0 ? height_ : h, rop);
    }

    void PaintPicture(QImage &dest, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, std::int32_t sx,
                      std::int32_t sy, std::uint32_t rop) override
    {
        if (bits_.empty() || dest.isNull())
            return;
        // Drawing goes into a converted copy, because Blt needs three bytes per pixel. The result
        // is then turned back into the format dest came with, so the caller's image keeps its
        // format.
        QImage out = dest.convertToFormat(QImage::Format_BGR888);
        Blt([&](int y) { return static_cast<const std::uint8_t *>(Row(y)); }, width_, height_, sx, sy,
            [&](int y) { return out.scanLine(y); }, out.width(), out.height(), dx, dy, w < 0 ? width_ : w,
            h < 0 ? height_ : h, rop);
        dest = out.convertToFormat(dest.format());
    }

    // Just the object's own address, to be tested for non-zero; it is not a handle that a drawing
    // call could use.
    std::intptr_t hdc() const override { return bits_.empty() ? 0 : reinterpret_cast<std::intptr_t>(this); }
    std::intptr_t hDib() const override { return bits_.empty() ? 0 : reinterpret_cast<std::intptr_t>(bits_.data()); }
    std::uint8_t *DIBSectionBitsPtr() const override
    {
        return bits_.empty() ? nullptr : const_cast<std::uint8_t *>(bits_.data());
    }

    void RandomiseBits(bool gray) override
    {
        // Seeded with the milliseconds since midnight, so two calls within the same millisecond
        // produce the same noise.
        QRandomGenerator random(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()));
        // generateDouble stays below 1, so the rounded product runs from 0 to 255 and fits the
        // byte. The two end values come up half as often as the others.
        auto next = [&] { return static_cast<std::uint8_t>(std::nearbyint(random.generateDouble() * 255.0)); };
        for (int y = 0; y < height_; ++y) {
            std::uint8_t *p = StoredRow(y);
            for (int x = 0; x < width_; ++x, p += 3) {
                if (gray) {
                    p[0] = p[1] = p[2] = next();
                } else {
                    // Colour noise leaves blue at 0 and draws green and red separately; grey noise
                    // uses one draw for all three bytes.
                    p[0] = 0;
                    p[1] = next();
                    p[2] = next();
                }
            }
        }
    }

    void ClearUp() override
    {
        bits_.clear();
        // clear() alone would keep the capacity; this asks the vector to give the memory back.
        bits_.shrink_to_fit();
    }

    // Bilinear resampling: each new pixel is mixed from the four source pixels around its
    // position. Both bitmaps are addressed by stored row, so the picture keeps its orientation. A
    // strong reduction still reads only those four neighbours and skips the pixels between.
    DibPtr Resample(std::int32_t newHeight, std::int32_t newWidth) override
    {
        if (bits_.empty())
            return {}; // nothing to read from
        auto *fresh = new cDIBSection;
        DibPtr out = DibPtr::Attach(fresh);
        if (!fresh->Create(newWidth, newHeight))
            return {};
        // Equal sizes mean equal strides, so the buffers match byte for byte, padding included.
        if (newWidth == width_ && newHeight == height_) {
            std::copy(bits_.begin(), bits_.end(), fresh->bits_.begin());
            return out;
        }
        // Dividing by the new size, not by the new size less one, keeps positions below the last
        // source column. From 4 to 6 columns the step is 3 / 6 = 0.5 and the positions are 0, 0.5,
        // 1, 1.5, 2 and 2.5, so x0 + 1 is at most 3.
        const float xs = static_cast<float>(width_ - 1) / static_cast<float>(newWidth);
        const float ys = static_cast<float>(height_ - 1) / static_cast<float>(newHeight);
        auto round = [](float v) { return static_cast<int>(std::nearbyint(v)); };
        for (int i = 0; i < newHeight; ++i) {
            const float y = static_cast<float>(i) * ys;
            const int y0 = static_cast<int>(y);
            const float fy = y - static_cast<float>(y0);
            // A one-row or one-column source has no second neighbour; its weight is 0 there anyway.
            const std::uint8_t *r0 = StoredRow(y0);
            const std::uint8_t *r1 = StoredRow(std::min(y0 + 1, height_ - 1));
            std::uint8_t *d = fresh->StoredRow(i);
            for (int j = 0; j < newWidth; ++j) {
                const float x = xs * static_cast<float>(j);
                const int x0 = static_cast<int>(x);
                const float fx = x - static_cast<float>(x0);
                const int x1 = std::min(x0 + 1, width_ - 1);
                for (int c = 0; c < 3; ++c) {
                    // Mixes vertically on both sides, rounds, then mixes horizontally and rounds
                    // again. With left = 12, right = 20 and fx = 0.25 the result is 0.75 * 12 +
                    // 0.25 * 20 = 14. Dropping the rounding in between would change some pixels by
                    // one.
                    const int left = round((1 - fy) * r0[3 * x0 + c] + fy * r1[3 * x0 + c]);
                    const int right = round((1 - fy) * r0[3 * x1 + c] + fy * r1[3 * x1 + c]);
                    const int v = round((1 - fx) * static_cast<float>(left) + fx * static_cast<float>(right));
                    d[3 * j + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
                }
            }
        }
        return out;
    }

    bool SaveJPG(_cDIBSection *dib, const QString &file, std::int32_t quality) override
    {
        if (!QImageWriter::supportedImageFormats().contains("jpeg"))
            RaiseJpeg(
                QStringLiteral("Failed to initialise the IJL library: %1").arg(QImageWriter::UnsupportedFormatError));

        const QFileInfo old(file);
        const bool replacing = old.exists();
        QDateTime accessed, modified;
        QFileDevice::Permissions permissions;
        if (replacing) {
            // Permissions and times are read before anything is written, because commit puts a
            // different file under this name.
            permissions = QFile::permissions(file);
            if (!(permissions & QFileDevice::WriteOwner) || old.isDir())
                zv::Raise(zv::err::FileAccess); // a read-only file is not replaced
            accessed = old.lastRead();
            modified = old.lastModified();
        }

        const QImage picture = dib ? dib->Picture() : QImage();
        if (picture.isNull())
            RaiseJpeg(QStringLiteral("Failed to save to JPG %1").arg(QImageWriter::InvalidImageError));
        // A new file takes the old one's place only once it is complete.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            RaiseJpeg(QStringLiteral("Failed to save to JPG %1").arg(QImageWriter::DeviceError));
        QImageWriter writer(&out, "jpeg");
        // The default of 300 becomes 100. A negative value becomes 0 and so never reaches Qt,
        // where -1 would select its default quality.
        writer.setQuality(std::clamp(quality, 0, 100));
        if (!writer.write(picture)) {
            // The write has failed even when the writer names no cause; the device error stands
            // in, so the message carries a definite code.
            const int code = writer.error() == QImageWriter::UnknownError ? QImageWriter::DeviceError : writer.error();
            out.cancelWriting();
            RaiseJpeg(QStringLiteral("Failed to save to JPG %1").arg(code));
        }
        if (!out.commit())
            RaiseJpeg(QStringLiteral("Failed to save to JPG %1").arg(QImageWriter::DeviceError));

        if (replacing) {
            QFile done(file);
            // ReadWrite is needed because WriteOnly alone would empty the finished file. The
            // permissions follow last, since the old ones may not allow this open. If it fails,
            // the times stay new and the save still counts as done.
            if (done.open(QIODevice::ReadWrite)) {
                done.setFileTime(accessed, QFileDevice::FileAccessTime);
                done.setFileTime(modified, QFileDevice::FileModificationTime);
                done.close();
            }
            QFile::setPermissions(file, permissions);
        }
        return true;
    }

    QImage Picture() const override
    {
        if (bits_.empty())
            return QImage();
        // The image owns its pixels, so it stays valid after this object is cleared or changed.
        QImage image(width_, height_, QImage::Format_BGR888);
        for (int y = 0; y < height_; ++y)
            std::copy_n(Row(y), 3 * width_, image.scanLine(y));
        return image;
    }

private:
    // Rounds the three bytes per pixel up to a multiple of four: width 5 gives 15 + 3 = 18, masked
    // to 16; width 4 stays at 12. A negative width counts as 0.
    static std::int32_t Stride(std::int32_t w) { return (3 * std::max(w, 0) + 3) & ~3; }
    // Rows by storage order (0 = the picture's bottom row) and by picture order (0 = top row).
    std::uint8_t *StoredRow(int r)
    {
        return bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(Stride(width_));
    }
    const std::uint8_t *StoredRow(int r) const
    {
        return bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(Stride(width_));
    }
    // With a height of 3, picture row 0 is stored row 2 and picture row 2 is stored row 0.
    std::uint8_t *Row(int y) { return StoredRow(height_ - 1 - y); }
    const std::uint8_t *Row(int y) const { return StoredRow(height_ - 1 - y); }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> bits_;
};

} // namespace

ZV_COM_CLASS(cDIBSection, zv::com::CLSID_cDIBSection, zv::com::PROGID_cDIBSection)

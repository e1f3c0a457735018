/*
 * Exercises the bitmap object of the add-on library through its interface: creation, pictures in
 * and out, resampling, random fill, clipboard and JPEG files. The fixture points the registry at a
 * temporary folder, registers the built library there and makes a fresh object by class id for
 * each test. Ramp gives pixels whose values can be worked out by hand, and JpegQuality takes the
 * quality from the bytes of the written file, not from the object under test.
 */
#include "TempDir.h"
#include "addon/dib/DibInterface.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "ui/TestBackend.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

class DibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is switched first, so that registering and creating both work against the
        // temporary folder.
        zv::reg::SetRoot(dir.file("registry"));
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
        dib = New();
    }
    void TearDown() override
    {
        // The object is let go while the registry it was created under is still in place.
        dib.Reset();
        zv::reg::SetRoot(QString());
    }
    static DibPtr New() { return zv::com::CreateObject<_cDIBSection>(zv::com::CLSID_cDIBSection); }

    // A picture whose pixel (x, y) has red 10x, green 10y, blue 7.
    static QImage Ramp(int w, int h)
    {
        // Values fit a byte for coordinates up to 25 (10 * 25 = 250); at 26 qRgb would keep only
        // the low byte of 260, which is 4. The widest ramp here is 23 pixels, so red ends at 220.
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(10 * x, 10 * y, 7));
        return img;
    }

    // Members are destroyed in reverse order, so the folder outlives the back-end and the object.
    zvtest::TempDir dir;
    zv::ui::TestBackend ui;
    DibPtr dib;
};

// The quality a baseline JPEG was written with, read back from its luminance table.
int JpegQuality(const QString &path)
{
    // This table is in row order, while the file stores its table in zigzag order. Stored entry k
    // therefore belongs to base[zigzag[k]]: entry 2 maps to index 8, the first column of the
    // second row.
    static const int base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    QFile f(path);
    // The result is -1 when the file can't be read or no table is found, 0 when a table matches no
    // quality, and otherwise 1 to 100.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray d = f.readAll();
    // Starts after the two-byte start-of-image marker and walks from segment to segment.
    for (int i = 2; i + 4 < d.size();) {
        if (static_cast<unsigned char>(d[i]) != 0xFF)
            return -1;
        const int marker = static_cast<unsigned char>(d[i + 1]);
        const int len = (static_cast<unsigned char>(d[i + 2]) << 8) | static_cast<unsigned char>(d[i + 3]);
        // 0xDB marks quantisation tables; the low four bits of the byte after the length are the
        // table number, and number 0 is taken as luminance.
        if (marker == 0xDB && (d[i + 4] & 0x0F) == 0) {
            const auto *t = reinterpret_cast<const unsigned char *>(d.constData() + i + 5);
            for (int q = 1; q <= 100; ++q) {
                // Repeats the usual JPEG quality scaling in whole numbers. Quality 75 gives scale
                // 50, so 16 becomes (800 + 50) / 100 = 8; quality 100 gives scale 0, and the clamp
                // lifts every entry to 1.
                const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
                bool all = true;
                for (int k = 0; k < 64 && all; ++k)
                    all = t[k] == std::clamp((base[zigzag[k]] * scale + 50) / 100, 1, 255);
                if (all)
                    return q;
            }
            return 0;
        }
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2: a
        // length of 67 moves on by 69.
        i += 2 + len;
    }
    return -1;
}

TEST_F(DibTest, RowLengthIsThreeBytesAPixelRoundedUpToFour)
{
    // The stride is 3 * width rounded up to a multiple of 4: width 5 needs 15 bytes and takes 16,
    // while width 4 needs exactly 12 and gets no padding.
    for (const auto &[w, stride] : {std::pair{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {100, 300}}) {
        ASSERT_TRUE(dib->Create(w, 3));
        EXPECT_EQ(dib->BytesPerScanLine(), stride) << w;
        EXPECT_EQ(dib->Width(), w);
        EXPECT_EQ(dib->Height(), 3);
        EXPECT_NE(dib->hdc(), 0);
        EXPECT_NE(dib->hDib(), 0);
    }
    // The loop leaves a 100 x 3 bitmap behind, so the null pointer below shows that a refused
    // Create also drops the earlier bitmap.
    EXPECT_FALSE(dib->Create(0, 5));
    EXPECT_FALSE(dib->Create(5, -1));
    EXPECT_EQ(dib->DIBSectionBitsPtr(), nullptr);
    dib->ClearUp();
    EXPECT_EQ(dib->hdc(), 0);
}

TEST_F(DibTest, PicturesGoInAndOutAsBottomUpBlueGreenRed)
{
    const QImage ramp = Ramp(5, 3);
    dib->CreateFromPicture(ramp);
    ASSERT_EQ(dib->Width(), 5);
    ASSERT_EQ(dib->Height(), 3);
    // The first stored row is the picture's bottom row; each pixel blue, green, red.
    const std::uint8_t *bits = dib->DIBSectionBitsPtr();
    // Stored row 0 is picture row 2, so green is 10 * 2 = 20. The red byte of column 4 lies at 3 *
    // 4 + 2 = 14 and is 10 * 4 = 40.
    EXPECT_EQ(bits[0], 7);
    EXPECT_EQ(bits[1], 20);
    EXPECT_EQ(bits[2], 0);
    EXPECT_EQ(bits[3 * 4 + 2], 40);
    const std::uint8_t *top = bits + 2 * dib->BytesPerScanLine();
    EXPECT_EQ(top[1], 0);
    // QImage equality also compares the format, so both sides must be RGB32.
    EXPECT_EQ(dib->Picture().convertToFormat(QImage::Format_RGB32), ramp);

    // -1 copies the whole bitmap; offsets and sizes copy a part.
    QImage whole(5, 3, QImage::Format_RGB32);
    whole.fill(Qt::white);
    dib->PaintPicture(whole);
    EXPECT_EQ(whole, ramp);
    QImage part(4, 4, QImage::Format_RGB32);
    part.fill(Qt::white);
    // The arguments are the target position (1, 2), the size 2 x 1 and the source position (3, 1).
    // The white pixels checked to the left and below prove that nothing outside that strip is
    // written.
    dib->PaintPicture(part, 1, 2, 2, 1, 3, 1);
    EXPECT_EQ(part.pixel(1, 2), ramp.pixel(3, 1));
    EXPECT_EQ(part.pixel(2, 2), ramp.pixel(4, 1));
    EXPECT_EQ(part.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(part.pixel(1, 3), qRgb(255, 255, 255));

    ASSERT_TRUE(dib->Create(2, 2));
    // Only a source offset is given, so the 2 x 2 bitmap takes ramp columns 3 to 4 and rows 1 to
    // 2.
    dib->LoadPictureBlt(ramp, 3, 1);
    EXPECT_EQ(dib->Picture().pixel(0, 0), ramp.pixel(3, 1));
    EXPECT_EQ(dib->Picture().pixel(1, 1), ramp.pixel(4, 2));
    // Raster operations act on every byte: inverting the destination twice restores it.
    const QImage before = dib->Picture();
    // DSTINVERT ignores the source: pixel (0, 0) still holds (30, 10, 7) from the copy above and
    // turns into (225, 245, 248).
    dib->LoadPictureBlt(ramp, 0, 0, -1, -1, DSTINVERT);
    EXPECT_EQ(dib->Picture().pixel(0, 0), qRgb(255 - 30, 255 - 10, 255 - 7));
    dib->LoadPictureBlt(ramp, 0, 0, -1, -1, DSTINVERT);
    EXPECT_EQ(dib->Picture(), before);
    // SRCPAINT combines source and destination with OR, so the source comes out unchanged only
    // over the zeros that BLACKNESS leaves.
    dib->LoadPictureBlt(ramp, 0, 0, -1, -1, BLACKNESS);
    EXPECT_EQ(dib->Picture().pixel(1, 0), qRgb(0, 0, 0));
    dib->LoadPictureBlt(ramp, 0, 0, -1, -1, SRCPAINT);
    EXPECT_EQ(dib->Picture().pixel(1, 0), ramp.pixel(1, 0));
}

TEST_F(DibTest, ResampleSameSizeCopiesAndOtherSizesInterpolateInStorageOrder)
{
    dib->CreateFromPicture(Ramp(3, 3));
    // Equal sizes must give an exact copy, with no rounding from interpolation.
    const DibPtr same = dib->Resample(3, 3);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Picture(), dib->Picture());

    const DibPtr wide = dib->Resample(10, 20); // height first
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Width(), 20);
    EXPECT_EQ(wide->Height(), 10);

    // Source 3 x 3 to 4 x 4: xs = ys = 2/4 = 0.5, so new column j reads source x = j / 2, new stored row i
    // reads stored row i / 2 (stored rows run from the bottom: stored row r is picture row 2 - r).
    const DibPtr big = dib->Resample(4, 4);
    ASSERT_TRUE(big);
    const std::uint8_t *bits = big->DIBSectionBitsPtr();
    const int stride = big->BytesPerScanLine();
    struct Px {
        int storedRow, col, red, green;
    };
    // red = 10 x, green = 10 * (2 - stored y).
    for (const Px &p :
         {Px{0, 0, 0, 20}, Px{0, 1, 5, 20}, Px{0, 2, 10, 20}, Px{0, 3, 15, 20}, Px{1, 0, 0, 15}, Px{3, 3, 15, 5}}) {
        // Row 3, column 3 reads source position (1.5, 1.5): red is 10 * 1.5 = 15 and green 10 * (2
        // - 1.5) = 5.
        const std::uint8_t *px = bits + p.storedRow * stride + 3 * p.col;
        EXPECT_EQ(px[2], p.red) << p.storedRow << "," << p.col;
        EXPECT_EQ(px[1], p.green) << p.storedRow << "," << p.col;
        EXPECT_EQ(px[0], 7);
    }

    // Halves go to the even neighbour: 12.5 becomes 12 and 37.5 becomes 38.
    QImage three(3, 1, QImage::Format_RGB32);
    // Reds are 0, 25 and 50. With a step of 0.5, column 1 falls halfway between the first two and
    // column 3 halfway between the last two.
    for (int x = 0; x < 3; ++x)
        three.setPixel(x, 0, qRgb(25 * x, 0, 0));
    dib->CreateFromPicture(three);
    const DibPtr half = dib->Resample(1, 4); // xs = 2/4
    ASSERT_TRUE(half);
    EXPECT_EQ(qRed(half->Picture().pixel(1, 0)), 12);
    EXPECT_EQ(qRed(half->Picture().pixel(3, 0)), 38);

    // A single-pixel source stretches without reading past its edge.
    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, qRgb(9, 8, 7));
    dib->CreateFromPicture(one);
    // The step is 0 / 3 = 0 here, so every new pixel comes from the single source pixel.
    const DibPtr spread = dib->Resample(3, 3);
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->Picture().pixel(2, 2), qRgb(9, 8, 7));

    // A zero size, and below it an object without a bitmap, give a null pointer and not an empty
    // bitmap.
    EXPECT_FALSE(dib->Resample(0, 5));
    dib->ClearUp();
    EXPECT_FALSE(dib->Resample(4, 4));
}

TEST_F(DibTest, RandomiseBitsGreyOrGreenAndRed)
{
    ASSERT_TRUE(dib->Create(16, 16));
    dib->RandomiseBits(true);
    const QImage grey = dib->Picture();
    // Equal channels alone would also pass for a plain fill, so at least one pixel has to differ
    // from the first.
    bool varied = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = grey.pixel(x, y);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            varied |= p != grey.pixel(0, 0);
        }
    EXPECT_TRUE(varied);
    // The bitmap still holds the random greys, so zero blue everywhere means that the blue bytes
    // are overwritten, not left alone.
    dib->RandomiseBits();
    const QImage colour = dib->Picture();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(qBlue(colour.pixel(x, y)), 0);
}

TEST_F(DibTest, ClipboardTakesTheBitmapOnlyAsABitmap)
{
    dib->CreateFromPicture(Ramp(4, 4));
    // The answer is queued before the call that brings up the message.
    ui.Reply(zv::ui::result::OK);
    EXPECT_FALSE(dib->CopyToClipboard());
    EXPECT_EQ(ui.Last().text, "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
    EXPECT_EQ(ui.Last().buttons, zv::ui::buttons::OK);
    EXPECT_TRUE(dib->CopyToClipboard(false));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), Ramp(4, 4));
}

TEST_F(DibTest, JpegReadsBackWithItsSizeAndQuality)
{
    // Neither 23 nor 17 is a multiple of 8, so the size check would notice a picture padded to
    // whole JPEG blocks.
    dib->CreateFromPicture(Ramp(23, 17));
    struct Case {
        int given, written;
    };
    // Out-of-range qualities are clamped: 300 is written as 100 and -5 as 1.
    for (const Case &c : {Case{75, 75}, Case{30, 30}, Case{100, 100}, Case{300, 100}, Case{-5, 0 + 1}}) {
        const QString file = dir.file(QStringLiteral("shot%1.jpg").arg(c.given));
        EXPECT_TRUE(dib->SaveJPG(dib.Get(), file, c.given));
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(23, 17));
        EXPECT_EQ(JpegQuality(file), c.written) << c.given;
    }
    // The default is the program's 300: the best quality.
    const QString file = dir.file("default.jpg");
    EXPECT_TRUE(dib->SaveJPG(dib.Get(), file));
    EXPECT_EQ(JpegQuality(file), 100);
    // The object written is the argument, not the one called.
    const DibPtr other = New();
    other->CreateFromPicture(Ramp(3, 2));
    EXPECT_TRUE(dib->SaveJPG(other.Get(), file));
    EXPECT_EQ(QImageReader(file).size(), QSize(3, 2));
}

TEST_F(DibTest, ReplacingAFileKeepsItsTimesAndPermissions)
{
    dib->CreateFromPicture(Ramp(8, 8));
    const QString file = dir.file("old.jpg");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old picture");
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // A fixed past time can't be mistaken for the time of the save, and the access time a day
    // later would reveal the two being swapped.
    const QDateTime when = QDateTime::fromString("2024-03-01T10:20:30", Qt::ISODate);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(when.addDays(1), QFileDevice::FileAccessTime));
    }
    EXPECT_TRUE(dib->SaveJPG(dib.Get(), file, 80));
    const QFileInfo after(file);
    // Both times are asked for before QImageReader opens the file, because reading can move the
    // access time.
    EXPECT_EQ(after.lastModified(), when);
    EXPECT_EQ(after.lastRead(), when.addDays(1));
    EXPECT_EQ(QImageReader(file).size(), QSize(8, 8));
    // Qt reports the rights of the current user as separate User flags, so the owner's rights
    // appear twice.
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(DibTest, AFailedWriteRaisesAndKeepsTheOldFile)
{
    const QString file = dir.file("keep.jpg");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old picture");
    }
    struct Case {
        QString target;
        long number;
        QString description;
    };
    const DibPtr empty = New();
    dib->CreateFromPicture(Ramp(4, 4));
    // The first case saves an object without a bitmap over the existing file; the second saves a
    // good bitmap into a folder that does not exist. The message number tells the two failures
    // apart.
    for (const Case &c : {Case{file, 26001, "Failed to save to JPG 3"},
                          Case{dir.file("no/such/folder/x.jpg"), 26001, "Failed to save to JPG 1"}}) {
        try {
            dib->SaveJPG(c.target == file ? empty.Get() : dib.Get(), c.target, 90);
            // Reached only if SaveJPG returns without raising.
            ADD_FAILURE() << c.target.toStdString();
        } catch (const zv::Error &e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_EQ(e.Description(), c.description);
            EXPECT_EQ(e.Source(), "ZorvaneAddon.mIntelJPEGLibrary");
        }
    }
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the old picture");
    // Closed here because the same QFile is opened again below, and opening an open file fails.
    kept.close();

    // A read-only file is not replaced.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    try {
        dib->SaveJPG(dib.Get(), file, 90);
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const zv::Error &e) {
        // A refused replacement raises the file access error, not the 26001 of the failures above.
        EXPECT_EQ(e.Number(), zv::err::FileAccess);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the old picture");
}

} // namespace

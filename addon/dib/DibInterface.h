#pragma once
// The bitmap object's interface as the program calls it (created by class id, never linked):
//
//     auto dib = zv::com::CreateObject<_cDIBSection>(zv::com::CLSID_cDIBSection);
//     dib->CreateFromPicture(chart);
//     dib->SaveJPG(dib.Get(), path, 300);
//
// The bitmap is 24 bits per pixel, blue-green-red, rows stored bottom-up, each row padded to a multiple of
// four bytes (BytesPerScanLine). A "device" here is an image: pixels are copied in from a QImage and out
// to one, with a raster operation as BitBlt knows them.
#include "com/ClassIds.h"
#include "com/Com.h"
#include "runtime/Value.h"

#include <QImage>
#include <QString>
#include <cstdint>

// Raster operations (the three-operand codes); the pattern of a fresh device is white.
enum RasterOpConstants : std::uint32_t {
    SRCCOPY = 0x00CC0020u,
    SRCPAINT = 0x00EE0086u,
    SRCAND = 0x008800C6u,
    SRCINVERT = 0x00660046u,
    SRCERASE = 0x00440328u,
    NOTSRCCOPY = 0x00330008u,
    NOTSRCERASE = 0x001100A6u,
    MERGECOPY = 0x00C000CAu,
    MERGEPAINT = 0x00BB0226u,
    PATCOPY = 0x00F00021u,
    PATPAINT = 0x00FB0A09u,
    PATINVERT = 0x005A0049u,
    DSTINVERT = 0x00550009u,
    BLACKNESS = 0x00000042u,
    WHITENESS = 0x00FF0062u,
};

class _cDIBSection;
using DibPtr = zv::com::ComPtr<_cDIBSection>;

class _cDIBSection : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_cDIBSection;

    // As a device-independent bitmap there is no clipboard form: a message, and false.
    virtual bool CopyToClipboard(bool bAsDIB = true) = 0;
    // lhDC is not used on this system; hDib receives the bitmap's handle.
    virtual bool CreateDIB(std::intptr_t lhDC, std::int32_t lWidth, std::int32_t lHeight, std::intptr_t &hDib) = 0;
    // Always empty; a null picture leaves the object empty.
    virtual zv::Variant CreateFromPicture(const QImage &picThis) = 0;
    virtual bool Create(std::int32_t lWidth, std::int32_t lHeight) = 0;
    virtual std::int32_t BytesPerScanLine() const = 0;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // A negative width or height means the bitmap's own.
    virtual void LoadPictureBlt(const QImage &source, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                                std::int32_t lSrcWidth = -1, std::int32_t lSrcHeight = -1,
                                std::uint32_t eRop = SRCCOPY) = 0;
    virtual void PaintPicture(QImage &dest, std::int32_t lDestLeft = 0, std::int32_t lDestTop = 0,
                              std::int32_t lDestWidth = -1, std::int32_t lDestHeight = -1, std::int32_t lSrcLeft = 0,
                              std::int32_t lSrcTop = 0, std::uint32_t eRop = SRCCOPY) = 0;
    // Non-zero while the object holds a bitmap.
    virtual std::intptr_t hdc() const = 0;
    virtual std::intptr_t hDib() const = 0;
    // The first stored row (the picture's bottom row); null when empty.
    virtual std::uint8_t *DIBSectionBitsPtr() const = 0;
    virtual void RandomiseBits(bool bGray = false) = 0;
    virtual void ClearUp() = 0;
    // Height first. Null when the new bitmap cannot be made or this one is empty.
    virtual DibPtr Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) = 0;
    // Writes cDib (not this object) as a JPEG file. Quality above 100 is written as 100. The old file is
    // replaced only by a complete new one, and the new one takes its times and permissions. Raises 26001
    // when the encoder is missing or the write fails, 75 when an existing file is read-only.
    virtual bool SaveJPG(_cDIBSection *cDib, const QString &sFile, std::int32_t lQuality = 300) = 0;

    // The picture, top row first.
    virtual QImage Picture() const = 0;
};

#pragma once
// The windows keep their lengths in twips, as they were drawn: 15 to a pixel at 96 dpi.
#include <QtGlobal>

namespace Twips {

constexpr int PerPixel = 15;

// Whole pixels, the remainder dropped (the windows' own layouts).
constexpr int ToPixels(int twips)
{
    return twips / PerPixel;
}
// The nearest pixel (stored places and sizes).
constexpr int RoundToPixels(double twips)
{
    return qRound(twips / PerPixel);
}
constexpr long FromPixels(int pixels)
{
    return long(pixels) * PerPixel;
}

} // namespace Twips

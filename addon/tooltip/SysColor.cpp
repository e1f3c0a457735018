/*
 * Converts between the library's 32-bit colour values and QColor. Passing a system colour through
 * ResolveColor and then ColorValue gives the plain value it has under the current palette.
 */
#include "tooltip/SysColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace zvaddon {

QColor ResolveColor(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    // Red sits in the lowest byte, the reverse of QRgb, so 255 is pure red.
    if (!(v & 0x80000000u))
        return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                      static_cast<int>((v >> 16) & 0xFF));
    // Read on each call, so a palette change shows the next time a colour is resolved.
    const QPalette pal = QGuiApplication::palette();
    // The index is the low 16 bits: 0x8000000F is 15, button face.
    switch (v & 0xFFFFu) {
    case 1: return QColor(0x3A, 0x6E, 0xA5); // desktop
    case 2:
    case 27: return pal.color(QPalette::Active, QPalette::Highlight); // active caption
    case 3:
    case 28: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4:
    case 15: return pal.color(QPalette::Button); // menu, button face
    case 5: return pal.color(QPalette::Base); // window
    case 6: return pal.color(QPalette::Dark); // window frame
    case 7:
    case 8: return pal.color(QPalette::Text); // menu text, window text
    case 9: return pal.color(QPalette::HighlightedText); // caption text
    case 12: return pal.color(QPalette::Mid); // application workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 16: return pal.color(QPalette::Mid); // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light); // button highlight
    case 21: return pal.color(QPalette::Shadow); // dark shadow
    case 22: return pal.color(QPalette::Midlight); // light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 26: return pal.color(QPalette::Link); // hot light
    // Indices without a case, such as 10 or 25, get the window colour.
    default: return pal.color(QPalette::Window);
    }
}

std::int32_t ColorValue(const QColor &color)
{
    // Alpha is dropped. The largest result is 0xFFFFFF, so it cannot be mistaken for a system
    // colour.
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

} // namespace zvaddon

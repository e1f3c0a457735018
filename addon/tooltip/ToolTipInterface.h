#pragma once
// The tooltip object's interface. A caller sets the look, then ShowToolTip(window, title, text, icon):
// when the mouse rests on that window a balloon (or rectangle) pops up at the cursor, and goes away after
// 4 timer ticks per character of the text, when the mouse leaves the window, or on a click in it.
#include "com/ClassIds.h"
#include "com/Com.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdint>

class QWidget;

enum ttIcon : std::int32_t { TTI_ERROR = 1, TTI_INFO = 2, TTI_WARNING = 3 };
enum ttIconSize : std::int32_t { TTIcon16 = 16, TTIcon24 = 24, TTIcon32 = 32, TTIcon48 = 48, TTIcon72 = 72 };
enum ttStyleEnum : std::int32_t { TTStandard = 0, TTBalloon = 1 };
enum ttFillStyle : std::int32_t { TTNrml = 1, TTGdtH = 2, TTGdtV = 3, TTPict = 4 };

class _clsToolTip : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsToolTip;

    virtual void SetAlive(bool value) = 0;
    virtual bool Alive() const = 0;
    virtual void SetShadow(bool value) = 0;
    virtual bool Shadow() const = 0;
    virtual QFont Font() const = 0;
    virtual void SetFont(const QFont &value) = 0;
    virtual void SetIconSize(ttIconSize value) = 0;
    virtual ttIconSize IconSize() const = 0;
    virtual void SetToolTipStyle(ttStyleEnum value) = 0;
    virtual ttStyleEnum ToolTipStyle() const = 0;
    // Colours: red + 256 * green + 65536 * blue, or 0x80000000 + a system colour index.
    virtual void SetTextColor(std::int32_t value) = 0;
    virtual std::int32_t TextColor() const = 0;
    virtual void SetGradientColorStart(std::int32_t value) = 0;
    virtual std::int32_t GradientColorStart() const = 0;
    virtual void SetGradientColorEnd(std::int32_t value) = 0;
    virtual std::int32_t GradientColorEnd() const = 0;
    virtual void SetBackColor(std::int32_t value) = 0;
    virtual std::int32_t BackColor() const = 0;
    virtual void SetBackStyle(std::int32_t value) = 0;
    virtual std::int32_t BackStyle() const = 0;
    virtual void SetDelayTime(std::int32_t value) = 0;
    virtual std::int32_t DelayTime() const = 0;
    virtual void SetKillTime(std::int32_t value) = 0;
    virtual std::int32_t KillTime() const = 0;
    virtual void SetPicture(const QPixmap &value) = 0;
    virtual QPixmap Picture() const = 0;
    // cIcon: 0 none, or a ttIcon. TransparentAlpha: percent of the tooltip over the screen behind it,
    // 0 to 100 (values outside are taken as the nearest end). While a tooltip is on screen the call only
    // takes it down.
    virtual void ShowToolTip(QWidget *aWnd, const QString &Title, const QString &Text, std::int32_t cIcon,
                             std::int32_t TransparentAlpha = 100) = 0;
    // The same with the caller's own icon.
    virtual void ShowToolTipIcon(QWidget *aWnd, const QString &Title, const QString &Text, const QIcon &icon,
                                 std::int32_t TransparentAlpha = 100) = 0;

    // The tooltip window while one is on screen, else null.
    virtual QWidget *ToolTipWindow() const = 0;
};

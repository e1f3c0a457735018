#pragma once
// The tooltip's rules without a window: the timer-tick state machine, placement, the balloon's outline,
// the picture and the blend with the screen behind it.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace zvaddon::tooltip {

// What a tick, a mouse move or a click asks the window side to do.
struct Actions {
    std::function<void()> startTimer, stopTimer;
    std::function<bool()> create; // shows the tooltip; false when it could not be made
    std::function<void()> destroy; // takes it down (only called while one exists)
    std::function<void()> resetProperties;
};

class Machine {
public:
    explicit Machine(Actions actions) : a_(std::move(actions)) {}

    // ShowToolTip's last step: true when it armed, false when it only took a tooltip down.
    bool Arm();
    void MouseMove(bool ownerUnderCursor);
    void Tick(QPoint cursor, bool ownerUnderCursor);
    void Activate();

    bool alive = false;
    int delayTime = 50;
    int killTime = 500;
    bool tipExists() const { return tip_; }
    bool watching() const { return watching_; }
    int count() const { return count_; }

private:
    void Destroy();

    Actions a_;
    bool watching_ = false;
    bool watchingTip_ = false;
    bool tip_ = false;
    bool inside_ = false;
    bool shown_ = false;
    int count_ = 0;
    QPoint previous_, current_;
};

struct Placement {
    QPoint topLeft;
    QSize size;
    int hOffset = 0; // +17 stem at the left, -17 at the right, 0 plain
    int vOffset = 0; // +17 stem above the body, -17 below, 0 plain
};
Placement Place(QPoint tip, QSize content, QSize screen, bool balloon);

// The balloon's visible area and the outline its frame follows, for content W x H and the offsets.
struct Outline {
    QRegion shape;
    QRegion frame;
};
Outline BalloonOutline(int W, int H, int hOffset, int vOffset);

struct Look {
    bool balloon = true;
    int backStyle = 1;
    QColor back, gradientStart, gradientEnd, text;
    QPixmap picture;
    QFont font;
    int iconSize = 16;
};

struct Content {
    QString title, text;
    QIcon icon; // null: none
    int width = 0, height = 0;
    int titleHeightRegular = 0;
};
// Measures as ShowToolTip does.
Content Measure(const QString &title, const QString &text, const QIcon &icon, const Look &look);

// The picture for a placement (window size), drawn as the tooltip shows it.
QImage Compose(const Content &c, const Look &look, const Placement &p, const Outline &outline);

// result = sum(percent(screen, 100 - opacity), percent(tip, opacity)) per colour byte.
class BlendTables {
public:
    BlendTables();
    std::uint8_t Blend(std::uint8_t screen, std::uint8_t tip, int opacity) const
    {
        return sum_[percent_[screen][100 - opacity]][percent_[tip][opacity]];
    }

private:
    std::array<std::array<std::uint8_t, 256>, 256> sum_;
    std::array<std::array<std::uint8_t, 101>, 256> percent_;
};
QImage BlendWithScreen(const QImage &tip, const QImage &screen, int opacity);

} // namespace zvaddon::tooltip

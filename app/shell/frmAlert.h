#pragma once
// A notification card that rises from the bottom right corner of the screen, shows one alert with two
// links and a close glyph, and slides back down and closes. Each alert is its own window; they stand in
// numbered slots, one above the other, as many as the screen's height holds (six at most), so no two
// lie over each other and none reaches past the screen: when every slot is taken the oldest alert gives
// its slot up to the new one.
#include "common/Twips.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>

class QLabel;

class frmAlert : public QWidget {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = Twips::PerPixel;
    static constexpr int DesignWidth = 4665;
    static constexpr int OpenClientHeight = 2460;
    // An open card (at most 2480 twips high) and a gap.
    static constexpr int SlotSpacing = 2550;
    static constexpr int MaxSlots = 6;

    // The alerts up: 0 while none is.
    static std::int16_t AlertCount;
    // The slots the usable height of the primary screen holds, 1 to MaxSlots.
    static int SlotsOnScreen();

    explicit frmAlert(QWidget *parent = nullptr);
    ~frmAlert() override;

    // Fills the card, takes the next slot and starts the rise. A Duration of 0 never closes by itself.
    Q_INVOKABLE void DisplayAlert(const QString &MessageText, const QString &strTitle, std::int32_t lngTrade_ID,
                                  std::int16_t Duration, std::int32_t imgType);
    // The same with the stop picture for many lots at once: its link opens the trade view's open
    // positions, where the lots the last price update alerted are marked.
    Q_INVOKABLE void DisplayStopList(const QString &MessageText, const QString &strTitle, std::int16_t Duration);

    int Slot() const { return slot_; }
    std::int32_t TradeId() const { return tradeId_; }
    bool AutoClose() const { return autoClose_; }
    // The window's place in twips, as the slide keeps it.
    int LeftTwips() const { return left_; }
    int TopTwips() const { return top_; }
    int WidthTwips() const { return width_; }
    int HeightTwips() const { return height_; }
    int BorderHeight() const { return borderHeight_; }

    QTimer tmrOpen;
    QTimer tmrAlert;
    QTimer tmrClose;

    void tmrOpen_Timer();
    void tmrAlert_Timer();
    void tmrClose_Timer();
    void lblViewTrade_Click();
    void lblContinue_Click();
    void imgClose_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    // Takes the lowest free slot, or the oldest alert's, which leaves at once.
    int takeSlot();
    QLabel *label(const QString &name, const QString &text, int left, int top, int width, int height);

    QLabel *imgStop, *imgProfit, *lblTitle, *lblAlert, *lblViewTrade, *lblContinue, *imgClose;
    int slot_ = 0;
    std::int32_t tradeId_ = 0;
    bool autoClose_ = false;
    bool unloading_ = false;
    bool list_ = false; // the link opens the marked lots, not one trade's close
    int borderWidth_ = 0, borderHeight_ = 0;
    int left_ = 0, top_ = 0, width_ = DesignWidth, height_ = 2490;
};

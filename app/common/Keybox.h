#pragma once
// The masked number and text box of the trade windows. Its value is its text, read and written
// whole; numeric boxes accept only what a number or an amount can contain from the keyboard, while
// the program may write any text. DataChanged is a mark the program sets and reads.
#include <QLineEdit>

class QToolButton;

class Keybox : public QLineEdit {
    Q_OBJECT
public:
    explicit Keybox(QWidget *parent = nullptr);

    // Design settings.
    void SetDecimals(int places); // -1: a text box (no number mask)
    int Decimals() const { return decimals_; }
    void SetCurrencyLook(bool on) { currency_ = on; }
    bool CurrencyLook() const { return currency_; }
    void SetUpperCase(bool on) { upper_ = on; }
    void SetShowButton(bool on);
    QToolButton *Button() const { return button_; }

    // A number box has room for a six-figure amount with cents, beside its button.
    QSize minimumSizeHint() const override;

    bool DataChanged() const { return dataChanged_; }
    void SetDataChanged(bool on) { dataChanged_ = on; }

signals:
    void Change(); // every change of the text, the program's writes included
    void KeyUp(int key);
    void LostFocus();
    void ButtonClick();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int decimals_ = -1;
    bool currency_ = false;
    bool upper_ = false;
    bool dataChanged_ = false;
    QToolButton *button_ = nullptr;
};

#pragma once
// The masked number and text box of the trade windows. Its value is its text, read and written
// whole; numeric boxes accept only what a number or an amount can contain from the keyboard, while
// the program may write any text. DataChanged is a mark the program sets and reads.
#include "common/NumberRange.h"

#include "runtime/Value.h"

#include <QLineEdit>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QToolButton;

class Keybox : public QLineEdit {
    Q_OBJECT
public:
    explicit Keybox(QWidget *parent = nullptr);

    // Design settings.
    void SetDecimals(int places); // -1: a text box (no number mask)
    int Decimals() const { return decimals_; }
    void SetCurrencyLook(bool on)
    {
        currency_ = on;
        updateGeometry();
    }
    bool CurrencyLook() const { return currency_; }
    void SetUpperCase(bool on) { upper_ = on; }
    void SetShowButton(bool on);
    // At most `length` characters: text beyond them, typed, pasted or written, is cut and the box says
    // so beside itself, as a plain length limit would cut a paste without a word.
    void SetLimit(int length);
    int Limit() const { return limit_; }
    // What the box said when it last cut a text; empty when it has cut nothing.
    const QString &CutNote() const { return cutNote_; }
    QToolButton *Button() const { return button_; }

    // The column the box's number is stored in, the caption that names the box in a message, and whether
    // the box takes negative figures (the range it tells).
    void SetStoredAs(zv::VarType column, const QString &caption, common::Sign sign = common::Sign::Any)
    {
        column_ = column;
        caption_ = caption;
        sign_ = sign;
    }
    // The numbers the box takes besides its column's limits, told by the same caption.
    void SetBounds(const common::Bounds &bounds) { bounds_ = bounds; }
    // The message when the box's number does not fit its column or its bounds; empty when it fits or no
    // column is set.
    QString OutOfRange() const;
    // A number box has room for a negative six-figure amount with cents (or the more places it keeps),
    // as the regional settings write it, beside its button.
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
    int limit_ = 0;
    QString cutNote_;
    zv::VarType column_ = zv::VarType::Empty;
    QString caption_;
    common::Sign sign_ = common::Sign::Any;
    std::optional<common::Bounds> bounds_;
    QToolButton *button_ = nullptr;
};

// True when every box's text reads as a number an amount can hold, or is empty: figures worked out from
// them cannot overflow. A window works nothing out from boxes that fail it, and names them on Save.
bool HoldAmounts(std::initializer_list<const Keybox *> boxes);

// Before a save: the first of the boxes whose number its column cannot hold is named in a message and
// gets the focus. True when one was refused.
bool RefuseOutOfRange(std::initializer_list<Keybox *> boxes);

// Before a calculation: the first enabled box whose text holds no number is named by its caption in a
// message and gets the focus, as a save names it; a figure nothing is worked out from, a number however
// large is left to the sums. True when one was refused.
bool RefuseNonNumbers(std::initializer_list<std::pair<QString, Keybox *>> boxes);

// A check of a whole figure (the quantity closed against the quantity held) waits until the figure is
// whole: it runs when the box is left for another control of `form`, never at a key, so no key of
// "1,000,000.00" is lost on its way. `check` gives the message, empty when the figure may stand. The box
// keeps its text and gets the focus back. Leaving for `cancel` or another window tells nothing.
void CheckWhenLeft(Keybox *box, QWidget *form, std::function<QString()> check, const QWidget *cancel = nullptr);

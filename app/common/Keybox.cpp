#include "common/Keybox.h"

#include "common/NumberRange.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

Keybox::Keybox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (limit_ > 0 && text.size() > limit_) {
            const int pos = std::min(cursorPosition(), limit_);
            setText(text.left(limit_)); // raises the change once more, with the kept text
            setCursorPosition(pos);
            cutNote_ = QStringLiteral("This box holds at most %1 characters: the rest was left out.").arg(limit_);
            QToolTip::showText(mapToGlobal(QPoint(0, height())), cutNote_, this);
            return;
        }
        if (upper_ && text != text.toUpper()) {
            const int pos = cursorPosition();
            setText(text.toUpper()); // raises the change once more, with the upper-cased text
            setCursorPosition(pos);
            return;
        }
        emit Change();
    });
}

void Keybox::SetDecimals(int places)
{
    decimals_ = places;
    updateGeometry();
    if (places < 0) {
        setValidator(nullptr);
        return;
    }
    const auto &rs = zv::RegionalSettings::Current();
    // Either decimal symbol and the keyboard's stand-ins for a grouping one reach the box, so a figure
    // typed in another locale's form is refused by name rather than kept without its symbol ("1234,56"
    // under a decimal point is no 123456).
    const QString allowed = QRegularExpression::escape(rs.currencySymbol + rs.grouping + rs.decimal +
                                                       QStringLiteral(".,'") + QChar(0x00A0) + QChar(0x202F));
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+0-9%() eE") + allowed + QStringLiteral("]*")), this));
}

void Keybox::SetLimit(int length)
{
    // One more than the limit lets an over-long text through to be cut, and told, above; the widget's
    // own ceiling needs no telling.
    limit_ = length < 32767 ? length : 0;
    setMaxLength(limit_ > 0 ? length + 1 : length);
}

void Keybox::SetShowButton(bool on)
{
    if (on && !button_) {
        button_ = new QToolButton(this);
        button_->setObjectName(objectName() + QStringLiteral("_button"));
        button_->setText(QStringLiteral("..."));
        button_->setCursor(Qt::ArrowCursor);
        button_->setFocusPolicy(Qt::NoFocus);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 1, 0);
        layout->addStretch();
        layout->addWidget(button_);
        // The text stays clear of the button, however wide the style draws it.
        setTextMargins(0, 0, std::max(24, button_->sizeHint().width() + 1), 0);
        connect(button_, &QToolButton::clicked, this, &Keybox::ButtonClick);
    }
    if (button_)
        button_->setVisible(on);
}

QSize Keybox::minimumSizeHint() const
{
    QSize hint = QLineEdit::minimumSizeHint();
    if (decimals_ < 0)
        return hint;
    const QMargins margins = textMargins();
    const int frame = hasFrame() ? 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // The amount as the box shows it in the regional form: its sign, grouping, the places it keeps
    // (cents at least) and, with the currency look, the symbol ("-999.999,9900 €" is far wider than
    // "999,999.99").
    const zv::Variant amount(-999999.99);
    const int places = std::max(decimals_, 2);
    const QString widest = currency_ ? zv::FormatCurrency(amount, places) : zv::FormatNumber(amount, places);
    const int text = fontMetrics().horizontalAdvance(widest);
    hint.setWidth(std::max(hint.width(), text + margins.left() + margins.right() + frame + 5));
    return hint;
}

void Keybox::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    emit KeyUp(event->key());
}

void Keybox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}

QString Keybox::OutOfRange() const
{
    if (column_ == zv::VarType::Empty)
        return QString();
    // The box's own bounds tell a number more closely than its column's range, unless it is beyond a Double.
    const std::optional<double> value = common::BoxNumber(text());
    if (bounds_ && !(value && std::isinf(*value)))
        if (QString message = common::OutsideBounds(caption_, text(), *bounds_); !message.isEmpty())
            return message;
    return common::OutOfRange(caption_, text(), column_, sign_);
}

bool HoldAmounts(std::initializer_list<const Keybox *> boxes)
{
    return std::all_of(boxes.begin(), boxes.end(), [](const Keybox *box) {
        return common::OutOfRange(QString(), box->text(), zv::VarType::Double).isEmpty();
    });
}

bool RefuseOutOfRange(std::initializer_list<Keybox *> boxes)
{
    for (Keybox *box : boxes) {
        const QString message = box ? box->OutOfRange() : QString();
        if (message.isEmpty())
            continue;
        ShowMessage(message, zv::ui::buttons::OK, zv::ui::icon::Information);
        box->setFocus();
        return true;
    }
    return false;
}

bool RefuseNonNumbers(std::initializer_list<std::pair<QString, Keybox *>> boxes)
{
    for (const auto &[caption, box] : boxes) {
        const std::optional<double> value = common::BoxNumber(box->text());
        if (!box->isEnabled() || !value || !std::isnan(*value))
            continue;
        ShowMessage(common::OutOfRange(caption, box->text(), zv::VarType::Double), zv::ui::buttons::OK,
                    zv::ui::icon::Information);
        box->setFocus();
        return true;
    }
    return false;
}

void CheckWhenLeft(Keybox *box, QWidget *form, std::function<QString()> check, const QWidget *cancel)
{
    QObject::connect(box, &Keybox::LostFocus, box, [box, form, check = std::move(check), cancel] {
        // The control the focus went to has it already.
        const QWidget *to = QApplication::focusWidget();
        if (!to || to == cancel || !form->isAncestorOf(to))
            return;
        const QString message = check();
        if (message.isEmpty())
            return;
        ShowMessage(message, zv::ui::buttons::OK, zv::ui::icon::Information);
        box->setFocus();
        modWindows::LetGoOfPressedButtons(form);
    });
}

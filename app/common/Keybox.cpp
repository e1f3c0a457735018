#include "common/Keybox.h"

#include "runtime/Regional.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

Keybox::Keybox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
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
    if (places < 0) {
        setValidator(nullptr);
        return;
    }
    const auto &rs = zv::RegionalSettings::Current();
    const QString allowed = QRegularExpression::escape(rs.currencySymbol + rs.grouping + rs.decimal);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+0-9%() eE.") + allowed + QStringLiteral("]*")), this));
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
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("999,999.99"));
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

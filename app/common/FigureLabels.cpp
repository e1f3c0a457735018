#include "common/FigureLabels.h"

#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <algorithm>
#include <climits>

namespace {

// Room for a six-figure amount with cents and its sign, as a number box has.
int FigureWidth(const QLabel &label)
{
    const QMargins m = label.contentsMargins();
    return label.fontMetrics().horizontalAdvance(zv::FormatCurrency(zv::Variant(-999999.99))) + m.left() + m.right() +
           2 * label.margin() + 4;
}

constexpr QChar kWordJoiner(0x2060);

} // namespace

QSize FigureLabel::sizeHint() const
{
    return QSize(FigureWidth(*this), QLabel::sizeHint().height());
}

QSize FigureLabel::minimumSizeHint() const
{
    return QSize(FigureWidth(*this), QLabel::minimumSizeHint().height());
}

QString FigureLabel::TipText() const
{
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().horizontalAdvance(text()) > room ? text() : toolTip();
}

bool FigureLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = TipText();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(event);
}

SentenceLabel::SentenceLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
}

QString SentenceLabel::KeptTogether(const QString &text)
{
    // A line may break after a hyphen-minus; before a currency sign, a digit or a bracket it is the
    // amount's sign and is joined to it.
    static const QRegularExpression sign(QStringLiteral("-(?=[\\p{Sc}\\d(.])"));
    QString kept = text;
    kept.replace(sign, QStringLiteral("-") + kWordJoiner);
    // Nor between an amount and a currency symbol written apart from it ("1.234,56 €", "R$ 1.234,56").
    const QString symbol = QRegularExpression::escape(zv::RegionalSettings::Current().currencySymbol);
    if (!symbol.isEmpty()) {
        const QRegularExpression apart(QStringLiteral("(?<=\\d) (?=%1)|(?<=%1) (?=[\\d-])").arg(symbol));
        kept.replace(apart, QString(QChar(0x00A0)));
    }
    return kept;
}

int SentenceLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = std::max(1, width - m.left() - m.right() - 2 * margin());
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, inner, INT_MAX), Qt::TextWordWrap | int(alignment()),
                                               KeptTogether(text()));
    return r.height() + m.top() + m.bottom() + 2 * margin();
}

QSize SentenceLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return QSize(hint.width(), std::max(minimumHeight(), heightForWidth(hint.width())));
}

QSize SentenceLabel::minimumSizeHint() const
{
    // The longest amount or word is the narrowest the sentence can be.
    int widest = 0;
    for (const QString &word : KeptTogether(text()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    const QMargins m = contentsMargins();
    return QSize(widest + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height());
}

void SentenceLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(r, Qt::TextWordWrap | int(alignment()), KeptTogether(text()));
}

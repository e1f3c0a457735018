/*
 * One shared event filter gives each attached window its list setup on first showing and its
 * Escape and Enter keys. A key press goes to the window's own handler first; only when that leaves
 * the event unaccepted does the filter look for a button and click it. Buttons count only if they
 * are visible, enabled and owned by that same window, so a window nested in another keeps its
 * buttons to itself.
 */
#include "common/WindowKeys.h"

#include "common/modForms.h"
#include "common/modLists.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace WindowKeys {

namespace {

constexpr const char *kListsWatched = "zvListsWatched";

QString captionOf(const QAbstractButton *button)
{
    QString text = button->text();
    // A doubled ampersand is parked as \x01 while the mnemonic marks are removed: "Save && &Close"
    // becomes "Save & Close".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// The registered window a control belongs to: the nearest one around it.
QWidget *ownerOf(QWidget *control)
{
    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (!Forms::DesignName(w).isEmpty())
            return w;
    return nullptr;
}

bool usable(QAbstractButton *button, QWidget *window)
{
    return button && button->isVisible() && button->isEnabled() && ownerOf(button) == window;
}

// A check box or option button is not pressed by Enter: Space ticks it.
QAbstractButton *focusedButton(QWidget *window)
{
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return nullptr;
    return usable(button, window) ? button : nullptr;
}

class Keys : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        // The property lives on the window, so the shared filter needs no list of windows and
        // later showings skip the setup.
        if (event->type() == QEvent::Show && !window->property(kListsWatched).toBool()) {
            window->setProperty(kListsWatched, true);
            for (QComboBox *list : window->findChildren<QComboBox *>())
                OpenWithNothingHighlighted(list);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier; without masking it the test for no
        // modifiers would refuse that key.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
        if ((!escape && !enter) || key->isAutoRepeat())
            return false;
        // The window's own handling first: what it takes for itself stays its own.
        QPointer<QWidget> guard(window);
        // Called directly, not sent, so the filter does not meet the same event again. The handler
        // may delete the window, which the guard then shows.
        static_cast<QObject *>(window)->event(event);
        if (!guard || event->isAccepted())
            return true;
        if (QAbstractButton *button = escape ? CloseButton(window) : focusedButton(window)) {
            event->accept();
            button->click();
        }
        // True even when no button was found: the window has already had this event, and false
        // would deliver it a second time.
        return true;
    }
};

} // namespace

void Attach(QWidget *window)
{
    static auto *const keys = new Keys;
    if (window)
        window->installEventFilter(keys);
}

QAbstractButton *CloseButton(QWidget *window)
{
    if (!window)
        return nullptr;
    QAbstractButton *byName = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!usable(button, window))
            continue;
        const QString caption = captionOf(button);
        if (caption == QLatin1String("Close") || caption == QLatin1String("Cancel"))
            return button;
        const QString name = button->objectName();
        // Only the first name match is kept, and the loop goes on because a later button with a
        // matching caption still wins.
        if (!byName && (name == QLatin1String("btnCancel") || name == QLatin1String("cmdCancel")))
            byName = button;
    }
    return byName;
}

} // namespace WindowKeys

/*
 * Fills drop-down lists from queries, makes choices in them for the program, and refills them when
 * a table they read has changed. FillList and FillFilterList hand the rows to AddRSToCombo, then
 * note the query and columns in a property on the list itself. ReferenceSaved finds the affected
 * lists through that property and repeats the same fill. The Select routines and Findlistindex end
 * in SetComboIndex, so that handlers run as for a user's choice.
 */
#include "common/modLists.h"

#include "common/LoggerAndMessages.h"
#include "common/modFunctions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QWidget>

namespace {
// Errors are reported under the modules these routines have always been logged from.
const QString kModule = QStringLiteral("modFunctions");
const QString kFileModule = QStringLiteral("modFile");

// What a filled list was filled from, kept on the list: filter flag, query, id, text, first entry, second
// column.
constexpr const char *kSource = "zvListSource";

// The list always has six entries in this order: ReferenceSaved checks the count and reads them by
// position, so both must change together.
void remember(QComboBox *list, bool filter, const QString &sql, const QString &idColumn, const QString &textColumn,
              const QString &first = QString(), const QString &secondColumn = QString())
{
    list->setProperty(kSource, QStringList{filter ? QStringLiteral("1") : QStringLiteral("0"), sql, idColumn,
                                           textColumn, first, secondColumn});
}

// On the list itself: its view is watched once the list is first opened, by a key or a press.
constexpr const char *kViewWatched = "zvNothingHighlighted";

// One object serves as filter for the lists and for their views. The first key or press on a
// non-editable list puts it on that list's view; from then on it acts each time the view gets the
// focus.
class NothingHighlighted : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *list = qobject_cast<QComboBox *>(watched)) {
            const QEvent::Type type = event->type();
            if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && !list->isEditable() &&
                !list->property(kViewWatched).toBool()) {
                list->setProperty(kViewWatched, true);
                list->view()->installEventFilter(this);
            }
            // The list still gets the key or press itself; only the view's focus event is taken
            // over below.
            return false;
        }
        if (event->type() != QEvent::FocusIn)
            return false;
        // event() is protected in the view's class but public in QObject, hence the cast in the
        // call below.
        auto *view = qobject_cast<QAbstractItemView *>(watched);
        // The view's own focus handling first: that is what makes the first entry current.
        static_cast<QObject *>(watched)->event(event);
        // The view sits in the popup's own container, so the parents are climbed until the combo
        // box is reached.
        for (QObject *up = view ? view->parent() : nullptr; up; up = up->parent()) {
            auto *list = qobject_cast<QComboBox *>(up);
            if (!list)
                continue;
            // With an item chosen, the highlight stays on it. Otherwise both the selection and the
            // current index must go: the first is what shows, the second is where Down starts
            // from.
            if (list->currentIndex() < 0 && view->selectionModel()) {
                view->selectionModel()->clearSelection();
                view->selectionModel()->clearCurrentIndex();
            }
            break;
        }
        // The view has already handled this event above; passing it on would handle it twice and
        // make the first entry current again.
        return true;
    }
};

// Matches whole words without regard to case: "tblBroker" is found in "FROM tblbroker" but not in
// "FROM tblBrokerage". The name is escaped, so its characters are taken literally.
bool readsTable(const QString &sql, const QString &table)
{
    return sql.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(table)),
                                           QRegularExpression::CaseInsensitiveOption));
}
} // namespace

zv::Variant NullIt(const QWidget *control, bool numeric)
{
    if (!control) {
        common::ReportOrRaise(kModule, QStringLiteral("NullIt"), zv::Error(zv::err::ObjectNotSet));
        return zv::Variant();
    }
    // Reading the property by name serves any widget class that has one; an invalid result means
    // the class has none.
    const QVariant text = control->property("text");
    if (!text.isValid()) {
        common::ReportOrRaise(kModule, QStringLiteral("NullIt"),
                              zv::Error(438, QStringLiteral("Object doesn't support this property or method")));
        return zv::Variant();
    }
    return NullIt(text.toString(), numeric);
}

void AddRSToCombo(QComboBox *list, const QString &idColumn, const QString &textColumn, zv::db::Recordset &rs,
                  const QString &secondColumn)
{
    try {
        if (!list)
            zv::Raise(zv::err::ObjectNotSet);
        if (rs.Eof())
            return;
        // Starts from the first row even when the caller has already read some.
        rs.MoveFirst();
        list->setEnabled(false);
        while (!rs.Eof()) {
            // A Null text stands for "" in both forms.
            QString text = NullfieldText(rs.Fields(textColumn).Value());
            if (!secondColumn.isEmpty())
                text += QStringLiteral("   ") + NullfieldText(rs.Fields(secondColumn).Value());
            // The id is converted before the item is added, so a row whose id cannot be converted
            // adds no item.
            const std::int32_t id = zv::CLng(rs.Fields(idColumn).Value());
            list->addItem(text, QVariant(id));
            rs.MoveNext();
        }
        list->setEnabled(true);
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("AddRSToCombo"), e);
    }
}

// Qt raises `activated` and `textActivated` only for a user's action, so setCurrentIndex alone
// would not reach the click handlers. They are raised here even when `index` was already current.
void SetComboIndex(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
    Q_EMIT list->textActivated(list->itemText(index));
}

// Takes the first item with this id; without a match the choice stays as it was and no signal is
// raised.
void SelectComboByData(std::int32_t id, QComboBox *list)
{
    if (!list)
        zv::Raise(zv::err::ObjectNotSet);
    for (int i = 0; i < list->count(); ++i) {
        const QVariant data = list->itemData(i);
        // An item without data would read as 0, so the validity test keeps an id of 0 from
        // choosing a filter list's first entry.
        if (data.isValid() && data.toLongLong() == id) {
            SetComboIndex(list, i);
            return;
        }
    }
}

void SelectComboByText(const QString &text, QComboBox *list)
{
    if (!list)
        zv::Raise(zv::err::ObjectNotSet);
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == text) {
            SetComboIndex(list, i);
            return;
        }
    }
}

// `text` is changed for the caller only when it came in empty. Without a match the list keeps its
// choice.
void Findlistindex(QComboBox *list, QString &text)
{
    try {
        if (!list)
            zv::Raise(zv::err::ObjectNotSet);
        if (text.isEmpty())
            text = list->currentText();
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                SetComboIndex(list, i);
                return;
            }
        }
    } catch (const zv::Error &e) {
        // An overflow is dropped without a report.
        if (e.Number() != zv::err::Overflow)
            common::Report(kFileModule, QStringLiteral("Findlistindex"), e);
    }
}

void FillList(QComboBox *list, const QString &sql, const QString &idColumn, const QString &textColumn)
{
    list->clear();
    auto rs = OpenRS(sql);
    if (rs && rs->IsOpen())
        AddRSToCombo(list, idColumn, textColumn, *rs);
    CloseRS(rs);
    list->setCurrentIndex(-1);
    // Noted even when the query could not be opened and the list is empty, so a later
    // ReferenceSaved can still fill it.
    remember(list, false, sql, idColumn, textColumn);
}

void FillFilterList(QComboBox *list, const QString &first, const QString &sql, const QString &idColumn,
                    const QString &textColumn, const QString &secondColumn)
{
    list->clear();
    list->addItem(first);
    auto rs = OpenRS(sql);
    // Unlike FillList, which leaves an empty list, this raises. The list then holds just `first`,
    // and the source noted by an earlier fill stays in place.
    if (!rs || !rs->IsOpen())
        zv::Raise(3704, QStringLiteral("The list of %1 could not be read.").arg(textColumn));
    AddRSToCombo(list, idColumn, textColumn, *rs, secondColumn);
    CloseRS(rs);
    remember(list, true, sql, idColumn, textColumn, first, secondColumn);
}

void ReferenceSaved(const QString &table)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *list = qobject_cast<QComboBox *>(widget);
        if (!list)
            continue;
        // A list that was never filled here has no such property; it reads as an empty list and
        // fails the size test.
        const QStringList source = list->property(kSource).toStringList();
        if (source.size() != 6 || !readsTable(source[1], table))
            continue;
        // The choice and the typed text are read before the refill, because clearing the list
        // loses both.
        const int was = list->currentIndex();
        const QVariant chosen = was >= 0 ? list->itemData(was) : QVariant();
        const QString typed = list->currentText();
        // The choice stays what it was, so the window hears nothing of the refill.
        const QSignalBlocker quiet(list);
        try {
            if (source[0] == QLatin1String("1"))
                FillFilterList(list, source[4], source[1], source[2], source[3], source[5]);
            else
                FillList(list, source[1], source[2], source[3]);
        } catch (const zv::Error &e) {
            common::ReportOrRaise(kModule, QStringLiteral("ReferenceSaved"), e);
            continue;
        }
        // The item is found again by its id, since its row may have moved: id 7 at row 2 is found
        // at row 3 when a new row sorts before it. A filter list's first entry has no data, so it
        // is recognised by its position 0 instead.
        int index = chosen.isValid() ? list->findData(chosen) : (was == 0 && source[0] == QLatin1String("1") ? 0 : -1);
        list->setCurrentIndex(index);
        // Setting the index to -1 empties the edit field, so what stood there is put back.
        if (index < 0 && list->isEditable())
            list->setEditText(typed);
    }
}

void OpenWithNothingHighlighted(QComboBox *list)
{
    // Made on the first call and shared by every list for the life of the program. Qt keeps a
    // filter installed twice on one object only once, so repeated calls do no harm.
    static auto *const filter = new NothingHighlighted;
    if (list)
        list->installEventFilter(filter);
}

// An item without data, such as a filter list's first entry, gives 0 as well.
std::int32_t ChosenId(const QComboBox *list)
{
    const int i = list->currentIndex();
    return i < 0 ? 0 : static_cast<std::int32_t>(list->itemData(i).toLongLong());
}

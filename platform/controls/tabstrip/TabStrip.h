#pragma once
// The tab strip: tabs with a key and a caption, the selected tab drawn bold when asked, a panel per
// tab that fills the strip below the tabs while its tab is selected, and TabClick when the user clicks a tab.
// A tab chosen by key raises TabClick as a click on it does: Left and Right on the tabs, Space or Enter on
// the selected one, and Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp from anywhere in its window.
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

class QShortcut;
class QTabBar;

namespace zv::controls {

class TabStrip : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        int index = -1; // -1: no tab
        QString key;
        QString caption;
        QVariant tag;
    };

    explicit TabStrip(QWidget *parent = nullptr);
    ~TabStrip() override;

    // Adds a tab and returns its index; a key already used is error 457. `panel` (may be shared by
    // several tabs) is shown while the tab is selected and hidden otherwise.
    int Add(const QString &key, const QString &caption, QWidget *panel = nullptr);
    void Remove(const QString &key);
    void Clear();
    int Count() const { return int(tabs_.size()); }
    int IndexOf(const QString &key) const; // -1 when none
    Tab TabAt(int index) const; // 9 when out of range
    Tab TabByKey(const QString &key) const; // 5 when no tab has the key
    void SetCaption(const QString &key, const QString &caption);
    void SetTag(const QString &key, const QVariant &tag);

    Tab SelectedTab() const;
    // Selecting by program shows the tab's panel but raises no TabClick.
    void SetSelected(const QString &key);
    void SetSelectedIndex(int index);

    // Selects the next (1) or previous (-1) tab that can be chosen, round from the last to the first, and
    // raises TabClick for it as a click does.
    void StepTab(int step);

    bool BoldSelected() const { return boldSelected_; }
    void SetBoldSelected(bool bold);
    QTabBar *Bar() const { return bar_; }

signals:
    // The user clicked a tab: the clicked tab, the button (1 left, 2 right), shift state, position in twips.
    void TabClick(const zv::controls::TabStrip::Tab &tab, int button, int shift, double x, double y);
    void TabSelected(const zv::controls::TabStrip::Tab &tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Entry {
        QString key;
        QVariant tag;
        QWidget *panel = nullptr;
    };
    void ShowPanels();
    bool Choosable(int index) const;
    void ChooseByKey(int index);
    void BindWindowKeys();

    QTabBar *bar_;
    QPointer<QWidget> keysHost_; // the window the tab keys work in
    std::vector<QPointer<QShortcut>> windowKeys_;
    std::vector<Entry> tabs_;
    bool boldSelected_ = false;
};

} // namespace zv::controls

#pragma once
// The tab strip: tabs with a key and a caption, the selected tab drawn bold when asked, a panel per
// tab that fills the strip below the tabs while its tab is selected, and TabClick when the user clicks a tab.
#include <QVariant>
#include <QWidget>
#include <vector>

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

private:
    struct Entry {
        QString key;
        QVariant tag;
        QWidget *panel = nullptr;
    };
    void ShowPanels();

    QTabBar *bar_;
    std::vector<Entry> tabs_;
    bool boldSelected_ = false;
};

} // namespace zv::controls

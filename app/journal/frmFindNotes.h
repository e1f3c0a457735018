#pragma once
// The notes search tree: one month of the journal by exchange and code, opening an entry or a new one
// in the trade notes window, with a popup to add, edit or delete.
#include <QString>
#include <QWidget>

class ctlTopBar;
class QComboBox;
class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv::controls {
class ImageList;
}

class frmFindNotes : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool blnNoClick MEMBER blnNoClick)
    Q_PROPERTY(bool blnDelete MEMBER blnDelete)
public:
    explicit frmFindNotes(QWidget *parent = nullptr);
    ~frmFindNotes() override;

    // Rebuilds the tree for the month chosen in cmbMonth.
    Q_INVOKABLE void LoadTreeView();
    // The click rule on the tree's selected node; nothing without one.
    Q_INVOKABLE void tvNotes_NodeClick();
    void NodeClick(QTreeWidgetItem *node);
    // The popup for the node last clicked, its top left corner at the screen point `at`.
    void ShowPopup(const QPoint &at);

    // Item data of a node: its key, the code as stored and the code node's text.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int CodeRole = Qt::UserRole + 1;
    static constexpr int CodeTextRole = Qt::UserRole + 2;
    QTreeWidgetItem *Node(const QString &key) const;

    bool blnNoClick = false;
    bool blnDelete = false;

    ctlTopBar *TopBar = nullptr;
    QTreeWidget *tvNotes = nullptr;
    QFrame *fraMonth = nullptr;
    QComboBox *cmbMonth = nullptr;
    QPushButton *btnCCancel = nullptr;
    zv::controls::ImageList *imList = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Unload();
    void ctlTopBar_HelpClick();

    QString strNodeKey;
    bool placed_ = false;
    bool unloaded_ = false;
};

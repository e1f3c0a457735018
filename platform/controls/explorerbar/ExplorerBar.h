#pragma once
// The explorer bar: a column of collapsible groups, any number open at once. Each group has a key, a
// caption, two title colours (a gradient from the first to the second), a title icon, a picture and a
// state number; each item a key, a caption, an icon and a description. Clicking an item raises ItemClick.
// State 0 folds a group; any other number leaves it open (1 is the state a new group starts in); the
// number reads back as it was set.
// By key: a group's title and then its items stand in the Tab order; Space or Enter on a title folds
// or opens the group (Left folds it, Right opens it), on an item clicks it; Up and Down go from title
// to item to title in the order shown; a bar set to choose by arrows clicks the item reached so, as a
// list chooses its row (a bar of links that open windows leaves that off).
#include "controls/grid/GridTypes.h"

#include <QFrame>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zv::controls {

class ImageList;
class ExplorerBar;
class ExplorerGroup;

// The text a caption shows: a single "&" marks the access key and is not shown, "&&" shows one "&".
QString CaptionText(const QString &caption);

class ExplorerItem : public QToolButton {
    Q_OBJECT
public:
    ExplorerItem(ExplorerGroup *group, const QString &key, const QString &caption, int iconIndex);
    const QString &Key() const { return key_; }
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);
    const QString &Description() const { return description_; }
    void SetDescription(const QString &description);
    ExplorerGroup *Group() const { return group_; }
    QVariant Tag() const { return tag_; }
    void SetTag(const QVariant &tag) { tag_ = tag; }

    // An item narrower than its caption shows the caption cut short: the bar's lines never run wider
    // than the bar, so the group titles and their arrows show whole.
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ExplorerGroup *group_;
    QString key_;
    int iconIndex_;
    QString description_;
    QVariant tag_;
};

class ExplorerGroup : public QFrame {
    Q_OBJECT
public:
    ExplorerGroup(ExplorerBar *bar, const QString &key, const QString &caption);
    const QString &Key() const { return key_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    // Title colours as colour numbers (red in the lowest byte); kNoColor: the palette's.
    long TitleBackColorLight() const { return light_; }
    long TitleBackColorDark() const { return dark_; }
    void SetTitleColors(long light, long dark);
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture);
    const QString &Description() const { return description_; }
    void SetDescription(const QString &description);
    int State() const { return state_; }
    void SetState(int state);
    bool IsExpanded() const { return state_ != 0; }

    // An item key already in the group is error 457.
    ExplorerItem *AddItem(const QString &key, const QString &caption, int iconIndex = -1);
    int ItemCount() const { return int(items_.size()); }
    ExplorerItem *Item(int index) const; // 9 when out of range
    ExplorerItem *Item(const QString &key) const; // null when none
    ExplorerBar *Bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class ExplorerBar;
    void Refresh();
    void Toggle(bool open);
    int TitleHeight() const;

    ExplorerBar *bar_;
    QString key_, caption_, description_;
    long light_ = kNoColor, dark_ = kNoColor;
    int iconIndex_ = -1;
    QPixmap picture_;
    int state_ = 1;
    QWidget *body_;
    QVBoxLayout *bodyLayout_;
    QLabel *pictureLabel_;
    QLabel *descriptionLabel_;
    std::vector<ExplorerItem *> items_;
};

class ExplorerBar : public QScrollArea {
    Q_OBJECT
public:
    explicit ExplorerBar(QWidget *parent = nullptr);

    void SetRedraw(bool redraw);
    void SetItemImageList(ImageList *list);
    void SetTitleImageList(ImageList *list);
    ImageList *ItemImageList() const { return itemImages_; }
    ImageList *TitleImageList() const { return titleImages_; }

    // A group key already in the bar is error 457.
    ExplorerGroup *AddGroup(const QString &key, const QString &caption);
    int GroupCount() const { return int(groups_.size()); }
    ExplorerGroup *Group(int index) const; // 9 when out of range
    ExplorerGroup *Group(const QString &key) const; // null when none
    void Clear();

    // The width at which every item shows its caption whole, in folded groups too, with room for the
    // scroll bar that open groups taller than the bar bring.
    int WholeWidth() const;

    // Off at first: Up and Down only move the focus.
    void SetChooseByArrows(bool choose) { chooseByArrows_ = choose; }

signals:
    void ItemClick(zv::controls::ExplorerItem *item);
    void GroupStateChanged(zv::controls::ExplorerGroup *group);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    friend class ExplorerGroup;
    friend class ExplorerItem;
    // The titles and the items of open groups, top to bottom.
    std::vector<QWidget *> Stops() const;
    // Scrolls the bar up or down until the first `height` pixels of `stop` show.
    void ScrollTo(QWidget *stop, int height);
    // Moves the focus from `from` to the stop `step` places on; an item reached is clicked when the bar
    // chooses by arrows.
    void Step(QWidget *from, int step);
    QWidget *content_;
    QVBoxLayout *layout_;
    std::vector<ExplorerGroup *> groups_;
    ImageList *itemImages_ = nullptr;
    ImageList *titleImages_ = nullptr;
    bool chooseByArrows_ = false;
};

} // namespace zv::controls

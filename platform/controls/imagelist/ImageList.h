#pragma once
// A list of pictures reached by index (from 0) or by key, handed to the controls that draw icons.
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <vector>

namespace zv::controls {

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject *parent = nullptr) : QObject(parent) {}

    // Adds a picture and returns its index; a key already in the list is error 457.
    int Add(const QPixmap &picture, const QString &key = QString());
    int Count() const { return int(pictures_.size()); }
    // -1 when no picture has the key.
    int IndexOf(const QString &key) const;
    QString Key(int index) const;
    // The picture at `index` (9 when out of range) or with `key` (a null picture when none has it).
    QPixmap Picture(int index) const;
    QPixmap Picture(const QString &key) const;
    void Remove(int index);
    void Clear();
    QSize ImageSize() const { return size_; }
    void SetImageSize(const QSize &size) { size_ = size; }

private:
    std::vector<QPixmap> pictures_;
    QStringList keys_;
    QSize size_{16, 16};
};

} // namespace zv::controls

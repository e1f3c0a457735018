/*
 * Keeps pictures in order and finds them by position or by optional key. Two parallel lists hold
 * pictures and keys, so each change must touch both at the same index.
 */
#include "controls/imagelist/ImageList.h"

#include "runtime/Error.h"

namespace zv::controls {

int ImageList::Add(const QPixmap &picture, const QString &key)
{
    // Checked before either list grows; empty keys may repeat.
    if (!key.isEmpty() && IndexOf(key) >= 0)
        zv::Raise(zv::err::DuplicateKey);
    pictures_.push_back(picture);
    keys_ << key;
    return Count() - 1;
}

int ImageList::IndexOf(const QString &key) const
{
    // Pictures without a key cannot be found by an empty one.
    if (key.isEmpty())
        return -1;
    return int(keys_.indexOf(key));
}

QString ImageList::Key(int index) const
{
    if (index < 0 || index >= Count())
        zv::Raise(zv::err::SubscriptRange);
    return keys_[index];
}

QPixmap ImageList::Picture(int index) const
{
    if (index < 0 || index >= Count())
        zv::Raise(zv::err::SubscriptRange);
    return pictures_[std::size_t(index)];
}

QPixmap ImageList::Picture(const QString &key) const
{
    const int i = IndexOf(key);
    // An unknown key gives a null pixmap, whereas a bad index raises an error.
    return i < 0 ? QPixmap() : pictures_[std::size_t(i)];
}

void ImageList::Remove(int index)
{
    if (index < 0 || index >= Count())
        zv::Raise(zv::err::SubscriptRange);
    // Later pictures move down by one index.
    pictures_.erase(pictures_.begin() + index);
    keys_.removeAt(index);
}

void ImageList::Clear()
{
    pictures_.clear();
    keys_.clear();
}

} // namespace zv::controls

/*
 * Checks that an image list finds its pictures by zero-based index or optional key, and forgets a
 * key once its picture is removed.
 */
#include "ErrorOf.h"
#include "controls/imagelist/ImageList.h"

#include "runtime/Error.h"

#include <gtest/gtest.h>

using zv::controls::ImageList;

TEST(ImageList, PicturesByIndexAndKey)
{
    ImageList list;
    QPixmap a(4, 4), b(8, 8);
    EXPECT_EQ(list.Add(a, "edit"), 0);
    EXPECT_EQ(list.Add(b), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf("edit"), 0);
    // Equal cache keys mean shared pixel data, not merely an equal size.
    EXPECT_EQ(list.Picture("edit").cacheKey(), a.cacheKey());
    EXPECT_EQ(list.Picture(1).size(), QSize(8, 8));
    EXPECT_TRUE(list.Picture("none").isNull());
    // A repeated key raises 457 and adds nothing: the final count is 2 - 1 = 1.
    EXPECT_EQ(zvtest::ErrorOf([&] { list.Add(a, "edit"); }), 457);
    EXPECT_EQ(zvtest::ErrorOf([&] { list.Picture(2); }), zv::err::SubscriptRange);
    list.Remove(0);
    EXPECT_EQ(list.IndexOf("edit"), -1);
    EXPECT_EQ(list.Count(), 1);
}

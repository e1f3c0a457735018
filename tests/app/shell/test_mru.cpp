// The recent-files list tells files apart as the file system does.
#include "AppEnvironment.h"
#include "shell/clsMRU.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(RecentFiles, NamesDifferingInCaseAreTwoFilesAndALinkIsTheFileItNames)
{
    zvtest::TempDir dir;
    const QString lower = dir.file("book.zvd");
    const QString upper = dir.file("BOOK.zvd");
    Touch(lower);
    Touch(upper);
    ASSERT_TRUE(QFile::link(lower, dir.file("link.zvd")));

    clsMRU mru;
    mru.AddFile(lower);
    mru.AddFile(upper);
    EXPECT_EQ(mru.count(), 2);
    EXPECT_EQ(mru.ITem(1), upper);
    EXPECT_EQ(mru.ITem(2), lower);

    // The link brings its file to the top instead of adding a third entry.
    mru.AddFile(dir.file("link.zvd"));
    EXPECT_EQ(mru.count(), 2);
    EXPECT_EQ(mru.ITem(1), dir.file("link.zvd"));
    EXPECT_EQ(mru.ITem(2), upper);

    mru.Remove(upper);
    EXPECT_EQ(mru.count(), 1);
}

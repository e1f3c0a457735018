// The settings store on files far larger than the program writes: 100,000 sibling keys of one value
// each, and as many values in one key, read beside a plain read of the same lines into a hash; and the write of a key
// at the deepest level allowed. Target: reading within ten times the plain read, so it grows linearly.
#include "registry/Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

using namespace zv::reg;

namespace {

constexpr int kCount = 100000;

// Each sibling key holds one value, and the last key all the values again.
QByteArray ManyKeys()
{
    QByteArray keys, values;
    for (int i = 0; i < kCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray value = "\"V" + n + "\"=sz:\"" + n + "\"\n";
        keys += "[Software\\Many\\K" + n + "]\n" + value;
        values += value;
    }
    return keys + "[Software\\Values]\n" + values;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    SetRoot(dir.path());
    const QByteArray text = ManyKeys();
    {
        QFile f(HiveFile(Hive::CurrentUser));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }
    QElapsedTimer timer;
    timer.start();
    {
        QFile f(HiveFile(Hive::CurrentUser));
        f.open(QIODevice::ReadOnly);
        QHash<QString, int> lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            lines.insert(QString::fromUtf8(line).toLower(), int(lines.size()));
    }
    const double plain = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    SetRoot(dir.path()); // nothing cached
    const qsizetype keys = SubKeys(Hive::CurrentUser, "Software\\Many").size();
    const double store = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    SetString(Hive::CurrentUser, "Software\\Values", "V0", "changed");
    const double write = double(timer.nsecsElapsed()) / 1e6;
    QStringList deep;
    for (int i = 0; i < 512; ++i)
        deep << QStringLiteral("level %1").arg(i);
    timer.restart();
    SetString(Hive::CurrentUser, deep.join('\\'), "x", "1");
    const double deepWrite = double(timer.nsecsElapsed()) / 1e6;
    std::printf("read of %lld sibling keys and %d values: %.1f ms, plain read %.1f ms\n", (long long)keys, kCount,
                store, plain);
    std::printf("store read / plain read:     %.2f (target <= 10)\n", store / plain);
    std::printf("write of the whole file:     %.1f ms\n", write);
    std::printf("write of a key 512 levels deep: %.1f ms\n", deepWrite);
    SetRoot(QString());
    return 0;
}

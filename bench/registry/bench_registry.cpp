// The settings store on files far larger than the program writes: 100,000 sibling keys, and as many
// values in one key, read beside a plain read of the same lines into a hash; and the write of a key at
// the deepest level allowed. Target: reading within ten times the plain read, so it grows linearly.
#include "registry/Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zv::reg;

namespace {

constexpr int kCount = 100000;

QByteArray ManyKeys()
{
    QByteArray text;
    for (int i = 0; i < kCount; ++i)
        text += "[Software\\Many\\K" + QByteArray::number(i) + "]\n";
    text += "[Software\\Values]\n";
    for (int i = 0; i < kCount; ++i)
        text += "\"V" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + "\n";
    return text;
}

double Millis(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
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
    const double plain = Millis([&] {
        QFile f(HiveFile(Hive::CurrentUser));
        f.open(QIODevice::ReadOnly);
        QHash<QString, int> lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            lines.insert(QString::fromUtf8(line).toLower(), int(lines.size()));
    });
    qsizetype keys = 0;
    const double store = Millis([&] {
        SetRoot(dir.path());   // nothing cached
        keys = SubKeys(Hive::CurrentUser, "Software\\Many").size();
    });
    const double write = Millis([] { SetString(Hive::CurrentUser, "Software\\Values", "V0", "changed"); });
    QStringList deep;
    for (int i = 0; i < 512; ++i)
        deep << QStringLiteral("level %1").arg(i);
    const double deepWrite = Millis([&] { SetString(Hive::CurrentUser, deep.join('\\'), "x", "1"); });
    std::printf("read of %lld sibling keys and %d values: %.1f ms, plain read %.1f ms\n", (long long)keys, kCount,
                store, plain);
    std::printf("store read / plain read:     %.2f (target <= 10)\n", store / plain);
    std::printf("write of the whole file:     %.1f ms\n", write);
    std::printf("write of a key 512 levels deep: %.1f ms\n", deepWrite);
    SetRoot(QString());
    return 0;
}

#include "registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zv::reg {

// ---------------------------------------------------------------------------------------------------------
// Values

namespace {

QByteArray textBytes(const QString &text)
{
    QByteArray b = text.toUtf8();
    b.append('\0');
    return b;
}

// Decoding replaces a bad sequence, so only valid UTF-8 comes back unchanged.
bool isUtf8(const QByteArray &b)
{
    return QString::fromUtf8(b).toUtf8() == b;
}

// Text kinds hold UTF-8 ending in one NUL with none inside; anything else is kept as raw bytes.
bool wellFormedText(const QByteArray &b)
{
    if (b.isEmpty() || b.back() != '\0')
        return false;
    QByteArray body = b.left(b.size() - 1);
    if (body.contains('\0'))
        return false;
    return isUtf8(body);
}

bool wellFormedMulti(const QByteArray &b)
{
    if (b.isEmpty() || b.back() != '\0')
        return false;
    QByteArray body = b.left(b.size() - 1);
    if (body.isEmpty())
        return true;
    if (body.back() != '\0')
        return false;
    for (const QByteArray &part : body.left(body.size() - 1).split('\0'))
        if (part.isEmpty() || !isUtf8(part))
            return false;
    return true;
}

QByteArray littleEndian(std::uint64_t number, int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return b;
}

} // namespace

Value Value::String(const QString &text)
{
    return Raw(Type::String, textBytes(text));
}
Value Value::ExpandString(const QString &text)
{
    return Raw(Type::ExpandString, textBytes(text));
}

Value Value::MultiString(const QStringList &texts)
{
    QByteArray b;
    for (const QString &t : texts) {
        b.append(t.toUtf8());
        b.append('\0');
    }
    b.append('\0');
    return Raw(Type::MultiString, b);
}

Value Value::DWord(std::uint32_t number)
{
    return Raw(Type::DWord, littleEndian(number, 4));
}

Value Value::QWord(std::uint64_t number)
{
    return Raw(Type::QWord, littleEndian(number, 8));
}

Value Value::Binary(const QByteArray &bytes)
{
    return Raw(Type::Binary, bytes);
}

Value Value::Raw(Type type, const QByteArray &bytes)
{
    Value v;
    v.type_ = type;
    v.bytes_ = bytes;
    return v;
}

QString Value::text() const
{
    if (!isString() || bytes_.isEmpty())
        return QString();
    QByteArray body = bytes_;
    if (body.back() == '\0')
        body.chop(1);
    return QString::fromUtf8(body);
}

QStringList Value::texts() const
{
    QStringList out;
    if (type_ != Type::MultiString)
        return out;
    for (const QByteArray &part : bytes_.split('\0'))
        if (!part.isEmpty())
            out << QString::fromUtf8(part);
    return out;
}

std::uint64_t Value::number() const
{
    if (type_ != Type::DWord && type_ != Type::QWord)
        return 0;
    std::uint64_t n = 0;
    for (int i = static_cast<int>(bytes_.size()) - 1; i >= 0 && i < 8; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes_[i]);
    return n;
}

QString HiveName(Hive hive)
{
    switch (hive) {
    case Hive::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case Hive::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Hive::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------------------
// The key tree and its file

namespace {

// The registry's own bounds: deeper keys or longer names are not a store any program wrote.
constexpr qsizetype kMaxDepth = 512;
constexpr qsizetype kMaxKeyName = 255;
constexpr qsizetype kMaxValueName = 16383;

// Names match as QString::compare(Qt::CaseInsensitive) matches them: code point by code point, folded.
QString foldedName(const QString &n)
{
    QList<uint> points = n.toUcs4();
    for (uint &p : points)
        p = QChar::toCaseFolded(char32_t(p));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

// Children and values are found through an index by folded name, so a key with many siblings or values
// reads in linear time.
struct Key {
    QString name;
    std::vector<std::unique_ptr<Key>> children;
    QHash<QString, Key *> childIndex;
    QList<NamedValue> values;
    QHash<QString, qsizetype> valueIndexOf;

    Key *child(const QString &n) const { return childIndex.value(foldedName(n)); }
    Key *addChild(const QString &n)
    {
        children.push_back(std::make_unique<Key>());
        children.back()->name = n;
        childIndex.insert(foldedName(n), children.back().get());
        return children.back().get();
    }
    void removeChild(Key *c)
    {
        childIndex.remove(foldedName(c->name));
        for (auto it = children.begin(); it != children.end(); ++it)
            if (it->get() == c) {
                children.erase(it);
                return;
            }
    }
    qsizetype valueIndex(const QString &n) const { return valueIndexOf.value(foldedName(n), -1); }
    void setValue(const QString &n, const Value &v)
    {
        qsizetype i = valueIndex(n);
        if (i >= 0) {
            values[i].value = v;
            return;
        }
        valueIndexOf.insert(foldedName(n), values.size());
        values.append({n, v});
    }
    void removeValue(qsizetype i)
    {
        values.removeAt(i);
        valueIndexOf.clear();
        for (qsizetype k = 0; k < values.size(); ++k)
            valueIndexOf.insert(foldedName(values[k].name), k);
    }
};

// A name must survive the file as written: valid UTF-16 (it is stored as UTF-8) and no NUL, which the
// registry does not allow in names either.
bool storableName(const QString &n, qsizetype maxLength)
{
    return n.size() <= maxLength && !n.contains(QChar(0)) && QStringView(n).isValidUtf16();
}

bool validKeyName(const QString &n)
{
    return !n.isEmpty() && !n.contains(u'\n') && !n.contains(u'\r') && storableName(n, kMaxKeyName);
}

bool validValueName(const QString &n)
{
    return storableName(n, kMaxValueName);
}

QStringList splitPath(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

bool validPath(const QStringList &parts)
{
    if (parts.size() > kMaxDepth)
        return false;
    for (const QString &p : parts)
        if (!validKeyName(p))
            return false;
    return true;
}

Key *findKey(Key *root, const QStringList &parts)
{
    Key *k = root;
    for (const QString &p : parts) {
        k = k->child(p);
        if (!k)
            return nullptr;
    }
    return k;
}

Key *makeKey(Key *root, const QStringList &parts)
{
    Key *k = root;
    for (const QString &p : parts) {
        Key *c = k->child(p);
        k = c ? c : k->addChild(p);
    }
    return k;
}

// --- writing -------------------------------------------------------------------------------------------

// Byte by byte over the UTF-8, so a character outside the BMP stays one character.
void quoteInto(QByteArray &out, const QString &text)
{
    out.append('"');
    for (char ch : text.toUtf8()) {
        switch (ch) {
        case '\\': out.append("\\\\"); break;
        case '"': out.append("\\\""); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20)
                out.append(QByteArray("\\x") + QByteArray::number(static_cast<int>(ch), 16).rightJustified(2, '0'));
            else
                out.append(ch);
        }
    }
    out.append('"');
}

void hexInto(QByteArray &out, const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out.append(',');
        out.append(QByteArray::number(static_cast<unsigned char>(bytes[i]), 16).rightJustified(2, '0'));
    }
}

void writeValue(QByteArray &out, const NamedValue &nv)
{
    if (nv.name.isEmpty())
        out.append('@');
    else
        quoteInto(out, nv.name);
    out.append('=');
    const Value &v = nv.value;
    const QByteArray &b = v.bytes();
    switch (v.type()) {
    case Type::String:
    case Type::ExpandString:
        if (wellFormedText(b)) {
            out.append(v.type() == Type::String ? "sz:" : "expand:");
            quoteInto(out, v.text());
            return;
        }
        break;
    case Type::MultiString:
        if (wellFormedMulti(b)) {
            out.append("multi:");
            const QStringList parts = v.texts();
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i)
                    out.append(',');
                quoteInto(out, parts[i]);
            }
            return;
        }
        break;
    case Type::DWord:
        if (b.size() == 4) {
            out.append("dword:" + QByteArray::number(static_cast<qulonglong>(v.number()), 16).rightJustified(8, '0'));
            return;
        }
        break;
    case Type::QWord:
        if (b.size() == 8) {
            out.append("qword:" + QByteArray::number(static_cast<qulonglong>(v.number()), 16).rightJustified(16, '0'));
            return;
        }
        break;
    case Type::Binary:
        out.append("hex:");
        hexInto(out, b);
        return;
    case Type::None: break;
    }
    out.append("hex(" + QByteArray::number(static_cast<int>(v.type())) + "):");
    hexInto(out, b);
}

// Parents before children, depth first, with a stack of our own: a deep tree must not exhaust the call stack.
QByteArray serialize(Hive hive, const Key &root)
{
    QByteArray out = "; Zorvane settings store: " + HiveName(hive).toUtf8() + ", format 1\n\n";
    std::vector<std::pair<const Key *, QByteArray>> todo;
    todo.emplace_back(&root, QByteArray());
    while (!todo.empty()) {
        const Key *k = todo.back().first;
        const QByteArray path = std::move(todo.back().second);
        todo.pop_back();
        if (!path.isEmpty() || !k->values.isEmpty()) {
            out.append('[');
            out.append(path);
            out.append("]\n");
            for (const NamedValue &nv : k->values) {
                writeValue(out, nv);
                out.append('\n');
            }
            out.append('\n');
        }
        for (auto it = k->children.rbegin(); it != k->children.rend(); ++it) {
            const QByteArray name = (*it)->name.toUtf8();
            todo.emplace_back(it->get(), path.isEmpty() ? name : path + '\\' + name);
        }
    }
    return out;
}

// --- reading ---------------------------------------------------------------------------------------------

class Cursor {
public:
    explicit Cursor(const QByteArray &line) : s_(line) {}
    bool atEnd() const { return i_ >= s_.size(); }
    bool take(const char *lit)
    {
        QByteArray l(lit);
        if (s_.mid(i_, l.size()) != l)
            return false;
        i_ += l.size();
        return true;
    }
    // Only the forms the writer makes: control characters escaped, \xHH for an ASCII character other than
    // NUL, valid UTF-8.
    bool quoted(QString &out)
    {
        if (!take("\""))
            return false;
        QByteArray raw;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') {
                if (!isUtf8(raw))
                    return false;
                out = QString::fromUtf8(raw);
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                raw.append(c);
                continue;
            }
            if (i_ >= s_.size())
                return false;
            char e = s_[i_++];
            switch (e) {
            case '\\': raw.append('\\'); break;
            case '"': raw.append('"'); break;
            case 'n': raw.append('\n'); break;
            case 'r': raw.append('\r'); break;
            case 't': raw.append('\t'); break;
            case 'x': {
                std::uint64_t n = 0;
                if (!hexNumber(2, n) || n == 0 || n > 0x7F)
                    return false;
                raw.append(static_cast<char>(n));
                break;
            }
            default: return false;
            }
        }
        return false; // the line ended inside the text
    }
    // Exactly `digits` hex digits: no sign, prefix or blank.
    bool hexNumber(int digits, std::uint64_t &out)
    {
        if (s_.size() - i_ < digits)
            return false;
        out = 0;
        for (int k = 0; k < digits; ++k) {
            const int d = hexDigit(s_[i_ + k]);
            if (d < 0)
                return false;
            out = (out << 4) | std::uint64_t(d);
        }
        i_ += digits;
        return true;
    }
    // The rest of the line: nothing, or two-digit bytes separated by commas.
    bool hexBytes(QByteArray &out)
    {
        if (atEnd())
            return true;
        for (;;) {
            std::uint64_t n = 0;
            if (!hexNumber(2, n))
                return false;
            out.append(static_cast<char>(n));
            if (atEnd())
                return true;
            if (!take(","))
                return false;
        }
    }
    // A type number as the writer writes it: decimal digits without sign or leading zero, at most INT_MAX.
    bool typeNumber(int &out)
    {
        const qsizetype from = i_;
        std::uint64_t n = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            n = n * 10 + std::uint64_t(s_[i_++] - '0');
            if (n > 0x7FFFFFFF)
                return false;
        }
        if (i_ == from || (s_[from] == '0' && i_ - from > 1))
            return false;
        out = static_cast<int>(n);
        return true;
    }
    bool restIsBlank() const { return s_.mid(i_).trimmed().isEmpty(); }

private:
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    QByteArray s_;
    qsizetype i_ = 0;
};

bool parseValue(const QByteArray &line, NamedValue &out)
{
    Cursor c(line);
    if (c.take("@")) {
        out.name.clear();
    } else if (!c.quoted(out.name) || !validValueName(out.name)) {
        return false;
    }
    if (!c.take("="))
        return false;
    bool expand = false;
    if (c.take("sz:") || (expand = c.take("expand:"))) {
        QString text;
        if (!c.quoted(text) || !c.restIsBlank())
            return false;
        out.value = expand ? Value::ExpandString(text) : Value::String(text);
        return true;
    }
    if (c.take("multi:")) {
        QStringList parts;
        while (!c.restIsBlank()) {
            if (!parts.isEmpty() && !c.take(","))
                return false;
            QString part;
            if (!c.quoted(part))
                return false;
            parts << part;
        }
        out.value = Value::MultiString(parts);
        return true;
    }
    std::uint64_t n = 0;
    if (c.take("dword:")) {
        if (!c.hexNumber(8, n) || !c.restIsBlank())
            return false;
        out.value = Value::DWord(static_cast<std::uint32_t>(n));
        return true;
    }
    if (c.take("qword:")) {
        if (!c.hexNumber(16, n) || !c.restIsBlank())
            return false;
        out.value = Value::QWord(n);
        return true;
    }
    QByteArray bytes;
    if (c.take("hex:")) {
        if (!c.hexBytes(bytes))
            return false;
        out.value = Value::Binary(bytes);
        return true;
    }
    int type = 0;
    if (c.take("hex(")) {
        if (!c.typeNumber(type) || !c.take("):") || !c.hexBytes(bytes))
            return false;
        out.value = Value::Raw(static_cast<Type>(type), bytes);
        return true;
    }
    return false;
}

// Reads every good line; a bad value line is skipped, and after a bad key line the values up to the
// next good key line are skipped (they would otherwise land in the wrong key).
std::unique_ptr<Key> parse(const QByteArray &data, bool &damaged)
{
    auto root = std::make_unique<Key>();
    Key *current = nullptr;
    damaged = false;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) {
                current = nullptr;
                damaged = true;
                continue;
            }
            const QByteArray pathBytes = line.mid(1, line.size() - 2);
            const QStringList parts = splitPath(QString::fromUtf8(pathBytes));
            if (!isUtf8(pathBytes) || !validPath(parts)) {
                current = nullptr;
                damaged = true;
                continue;
            }
            current = makeKey(root.get(), parts);
            continue;
        }
        NamedValue nv;
        if (!current || !parseValue(trimmed, nv)) {
            damaged = true;
            continue;
        }
        current->setValue(nv.name, nv.value);
    }
    return root;
}

struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long sec = 0;
    long nsec = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const QString &file)
{
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.sec = st.st_mtim.tv_sec;
    s.nsec = st.st_mtim.tv_nsec;
    return s;
}

// Keeps other processes of ours from interleaving their reload-change-save steps on one hive: an
// advisory lock on a file beside it, which the system lets go when the process ends however it ends.
// The lock file stays (removing it would let two processes lock two different files); taking the lock
// writes nothing, so it costs no flush.
class HiveLock {
public:
    explicit HiveLock(const QString &file)
    {
        fd_ = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        // Last writer wins when another process holds the lock too long.
        for (int waited = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && waited < 5000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~HiveLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HiveLock(const HiveLock &) = delete;
    HiveLock &operator=(const HiveLock &) = delete;

private:
    int fd_ = -1;
};

struct HiveState {
    std::unique_ptr<Key> root = std::make_unique<Key>();
    Stamp stamp;
    QByteArray bytes; // the file as last read or written, so a rewrite that changes nothing is left out
    bool loaded = false;
    bool unreadable = false; // the file exists but could not be read: never overwrite it
    bool damaged = false;
    // Inside a batch: the tree holds changes not yet saved, under a lock held until the batch ends.
    bool pending = false;
    std::unique_ptr<HiveLock> batchLock;
};

std::recursive_mutex g_mutex;
QString g_root;
std::array<HiveState, 3> g_hives;
thread_local int t_batchDepth = 0; // the batches open on this thread, joined ones included
int g_ownBatches = 0; // outermost batches open on any thread, which save what joined ones changed

HiveState &state(Hive hive)
{
    return g_hives[static_cast<int>(hive)];
}

QString defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zorvane Software");
}

// Called with g_mutex held.
HiveState &current(Hive hive)
{
    HiveState &h = state(hive);
    // Changes of an open batch are the newest state: what is on disk is older.
    if (h.pending)
        return h;
    const QString file = HiveFile(hive);
    const Stamp now = stampOf(file);
    if (h.loaded && now == h.stamp)
        return h;
    h.stamp = now;
    h.loaded = true;
    h.unreadable = false;
    h.damaged = false;
    h.bytes.clear();
    if (!now.exists) {
        h.root = std::make_unique<Key>();
        return h;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        h.root = std::make_unique<Key>();
        h.unreadable = true;
        return h;
    }
    h.bytes = f.readAll();
    h.root = parse(h.bytes, h.damaged);
    return h;
}

std::unique_ptr<HiveLock> lockHive(const QString &dir, Hive hive)
{
    return std::make_unique<HiveLock>(dir + u'/' + u'.' + HiveName(hive) + QStringLiteral(".lock"));
}

// Writes the hive's tree unless the file already holds exactly it. Called with g_mutex held.
bool save(Hive hive, HiveState &h)
{
    const QByteArray bytes = serialize(hive, *h.root);
    if (h.stamp.exists && bytes == h.bytes && !h.damaged)
        return true;
    const QString file = HiveFile(hive);
    if (h.damaged && h.stamp.exists) {
        // Keep what could not be read, since the rewrite drops it.
        QFile::remove(file + QStringLiteral(".damaged"));
        QFile::copy(file, file + QStringLiteral(".damaged"));
        h.damaged = false;
    }
    QSaveFile out(file);
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) >= 0 && out.commit();
    if (!ok) {
        h.loaded = false; // the tree holds an unsaved change: read the file again next time
        return false;
    }
    h.stamp = stampOf(file);
    h.bytes = bytes;
    return true;
}

// Runs `change` on the hive's current tree and saves the tree when `change` reports a change. The lock
// file keeps two processes from interleaving their reload-change-save steps; a call that changes
// nothing takes no lock. Inside a batch the lock is taken with the hive's first change and the save
// waits for the batch's end. `change` may run twice: again on the file another process wrote meanwhile.
template <class F>
bool modify(Hive hive, F change)
{
    std::lock_guard guard(g_mutex);
    HiveState &h = current(hive);
    if (h.unreadable)
        return false;
    bool changed = false;
    bool result = change(*h.root, changed);
    if (!changed)
        return result;
    std::unique_ptr<HiveLock> lock;
    if (!h.pending) {
        const QString dir = Root();
        if (!QDir().mkpath(dir)) {
            h.loaded = false; // the tree holds a change that cannot be saved: read the file again next time
            return false;
        }
        lock = lockHive(dir, hive);
        if (stampOf(HiveFile(hive)) != h.stamp) {
            current(hive);
            if (h.unreadable)
                return false;
            changed = false;
            result = change(*h.root, changed);
            if (!changed)
                return result;
        }
    }
    if (t_batchDepth > 0) {
        if (!h.pending) {
            h.pending = true;
            h.batchLock = std::move(lock);
        }
        return result;
    }
    return save(hive, h) && result;
}

template <class F>
auto read(Hive hive, F look)
{
    std::lock_guard guard(g_mutex);
    return look(*current(hive).root);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Public calls

void SetRoot(const QString &folder)
{
    std::lock_guard guard(g_mutex);
    g_root = folder;
    for (HiveState &h : g_hives)
        h = HiveState();
}

Batch::Batch()
{
    std::lock_guard guard(g_mutex);
    if (t_batchDepth++ == 0)
        g_ownBatches++;
    else
        inner_ = true;
}

Batch::Batch(Join)
{
    std::lock_guard guard(g_mutex);
    ++t_batchDepth;
    joined_ = true;
}

Batch::~Batch()
{
    Commit();
}

bool Batch::IsOpen()
{
    return t_batchDepth > 0;
}

bool Batch::Commit()
{
    std::lock_guard guard(g_mutex);
    if (done_)
        return ok_;
    done_ = true;
    --t_batchDepth;
    if (inner_)
        return ok_ = true;
    // A joined batch leaves the saving to the batch it joined, unless that one has ended already.
    if (joined_ && (t_batchDepth > 0 || g_ownBatches > 0))
        return ok_ = true;
    if (!joined_)
        --g_ownBatches;
    ok_ = true;
    for (int i = 0; i < static_cast<int>(g_hives.size()); ++i) {
        HiveState &h = g_hives[i];
        if (!h.pending)
            continue;
        h.pending = false;
        ok_ = save(static_cast<Hive>(i), h) && ok_;
        h.batchLock.reset();
    }
    return ok_;
}

QString Root()
{
    std::lock_guard guard(g_mutex);
    return g_root.isEmpty() ? defaultRoot() : g_root;
}

QString HiveFile(Hive hive)
{
    return Root() + u'/' + HiveName(hive) + QStringLiteral(".txt");
}

bool KeyExists(Hive hive, const QString &path)
{
    const QStringList parts = splitPath(path);
    return read(hive, [&](Key &root) { return findKey(&root, parts) != nullptr; });
}

bool CreateKey(Hive hive, const QString &path)
{
    const QStringList parts = splitPath(path);
    if (!validPath(parts))
        return false;
    return modify(hive, [&](Key &root, bool &changed) {
        if (!findKey(&root, parts)) {
            makeKey(&root, parts);
            changed = true;
        }
        return true;
    });
}

bool DeleteKey(Hive hive, const QString &path, bool recursive)
{
    QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false; // the hive itself stays
    const QString last = parts.takeLast();
    return modify(hive, [&](Key &root, bool &changed) {
        Key *parent = findKey(&root, parts);
        if (!parent)
            return false;
        Key *k = parent->child(last);
        if (!k || (!recursive && !k->children.empty()))
            return false;
        parent->removeChild(k);
        changed = true;
        return true;
    });
}

QStringList SubKeys(Hive hive, const QString &path)
{
    const QStringList parts = splitPath(path);
    return read(hive, [&](Key &root) {
        QStringList out;
        if (Key *k = findKey(&root, parts))
            for (const auto &c : k->children)
                out << c->name;
        return out;
    });
}

std::optional<Value> GetValue(Hive hive, const QString &path, const QString &name)
{
    const QStringList parts = splitPath(path);
    return read(hive, [&](Key &root) -> std::optional<Value> {
        Key *k = findKey(&root, parts);
        if (!k)
            return std::nullopt;
        qsizetype i = k->valueIndex(name);
        if (i < 0)
            return std::nullopt;
        return k->values[i].value;
    });
}

std::optional<QString> GetString(Hive hive, const QString &path, const QString &name)
{
    std::optional<Value> v = GetValue(hive, path, name);
    if (!v || !v->isString())
        return std::nullopt;
    return v->text();
}

bool SetValue(Hive hive, const QString &path, const QString &name, const Value &value)
{
    const QStringList parts = splitPath(path);
    if (!validPath(parts) || !validValueName(name) || static_cast<int>(value.type()) < 0)
        return false;
    return modify(hive, [&](Key &root, bool &changed) {
        Key *k = makeKey(&root, parts);
        qsizetype i = k->valueIndex(name);
        if (i >= 0 && k->values[i].value == value)
            return true;
        k->setValue(name, value);
        changed = true;
        return true;
    });
}

bool SetString(Hive hive, const QString &path, const QString &name, const QString &text)
{
    return SetValue(hive, path, name, Value::String(text));
}

bool DeleteValue(Hive hive, const QString &path, const QString &name)
{
    const QStringList parts = splitPath(path);
    return modify(hive, [&](Key &root, bool &changed) {
        Key *k = findKey(&root, parts);
        if (!k)
            return false;
        qsizetype i = k->valueIndex(name);
        if (i < 0)
            return false;
        k->removeValue(i);
        changed = true;
        return true;
    });
}

QList<NamedValue> Values(Hive hive, const QString &path)
{
    const QStringList parts = splitPath(path);
    return read(hive, [&](Key &root) {
        Key *k = findKey(&root, parts);
        return k ? k->values : QList<NamedValue>();
    });
}

QString ConfigPath()
{
    return QStringLiteral("Software\\Zorvane Software\\Zorvane\\Config");
}

QString ConfigString(const QString &name, const QString &fallback)
{
    std::optional<QString> v = GetString(Hive::CurrentUser, ConfigPath(), name);
    return v && !v->isEmpty() ? *v : fallback;
}

} // namespace zv::reg

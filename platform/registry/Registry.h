#pragma once
// The settings store: three hives of keys holding typed values, kept as one text file per hive under the
// root folder ($XDG_CONFIG_HOME/Zorvane Software by default; see README.md in this folder for the format).
//
// Key and value names match without regard to case and keep the case they were first written with.
// Values are listed in the order they were first written; rewriting a value keeps its place. The value
// named "" is the key's default value. Every call reads the file again when another process changed it,
// and every write reloads, changes and saves the file atomically under a lock, so two processes that
// write different values both keep theirs (see Batch for several changes written at once).
//
// Paths are backslash-separated below the hive ("Software\Zorvane Software\Zorvane\Settings").
// No call raises: failures are reported through the result.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace zv::reg {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT"; also the file's base name.
QString HiveName(Hive hive);

// The numbers are the ones the registry types are known by (REG_SZ is 1).
enum class Type : int { None = 0, String = 1, ExpandString = 2, Binary = 3, DWord = 4, MultiString = 7, QWord = 11 };

class Value {
public:
    Value() = default;
    static Value String(const QString &text);
    static Value ExpandString(const QString &text);
    static Value MultiString(const QStringList &texts);
    static Value DWord(std::uint32_t number);
    static Value QWord(std::uint64_t number);
    static Value Binary(const QByteArray &bytes);
    // A value of the given type with raw data, as another program may have stored it (zero bytes included).
    static Value Raw(Type type, const QByteArray &bytes);

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String || type_ == Type::ExpandString; }
    // The value's bytes as the registry holds them: text as UTF-8 with its terminating NUL, numbers
    // little-endian, a multi-string as NUL-terminated parts and a final NUL.
    const QByteArray &bytes() const { return bytes_; }
    // String kinds: the text without the terminator. Other kinds: an empty text.
    QString text() const;
    QStringList texts() const; // MultiString parts
    std::uint64_t number() const; // DWord / QWord; 0 otherwise

    bool operator==(const Value &o) const { return type_ == o.type_ && bytes_ == o.bytes_; }

private:
    Type type_ = Type::None;
    QByteArray bytes_;
};

struct NamedValue {
    QString name;
    Value value;
};

// Root folder of the hive files. An empty folder restores the default. Tests point it at a temporary folder.
void SetRoot(const QString &folder);
QString Root();
// Path of a hive's file under the root.
QString HiveFile(Hive hive);

bool KeyExists(Hive hive, const QString &path);
// Creates the key and every missing parent. False for a path deeper than 512 keys, a name longer than 255
// characters or holding a line break or a NUL, or when the file cannot be written.
bool CreateKey(Hive hive, const QString &path);
// Without `recursive`, a key that has subkeys is refused (false) and kept. False for a missing key.
bool DeleteKey(Hive hive, const QString &path, bool recursive = false);
// Subkey names in the order they were created; empty for a missing key.
QStringList SubKeys(Hive hive, const QString &path);

std::optional<Value> GetValue(Hive hive, const QString &path, const QString &name);
// The text of a string value; nullopt when the key or value is missing or the value is not a string.
std::optional<QString> GetString(Hive hive, const QString &path, const QString &name);
// Creates the key when it is missing. False, as CreateKey, for a path the store cannot hold, and for a
// value name longer than 16,383 characters, holding a NUL or not valid UTF-16, or a negative type.
bool SetValue(Hive hive, const QString &path, const QString &name, const Value &value);
bool SetString(Hive hive, const QString &path, const QString &name, const QString &text);
// False when the key or the value is missing.
bool DeleteValue(Hive hive, const QString &path, const QString &name);
// The key's values in the order first written; empty for a missing key.
QList<NamedValue> Values(Hive hive, const QString &path);

// A group of changes written together. While a batch is open, every change the thread makes is made in
// memory, where reads see it at once, and each changed hive is saved once when the
// outermost batch ends, under a lock held from its first change, so other processes neither interleave
// nor lose their values. A change inside a batch reports true when the store could take it; whether it
// reached the disk is Commit's result. When a save fails, the hive's changes are lost as a failed single
// write's are, and the file is read again. A hive whose text comes out the same is not rewritten.
class Batch {
public:
    Batch();
    // For a worker that a thread with an open batch waits on: the worker's changes are saved with that
    // batch, or at this one's end when that batch has ended first.
    enum class Join { TheWaitingThreads };
    explicit Batch(Join);
    ~Batch(); // commits when Commit was not called
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
    // Ends the batch: false when a changed hive could not be saved. An inner or joined batch leaves the
    // saving to the outermost one and gives true.
    bool Commit();
    // Whether a batch is open on the calling thread.
    static bool IsOpen();

private:
    bool done_ = false;
    bool ok_ = true;
    bool inner_ = false;
    bool joined_ = false;
};

// The program's configuration values (HKEY_CURRENT_USER\Software\Zorvane Software\Zorvane\Config):
// the stored text, or `fallback` when the value is missing or empty.
QString ConfigPath();
QString ConfigString(const QString &name, const QString &fallback);

} // namespace zv::reg

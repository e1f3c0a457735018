/*
 * Stores the start-up password in the settings and checks a typed one against it. SetPassword
 * writes one text of four parts joined by "$": tag, rounds, salt and digest. CheckPassword goes by
 * the shape of the stored text: a code of four hex groups is compared with a fresh EncodePassword
 * result and then replaced, anything else goes to matchesDigest. Both ways mix in LoginKey, so the
 * key must be the same when checking as when storing.
 */
#include "common/modPassword.h"

#include "common/SettingsStore.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// The scramble's fixed values; a stored code is only ever compared with one made here.
constexpr int XP = 0x5A;
constexpr int XK = 0xA7;
constexpr std::int16_t W[8] = {0x1D3B, 0x2E4F, 0x0A61, 0x3C75, 0x1187, 0x2F99, 0x04AB, 0x36CD};
constexpr int M = 0x3FF;

// A step whose result would leave the 16-bit range is skipped: its target keeps its value.
bool fits16(int value)
{
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

int charCode(QChar ch)
{
    // One byte per character, as the scramble was defined; anything outside Latin-1 counts as "?".
    return ch.unicode() < 256 ? ch.unicode() : '?';
}

constexpr const char *DigestTag = "PBKDF2-SHA256";
// Written into each digest and read back from there, so a new value here affects only passwords
// stored afterwards.
constexpr int DigestRounds = 120000;
constexpr int DigestBytes = 32;
constexpr int SaltBytes = 16;

// PBKDF2 with HMAC-SHA256, for one block of output (DigestBytes is SHA-256's size). Written over Qt
// Core's HMAC, so that the start never loads Qt Network for its password digestor.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int rounds)
{
    static_assert(DigestBytes == 32);
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The length is given because the literal begins with zero bytes, which would otherwise end it
    // at once.
    mac.addData("\0\0\0\1", 4); // block number 1, big-endian
    QByteArray u = mac.result();
    QByteArray out = u;
    // Starts at 1 because the result above is already the first round. Each round hashes the
    // previous result and is XORed into the output; reset() clears the message but keeps the key.
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype b = 0; b < out.size(); ++b)
            out[b] = static_cast<char>(out[b] ^ u[b]);
    }
    return out;
}

QByteArray digestOf(const QString &password, const QByteArray &salt, int rounds, const QString &key)
{
    // The login key is part of the salt, so a digest made with another key never matches.
    return pbkdf2(password.toUtf8(), salt + key.toUtf8(), rounds);
}

// The salt is new on each call, so the same password gives a different text every time and can
// only be checked through matchesDigest.
QString makeDigest(const QString &password, const QString &key)
{
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray dk = digestOf(password, salt, DigestRounds, key);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(DigestTag))
        .arg(DigestRounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(dk.toBase64()));
}

// Goes through all bytes instead of stopping at the first difference, so the time taken does not
// tell where they differ.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The rounds and salt come from the stored text, not from the constants above. A text that is
// malformed in any part simply does not match.
bool matchesDigest(const QString &stored, const QString &typed, const QString &key)
{
    // Base64 contains no "$", so a well-formed text splits into exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(DigestTag))
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != DigestBytes)
        return false;
    return constantTimeEqual(digestOf(typed, salt, rounds, key), expected);
}

bool isScrambleCode(const QString &stored)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$"));
    return shape.match(stored).hasMatch();
}

} // namespace

QString EncodePassword(const QString &Text, const QString &KeyText)
{
    // Slots 1 to 8 are used and slot 0 stays idle, as `k` runs from 1 to 8 and then returns to 1.
    std::int16_t P[9] = {}, K[9] = {};
    std::int16_t SP = 0, SK = 0;
    int k = 1;
    auto advance = [&k] {
        if (++k == 9)
            k = 1;
    };
    // Adds each character to the current slot, XORs it with `salt` and adds the slot to the sum.
    // With the password "A", slot 1 becomes 65 ^ 0x5A = 27, the sum 27, and `k` moves to 2. `k`
    // moves on even when a step is skipped.
    auto mix = [&](std::int16_t *acc, std::int16_t &sum, int salt, const QString &text) {
        for (QChar ch : text) {
            const int step = acc[k] + charCode(ch);
            if (fits16(step))
                acc[k] = static_cast<std::int16_t>(step ^ salt);
            if (fits16(sum + acc[k]))
                sum = static_cast<std::int16_t>(sum + acc[k]);
            advance();
        }
    };
    mix(P, SP, XP, Text);
    mix(K, SK, XK, KeyText); // k goes on from where the password left it
    const int total = fits16(SP + SK) ? SP + SK : 0;
    const int T = total & M;

    QString digits;
    for (int i = 1; i <= 8; ++i) {
        K[i] = static_cast<std::int16_t>(K[i] ^ W[i - 1]);
        // Both operands are masked to 0..1023, so the difference has at most three hex digits.
        const int v = std::abs(((P[i] ^ K[i]) & M) - T);
        QString hex = QString::number(v, 16).toUpper();
        if (v < 16)
            hex.prepend(QLatin1Char('0'));
        // Each value gives exactly two digits, the leading ones: 5 gives "05", 300 is "12C" and
        // gives "12". Eight values fill the four groups.
        digits += hex.left(2);
    }
    return digits.mid(0, 4) + QLatin1Char('-') + digits.mid(4, 4) + QLatin1Char('-') + digits.mid(8, 4) +
           QLatin1Char('-') + digits.mid(12, 4);
}

namespace modPassword {

QString LoginKey()
{
    const QString key = Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("LoginKey"));
    if (!key.isEmpty())
        return key;
    Settings().SaveSetting(QStringLiteral("Config"), QStringLiteral("LoginKey"), QLatin1String(DefaultLoginKey));
    return QLatin1String(DefaultLoginKey);
}

bool PasswordIsSet()
{
    return !Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("Password")).isEmpty();
}

bool SetPassword(const QString &NewPassword)
{
    // Empty must be stored as "": a digest of the empty text would count as a password being set.
    const QString stored = NewPassword.isEmpty() ? QString() : makeDigest(NewPassword, LoginKey());
    return Settings().SaveSetting(QStringLiteral("Settings"), QStringLiteral("Password"), stored);
}

bool ClearPassword()
{
    return SetPassword(QString());
}

bool CheckPassword(const QString &Typed)
{
    const QString stored = Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("Password"));
    if (stored.isEmpty())
        return false;
    const QString key = LoginKey();
    if (isScrambleCode(stored)) {
        if (EncodePassword(Typed, key) != stored)
            return false;
        // Only now is the matching plain text at hand to make a digest from. If the write fails,
        // the old code stays and the next check comes this way again.
        SetPassword(Typed);
        return true;
    }
    return matchesDigest(stored, Typed, key);
}

} // namespace modPassword

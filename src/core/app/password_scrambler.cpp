/*
 * Turns a password into text that can be kept as a settings value and back. Its Windows-1252 bytes
 * are shifted one by one by a repeating nine-letter key; when the shifted bytes would not come
 * back unchanged through a settings file, they are stored as "~" followed by upper-case hex.
 * Unscrambling decodes that hex form when it is well formed and shifts back by the same key, and
 * both directions put the default key in place of an invalid one.
 */
#include "app/password_scrambler.h"

#include "app/win1252.h"

namespace {

constexpr char kEscape = '~';
constexpr qsizetype kKeyLength = 9;

const QByteArray& usableKey(const QByteArray& key)
{
    // Built once on first use and shared by every later call.
    static const QByteArray fallback = DefaultScrambleKey();
    return IsValidScrambleKey(key) ? key : fallback;
}

QByteArray shifted(const QByteArray& bytes, const QByteArray& key, int direction)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int b = static_cast<uchar>(bytes[i]);
        const int k = static_cast<uchar>(key[i % kKeyLength]);
        // Wraps modulo 256: byte 250 with key byte 'z' (122) gives (250+122)&0xFF = 116, and
        // shifting back gives (116-122)&0xFF = 250.
        out[i] = static_cast<char>(static_cast<uchar>((b + direction * k) & 0xFF));
    }
    return out;
}

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Whether the settings file would give back something else than bytes.
bool needsEscape(const QByteArray& s)
{
    // Zero bytes and line breaks cannot survive one line of the file, and outer blanks or tabs and
    // one pair of matching outer quotes are removed on reading, so all of these go to hex.
    if (s.contains('\0') || s.contains('\n') || s.contains('\r')) {
        return true;
    }
    const char first = s.front();
    const char last = s.back();
    // A leading "~" is escaped too, so that a plain result is never read back as the hex form.
    if (isBlankOrTab(first) || isBlankOrTab(last) || first == kEscape) {
        return true;
    }
    return s.size() >= 2 && (first == '"' || first == '\'') && last == first;
}

bool isHex(const QByteArray& s)
{
    for (const char c : s) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit && !letter) {
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray DefaultScrambleKey()
{
    return QByteArrayLiteral("kvtqmzrbh");
}

bool IsValidScrambleKey(const QByteArray& key)
{
    if (key.size() != kKeyLength) {
        return false;
    }
    for (const char c : key) {
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

QString ScramblePassword(const QString& password, const QByteArray& key)
{
    if (password.isEmpty()) {
        return {};
    }
    const QByteArray scrambled = shifted(encodeWin1252(password), usableKey(key), +1);
    if (needsEscape(scrambled)) {
        return decodeWin1252(kEscape + scrambled.toHex().toUpper());
    }
    return decodeWin1252(scrambled);
}

QString UnscramblePassword(const QString& scrambled, const QByteArray& key)
{
    if (scrambled.isEmpty()) {
        return {};
    }
    QByteArray bytes = encodeWin1252(scrambled);
    // Only "~" followed by an even, non-zero number of hex digits is decoded: "~1F" becomes the
    // single byte 0x1F, while "~1F2" is shifted back as it stands.
    if (bytes.size() >= 3 && bytes.front() == kEscape && (bytes.size() - 1) % 2 == 0) {
        const QByteArray hex = bytes.mid(1);
        if (isHex(hex)) {
            bytes = QByteArray::fromHex(hex);
        }
    }
    return decodeWin1252(shifted(bytes, usableKey(key), -1));
}

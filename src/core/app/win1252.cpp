#include "app/win1252.h"

#include <algorithm>
#include <array>

namespace {

// 0x80..0x9F; the five undefined codes keep their own value.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<char16_t, 256> makeToUnicode()
{
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<char16_t>(i);
    }
    for (int i = 0; i < 32; ++i) {
        table[0x80 + i] = kHigh[i];
    }
    return table;
}

constexpr std::array<char16_t, 256> kToUnicode = makeToUnicode();

uchar highToByte(char16_t u)
{
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u) {
            return static_cast<uchar>(0x80 + i);
        }
    }
    return '?';
}

inline uchar toByte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return static_cast<uchar>(u);
    }
    return highToByte(u);
}

} // namespace

QChar win1252ToUnicode(uchar byte)
{
    return QChar(kToUnicode[byte]);
}

uchar unicodeToWin1252(QChar c)
{
    return toByte(c.unicode());
}

bool isWin1252Char(QChar c)
{
    const char16_t u = c.unicode();
    return u == '?' || toByte(u) != '?';
}

// Every value read from the database and every line written passes through the
// two loops below, and nearly all of it is ASCII: runs of it are checked and
// copied a block at a time (loops the compiler turns into vector code), and
// only a block holding other characters goes through the tables.
constexpr qsizetype kBlock = 16;

void decodeWin1252Into(QString& out, const char* bytes, qsizetype size)
{
    out.resize(size);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const uchar*>(bytes);
    qsizetype i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        uchar high = 0;
        for (qsizetype k = 0; k < kBlock; ++k) {
            high |= src[i + k];
        }
        if (high < 0x80) {
            for (qsizetype k = 0; k < kBlock; ++k) {
                dst[i + k] = src[i + k];
            }
        } else {
            for (qsizetype k = 0; k < kBlock; ++k) {
                dst[i + k] = kToUnicode[src[i + k]];
            }
        }
    }
    for (; i < size; ++i) {
        dst[i] = kToUnicode[src[i]];
    }
}

QString decodeWin1252(QByteArrayView bytes)
{
    QString out;
    decodeWin1252Into(out, bytes.data(), bytes.size());
    return out;
}

qsizetype writeWin1252(QStringView text, char* dst)
{
    qsizetype n = 0;
    const qsizetype size = text.size();
    const char16_t* src = text.utf16();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype blockEnd = std::min(i + kBlock, size);
        if (blockEnd - i == kBlock) {
            char16_t high = 0;
            for (qsizetype k = 0; k < kBlock; ++k) {
                high |= src[i + k];
            }
            if (high < 0x80) {
                for (qsizetype k = 0; k < kBlock; ++k) {
                    dst[n + k] = static_cast<char>(src[i + k]);
                }
                n += kBlock;
                i += kBlock;
                continue;
            }
        }
        for (; i < blockEnd; ++i) {
            const char16_t u = src[i];
            // A character outside the BMP is one character, so it becomes one "?".
            if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(src[i + 1])) {
                ++i;
                dst[n++] = '?';
                continue;
            }
            dst[n++] = static_cast<char>(toByte(u));
        }
    }
    return n;
}

void appendWin1252(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    out.resize(start + writeWin1252(text, out.data() + start));
}

QByteArray encodeWin1252(QStringView text)
{
    QByteArray out;
    appendWin1252(out, text);
    return out;
}

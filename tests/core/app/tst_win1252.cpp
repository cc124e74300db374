/*
 * Tests the Windows-1252 conversions: whole texts with decodeWin1252, encodeWin1252 and
 * appendWin1252, and single characters with win1252ToUnicode, unicodeToWin1252 and isWin1252Char.
 * Each of the 256 bytes must decode to one character and encode back to the same byte. Characters
 * with no byte turn into one '?' each, a surrogate pair counting as one character. Long texts must
 * come out exactly as a character-by-character conversion, wherever a special character falls.
 */
#include "app/win1252.h"

#include <QTest>

class TestWin1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        QByteArray all;
        // All 256 byte values in order, so every byte is covered once.
        for (int i = 0; i < 256; ++i) {
            all.append(static_cast<char>(i));
        }
        const QString text = decodeWin1252(all);
        // One character per byte: no byte is dropped or widened into a pair.
        QCOMPARE(text.size(), 256);
        QCOMPARE(encodeWin1252(text), all);
        for (int i = 0; i < 256; ++i) {
            QCOMPARE(unicodeToWin1252(win1252ToUnicode(static_cast<uchar>(i))), static_cast<uchar>(i));
        }
    }

    void knownCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("euro")        << QStringLiteral("€")      << QByteArray("\x80");
        QTest::newRow("umlauts")     << QStringLiteral("Größe")  << QByteArray("Gr\xF6\xDF" "e");
        QTest::newRow("quotes")      << QStringLiteral("„x“")    << QByteArray("\x84x\x93");
        QTest::newRow("dashes")      << QStringLiteral("–—")     << QByteArray("\x96\x97");
        QTest::newRow("ellipsis")    << QStringLiteral("…")      << QByteArray("\x85");
        QTest::newRow("Ÿ and ž")     << QStringLiteral("Ÿž")     << QByteArray("\x9F\x9E");
        // clang-format on
    }

    void knownCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeWin1252(text), bytes);
        QCOMPARE(decodeWin1252(bytes), text);
    }

    void unmappableCharactersBecomeOneQuestionMarkEach()
    {
        QCOMPARE(encodeWin1252(QStringLiteral("aΩb")), QByteArray("a?b"));
        QCOMPARE(encodeWin1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y")); // emoji: one character
        // Ω has no byte and the euro sign has one. '?' is itself a mappable character, which is
        // why it can stand in for the unmappable ones.
        QVERIFY(!isWin1252Char(QChar(0x3A9)));
        QVERIFY(isWin1252Char(QChar(0x20AC)));
        QVERIFY(isWin1252Char(QLatin1Char('?')));
    }

    // Long texts go through in blocks; a special character or a character
    // outside the BMP at or across a block's edge must come out as alone.
    void longTextsConvertAsCharacterByCharacter_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("inserted");
        // The positions cover the start, the 15–17 and 31–32 stretches around multiples of 16, and
        // 39 inside the 54-character text. Each of the four kinds of character is inserted at each
        // position.
        for (const int position : {0, 1, 15, 16, 17, 31, 32, 39}) {
            QTest::addRow("euro at %d", position) << position << QStringLiteral("€");
            QTest::addRow("umlaut at %d", position) << position << QStringLiteral("ü");
            QTest::addRow("omega at %d", position) << position << QStringLiteral("Ω");
            QTest::addRow("emoji at %d", position) << position << QString::fromUtf8("\xF0\x9F\x98\x80");
        }
    }

    void longTextsConvertAsCharacterByCharacter()
    {
        QFETCH(int, position);
        QFETCH(QString, inserted);
        QString text = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789");
        text.insert(position, inserted);
        QByteArray expected;
        // The expected bytes come from the single-character function; a high surrogate is taken
        // together with the low one after it and gives one '?'.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate()) {
                ++i;
                expected.append('?');
            } else {
                expected.append(static_cast<char>(unicodeToWin1252(text[i])));
            }
        }
        QCOMPARE(encodeWin1252(text), expected);
        // Decoding is checked the same way, against win1252ToUnicode applied byte by byte.
        QString decoded;
        for (const char byte : expected) {
            decoded.append(win1252ToUnicode(static_cast<uchar>(byte)));
        }
        QCOMPARE(decodeWin1252(expected), decoded);
    }

    void appendsWithoutDisturbingExistingBytes()
    {
        // appendWin1252 must add after the bytes already there and leave them unchanged.
        QByteArray out("ab");
        appendWin1252(out, QStringLiteral("ä€"));
        QCOMPARE(out, QByteArray("ab\xE4\x80"));
    }
};

QTEST_GUILESS_MAIN(TestWin1252)
#include "tst_win1252.moc"

#include "app/win1252.h"

#include <QTest>

class TestWin1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i) {
            all.append(static_cast<char>(i));
        }
        const QString text = decodeWin1252(all);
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
        QVERIFY(!isWin1252Char(QChar(0x3A9)));
        QVERIFY(isWin1252Char(QChar(0x20AC)));
        QVERIFY(isWin1252Char(QLatin1Char('?')));
    }

    void appendsWithoutDisturbingExistingBytes()
    {
        QByteArray out("ab");
        appendWin1252(out, QStringLiteral("ä€"));
        QCOMPARE(out, QByteArray("ab\xE4\x80"));
    }
};

QTEST_GUILESS_MAIN(TestWin1252)
#include "tst_win1252.moc"

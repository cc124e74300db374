/*
 * Checks that ByteOrderMarkOf and SkipByteOrderMark split a byte array into a leading three-byte
 * mark and the rest. The mark is reported and removed only when all three bytes stand at the very
 * start, and only one copy is removed. Two of its bytes, a mark after other bytes, or the two-byte
 * UTF-16 mark leave the data whole.
 */
#include "app/text_lines.h"

#include <QTest>

class TestTextLines : public QObject
{
    Q_OBJECT

private slots:
    void byteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QByteArray>("rest");
        // clang-format off
        QTest::newRow("none")            << QByteArray("[S]\r\n")                   << QByteArray()               << QByteArray("[S]\r\n");
        QTest::newRow("in front")        << QByteArray("\xEF\xBB\xBF[S]\r\n")       << QByteArray("\xEF\xBB\xBF") << QByteArray("[S]\r\n");
        QTest::newRow("mark only")       << QByteArray("\xEF\xBB\xBF")              << QByteArray("\xEF\xBB\xBF") << QByteArray();
        QTest::newRow("empty")           << QByteArray()                            << QByteArray()               << QByteArray();
        QTest::newRow("first two bytes") << QByteArray("\xEF\xBB[S]")               << QByteArray()               << QByteArray("\xEF\xBB[S]");
        QTest::newRow("not in front")    << QByteArray(" \xEF\xBB\xBF")             << QByteArray()               << QByteArray(" \xEF\xBB\xBF");
        // Only the first mark is taken off, so the second one stays at the front of the rest.
        QTest::newRow("twice, one goes") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QByteArray("\xEF\xBB\xBF") << QByteArray("\xEF\xBB\xBFx");
        QTest::newRow("UTF-16 mark")     << QByteArray("\xFF\xFEx")                 << QByteArray()               << QByteArray("\xFF\xFEx");
        // clang-format on
    }

    void byteOrderMark()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mark);
        QFETCH(QByteArray, rest);
        // Both functions get the same input, and in every row mark followed by rest equals data,
        // so nothing is lost or added by the split.
        QCOMPARE(ByteOrderMarkOf(data).toByteArray(), mark);
        QCOMPARE(SkipByteOrderMark(data).toByteArray(), rest);
    }
};

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_text_lines.moc"

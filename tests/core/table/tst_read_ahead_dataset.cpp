/*
 * Tests TReadAheadDataset, which takes a source TMemTable, an optional callback for calculated
 * columns, a rows-per-block count and a further count, and serves the source's rows through the
 * Dataset interface. Each test compares what the reader sees, as rows of strings built by rowsOf,
 * with what the source gives directly. The cases cover empty and block-edge sizes, restarting with
 * First, a calculated column filled by a callback on the test's own thread, destruction before the
 * end, and an error raised by the source at a given record.
 */
#include "app/app_error.h"
#include "table/mem_table.h"
#include "table/read_ahead_dataset.h"

#include <QTest>
#include <QThread>

class TestReadAheadDataset : public QObject
{
    Q_OBJECT

private:
    // A source with every kind of column, a computed column and nulls; memos
    // padded to memoSize characters when given.
    static void fillSource(TMemTable& source, int rows, int memoSize = 0)
    {
        source.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        source.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 20);
        source.AddField(QStringLiteral("VKPREIS"), FieldType::Float);
        source.AddField(QStringLiteral("EZL"), FieldType::Date);
        source.AddField(QStringLiteral("PART_PROPERTIES"), FieldType::Memo);
        // BJ turns LAGER_NR into a year from 1990 to 2019; e.g. 1001 % 30 = 11 gives "Bj 2001".
        source.AddCalculatedField(QStringLiteral("BJ"), FieldType::String, 10);
        source.SetOnCalcFields([](TMemTable& t) {
            const Field& number = t.FieldByName(QStringLiteral("LAGER_NR"));
            t.FieldByName(QStringLiteral("BJ"))
                .SetAsString(QStringLiteral("Bj %1").arg(number.AsInteger() % 30 + 1990));
        });
        source.Open();
        for (int i = 0; i < rows; ++i) {
            // Every seventh row, starting with the first, has a null name. leftJustified pads only
            // when memoSize exceeds the text, so 0 leaves the memos as they are.
            source.AppendRecord({1001 + i,
                                 i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("Türgriff %1").arg(i)),
                                 i * 1.25,
                                 QDateTime(QDate(2000 + i % 20, 1 + i % 12, 1), QTime(0, 0), Qt::UTC),
                                 QStringLiteral("Farbe:rot;blau\r\nZustand:gut %1")
                                     .arg(i)
                                     .leftJustified(memoSize, QLatin1Char('a' + i % 26))});
        }
        source.First();
    }

    // Reads from the current record to Eof without calling First, joining every field with |,
    // nulls as <null>, so the result depends on where the cursor stands.
    static QStringList rowsOf(Dataset& data)
    {
        QStringList rows;
        for (; !data.Eof(); data.Next()) {
            QStringList values;
            for (int i = 0; i < data.FieldCount(); ++i) {
                const Field& f = data.Fields(i);
                values << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
            }
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

private slots:
    void readsEveryRowAndColumnOfTheSource_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("blockRows");
        QTest::addColumn<int>("memoSize");
        // clang-format off
        QTest::newRow("empty source")               << 0    << 4  << 0;
        QTest::newRow("one row")                    << 1    << 4  << 0;
        QTest::newRow("one block exactly")          << 4    << 4  << 0;
        QTest::newRow("one past a block")           << 5    << 4  << 0;
        QTest::newRow("many blocks, queue full")    << 3001 << 16 << 0;
        QTest::newRow("large memos end blocks early") << 40 << 16 << 1500000;
        // clang-format on
    }

    void readsEveryRowAndColumnOfTheSource()
    {
        QFETCH(int, rows);
        QFETCH(int, blockRows);
        QFETCH(int, memoSize);
        TMemTable source;
        fillSource(source, rows, memoSize);
        const QStringList expected = rowsOf(source);
        // rowsOf left the source at Eof, so it is rewound before the read-ahead dataset takes it.
        source.First();

        TReadAheadDataset readAhead(source, {}, blockRows, 2);
        QCOMPARE(readAhead.FieldCount(), source.FieldCount());
        // FieldByName matches the name regardless of case and reports the stored name.
        QCOMPARE(readAhead.FieldByName(QStringLiteral("bj")).FieldName(), QStringLiteral("BJ"));
        QVERIFY(readAhead.FieldByName(QStringLiteral("BJ")).Calculated());
        QCOMPARE(readAhead.IsEmpty(), rows == 0);
        QCOMPARE(rowsOf(readAhead), expected);
        QVERIFY(readAhead.Eof());
        QVERIFY(readAhead.FieldByName(QStringLiteral("ETEIL_BEZ")).IsNull()); // nothing left of the last block
    }

    void firstReadsAgainFromTheStart()
    {
        TMemTable source;
        fillSource(source, 100);
        const QStringList expected = rowsOf(source);
        source.First();
        TReadAheadDataset readAhead(source, {}, 8, 2);
        readAhead.First(); // at the first record: nothing happens
        for (int i = 0; i < 50; ++i) {
            readAhead.Next();
        }
        // Fifty Next calls from record 1001 reach 1051.
        QCOMPARE(readAhead.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), 1051);
        readAhead.First();
        QCOMPARE(rowsOf(readAhead), expected);
        // A second restart after reading to the end gives the same rows again.
        readAhead.First();
        QCOMPARE(rowsOf(readAhead), expected);
    }

    void calculatedColumnsAreComputedOnTheReadingSide()
    {
        TMemTable source;
        fillSource(source, 40);
        QStringList expected;
        for (source.First(); !source.Eof(); source.Next()) {
            expected << QStringLiteral("Lager %1").arg(source.FieldByName(QStringLiteral("LAGER_NR")).AsInteger());
        }
        source.First();
        // The callback notes whether it ever runs on a thread other than the test's, and the test
        // then requires that it never did.
        const Qt::HANDLE reader = QThread::currentThreadId();
        bool elsewhere = false;
        TReadAheadDataset readAhead(
            source,
            [&](Dataset& d) {
                elsewhere = elsewhere || QThread::currentThreadId() != reader;
                d.FieldByName(QStringLiteral("BJ"))
                    .SetAsString(QStringLiteral("Lager %1").arg(d.FieldByName(QStringLiteral("LAGER_NR")).AsInteger()));
            },
            8,
            2);
        // BJ stays calculated; the reader sees the callback's "Lager" values, not those from the
        // source's own OnCalcFields.
        QVERIFY(readAhead.FieldByName(QStringLiteral("BJ")).Calculated());
        QStringList computed;
        for (; !readAhead.Eof(); readAhead.Next()) {
            computed << readAhead.FieldByName(QStringLiteral("BJ")).AsString();
        }
        QCOMPARE(computed, expected);
        QVERIFY(!elsewhere);
        readAhead.First();
        // After First the callback applies again to the first record.
        QCOMPARE(readAhead.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Lager 1001"));
    }

    void aReaderThatStopsEarlyEndsTheWorker()
    {
        TMemTable source;
        fillSource(source, 5000);
        // 5000 rows in blocks of 8 leave most rows unread after one Next.
        auto readAhead = std::make_unique<TReadAheadDataset>(source, std::function<void(Dataset&)>(), 8, 2);
        readAhead->Next();
        readAhead.reset(); // must not hang with the worker waiting on a full queue
        // The source is not at Eof, so reading stopped before the end.
        QVERIFY(!source.Eof());
    }

    void anErrorOfTheSourceReachesTheReaderAtItsRecord()
    {
        TMemTable source;
        fillSource(source, 50);
        // The replacement OnCalcFields throws at record 1031, the 31st. The reader gets the 30
        // rows before it, then the source's exception on reaching that record, and is at Eof
        // afterwards.
        source.SetOnCalcFields([](TMemTable& t) {
            if (t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() == 1031) {
                throw AppError(QStringLiteral("Verbindung verloren"));
            }
        });
        source.First();
        TReadAheadDataset readAhead(source, {}, 8, 2);
        int read = 0;
        try {
            for (; !readAhead.Eof(); readAhead.Next()) {
                ++read;
            }
            QFAIL("the error of the source was lost");
        } catch (const AppError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Verbindung verloren"));
        }
        QCOMPARE(read, 30);
        QVERIFY(readAhead.Eof());
    }
};

QTEST_GUILESS_MAIN(TestReadAheadDataset)
#include "tst_read_ahead_dataset.moc"

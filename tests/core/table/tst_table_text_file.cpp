/*
 * Tests the reading and writing of a table as tab-separated text. Each case builds the same
 * mapping table with defineMapping and feeds it bytes through read(), which passes a read-only
 * QBuffer. rows() then renders the records as pipe-joined cells, with "-" for a null field. The
 * data rows cover line endings, header matching, skipped columns, truncation, byte-order marks and
 * encoding. The other cases check that a bad line stops reading with an AppError while earlier
 * records stay, and that a saved file has the exact expected bytes and loads back.
 */
#include "app/app_error.h"
#include "table/mem_table.h"
#include "table/table_text_file.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The mapping table: part code, destination category, fitting side, plus a
// computed and a memo column that files never fill.
void defineMapping(TMemTable& t)
{
    // The width of 6 is what the "long text is cut" row relies on: "123456789" comes back as
    // "123456".
    t.AddField(QStringLiteral("PARTCODE"), FieldType::String, 6);
    t.AddField(QStringLiteral("DESTCODE"), FieldType::String, 100);
    t.AddField(QStringLiteral("ES"), FieldType::String, 3);
    t.AddField(QStringLiteral("LEVEL"), FieldType::Integer);
    t.AddField(QStringLiteral("NOTE"), FieldType::Memo);
    // NOTE is a memo field and CALC a calculated one. The "memo and computed skipped" row expects
    // neither to be filled from a file, and the saved header checked in
    // writesHeaderAndDisplayTextsAndReadsThemBack lists NOTE but not CALC.
    t.AddCalculatedField(QStringLiteral("CALC"), FieldType::String, 5);
}

// Loads from memory instead of from disk; the name "test.txt" goes along with the device.
void read(TMemTable& t, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadTableFromText(t, buffer, QStringLiteral("test.txt"));
}

// Moves the table cursor from First to Eof, so callers must not rely on the cursor afterwards.
// Only the first four columns are rendered, and a null field and an empty value read from a file
// both show as "-".
QStringList rows(TMemTable& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (const char* name : {"PARTCODE", "DESTCODE", "ES", "LEVEL"}) {
            const Field& f = t.FieldByName(QLatin1String(name));
            cells << (f.IsNull() ? QStringLiteral("-") : f.AsString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestTableTextFile : public QObject
{
    Q_OBJECT

private slots:
    void readsRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("CR LF")                << QByteArray("PARTCODE\tDESTCODE\r\n100\tT\xFCr vorn\r\n200\tHaube\r\n")
                                              << QStringList{"100|Tür vorn|-|-", "200|Haube|-|-"};
        // A lone LF and a lone CR each end a line, and the last line needs no line ending at all.
        QTest::newRow("lone LF and CR")       << QByteArray("PARTCODE\tDESTCODE\n100\ta\r200\tb")
                                              << QStringList{"100|a|-|-", "200|b|-|-"};
        // Header names match the field names regardless of case: "partcode" and "Level" fill
        // PARTCODE and LEVEL.
        QTest::newRow("names without case")   << QByteArray("partcode\tLevel\r\n7\t12\r\n")
                                              << QStringList{"7|-|-|12"};
        // The column named X matches no field, so its values are dropped while the other columns
        // still line up.
        QTest::newRow("unknown column skipped") << QByteArray("X\tPARTCODE\r\nzz\t5\r\n")
                                              << QStringList{"5|-|-|-"};
        QTest::newRow("memo and computed skipped") << QByteArray("NOTE\tCALC\tES\r\nlang\tc\tL\r\n")
                                              << QStringList{"-|-|L|-"};
        // An empty cell between two tabs leaves DESTCODE null rather than an empty string.
        QTest::newRow("empty value stays empty") << QByteArray("PARTCODE\tDESTCODE\tES\r\n1\t\tR\r\n")
                                              << QStringList{"1|-|R|-"};
        // A tab at the end of the line does not count as a third value, so it is not treated as
        // too many values.
        QTest::newRow("trailing TAB adds none") << QByteArray("PARTCODE\tES\r\n1\tL\t\r\n")
                                              << QStringList{"1|-|L|-"};
        // An empty line between records yields a record with every field null, so the table has
        // three records here, not two.
        QTest::newRow("empty line, empty record") << QByteArray("PARTCODE\r\n1\r\n\r\n2\r\n")
                                              << QStringList{"1|-|-|-", "-|-|-|-", "2|-|-|-"};
        QTest::newRow("long text is cut")     << QByteArray("PARTCODE\r\n123456789\r\n")
                                              << QStringList{"123456|-|-|-"};
        // A header with no records still replaces the contents: the "alt" record added before
        // reading is gone.
        QTest::newRow("header only empties")  << QByteArray("PARTCODE\r\n")
                                              << QStringList{};
        // With no bytes at all, the table is left as it was. This differs from the header-only row
        // above.
        QTest::newRow("no line leaves as was") << QByteArray()
                                              << QStringList{"alt|-|-|-"};
        // Non-ASCII bytes are read as Windows-1252, as the row name says.
        QTest::newRow("Windows-1252 bytes")   << QByteArray("DESTCODE\r\nGr\xF6\xDF" "e \x80\r\n")
                                              << QStringList{"-|Größe €|-|-"};
        // A UTF-8 byte-order mark before the header is not taken as part of the first column name.
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBFPARTCODE\tDESTCODE\r\n100\ta\r\n")
                                              << QStringList{"100|a|-|-"};
        // A file holding only the byte-order mark counts as having no line, like the empty input.
        QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF")
                                              << QStringList{"alt|-|-|-"};
        // clang-format on
    }

    void readsRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        TMemTable t;
        defineMapping(t);
        t.Open();
        // A record present before reading lets each row tell "emptied" from "left as was".
        t.AppendRecord({QStringLiteral("alt")});
        read(t, bytes);
        QCOMPARE(rows(t), expected);
    }

    void badLinesEndTheReadingAndKeepWhatCameBefore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("messagePart");
        // clang-format off
        QTest::newRow("not a number")     << QByteArray("PARTCODE\tLEVEL\r\n1\t2\r\n2\tzwei\r\n3\t4\r\n") << 1 << "Zeile 3";
        // Three values for two columns is a bad line just like a value that is not a number.
        QTest::newRow("too many values")  << QByteArray("PARTCODE\tLEVEL\r\n1\t2\r\n2\t3\t4\r\n")        << 1 << "Zeile 3";
        // clang-format on
    }

    void badLinesEndTheReadingAndKeepWhatCameBefore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kept);
        QFETCH(QString, messagePart);
        TMemTable t;
        defineMapping(t);
        t.Open();
        try {
            read(t, bytes);
            QFAIL("the bad line was accepted");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
        }
        QCOMPARE(t.RecordCount(), kept);
        // After the failure the table must be back in Browse state and not left in an edit or
        // insert state.
        QCOMPARE(t.CurrentState(), TMemTable::State::Browse);
    }

    void writesHeaderAndDisplayTextsAndReadsThemBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("PARTREF.TXT"));
        TMemTable t;
        defineMapping(t);
        t.Open();
        t.AppendRecord({QStringLiteral("100"), QStringLiteral("Karosserie/Tür"), QStringLiteral("L"), 3});
        // Null values and a value holding a tab and a newline test what the writer does with cells
        // that could break the format.
        t.AppendRecord({QStringLiteral("200"), QStringLiteral("mit\tTab\nund Umbruch"), QVariant(), QVariant()});
        SaveTableToTextFile(t, file);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines end in CR LF, and the ü is written as the single byte that the CR LF row of
        // readsRecords reads back. Tab and newline inside a value become blanks, null values give
        // empty cells, and NOTE gets an empty column while CALC gets none.
        QCOMPARE(f.readAll(),
                 QByteArray("PARTCODE\tDESTCODE\tES\tLEVEL\tNOTE\r\n"
                            "100\tKarosserie/T\xFCr\tL\t3\t\r\n"
                            "200\tmit Tab und Umbruch\t\t\t\r\n"));
        f.close();

        TMemTable back;
        defineMapping(back);
        // The table is loaded without an Open call first, unlike the cases that read from a
        // buffer.
        LoadTableFromTextFile(back, file);
        QCOMPARE(rows(back), (QStringList{"100|Karosserie/Tür|L|3", "200|mit Tab und Umbruch|-|-"}));
    }

    void missingFileIsAnError()
    {
        TMemTable t;
        defineMapping(t);
        // A file that cannot be opened throws an AppError rather than leaving the table empty.
        QVERIFY_THROWS_EXCEPTION(AppError, LoadTableFromTextFile(t, QStringLiteral("/nonexistent/partref.txt")));
    }
};

QTEST_GUILESS_MAIN(TestTableTextFile)
#include "tst_table_text_file.moc"

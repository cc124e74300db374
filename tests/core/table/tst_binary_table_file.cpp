/*
 * Checks TMemTable's binary export format, written to and read from a QBuffer or a real file. The
 * writer emits "Ver", a double and the stored column count, then one descriptor per column (size,
 * type code, name length including its terminator, name, NUL), and then each row column by column.
 * The reader matches file columns to table columns by name, skips unknown columns and leaves
 * missing ones null. On damage it throws AppError, keeps the rows read so far and returns the
 * table to Browse. The helpers build such bytes by hand, fill typed rows and dump rows as text for
 * comparison.
 */
#include "app/app_error.h"
#include "search/export_table_columns.h"
#include "table/display_format.h"
#include "table/mem_table.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstring>

namespace {

// Copies the value's bytes as they lie in memory, which gives little-endian order only on a
// little-endian host.
QByteArray le32(qint32 v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

QByteArray le16(quint16 v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 2);
}

QByteArray leDouble(double v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 8);
}

QByteArray descriptor(qint32 size, quint16 code, const QByteArray& name)
{
    // The name length counts the trailing NUL, so "ES" is written with length 3.
    return le32(size) + le16(code) + le16(static_cast<quint16>(name.size() + 1)) + name + QByteArray(1, '\0');
}

QByteArray header(int columns)
{
    // "Ver", an eight-byte double and the four-byte count make header(n) 15 bytes long.
    return QByteArray("Ver") + leDouble(1.91) + le32(columns);
}

QByteArray save(TMemTable& t)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    t.SaveToBinaryStream(buffer);
    return buffer.data();
}

void load(TMemTable& t, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    t.LoadFromBinaryStream(buffer);
}

void fillStockRow(TMemTable& t, int nr)
{
    t.Append();
    // Only stored fields are set here, each according to its type.
    const QList<Field*> fields = t.StoredFields();
    for (Field* f : fields) {
        switch (f->DataType()) {
        case FieldType::String:
            // Text is cut to the column width before it is set, so narrow columns hold a prefix of
            // the same text with its quotes, euro sign and sharp s.
            f->SetAsString(QStringLiteral("Tür „%1“ € ß").arg(nr).left(f->Size()));
            break;
        case FieldType::SmallInt:
            // nr % 300 - 100 stays between -100 and 199, well inside a small integer; for example,
            // nr 7 gives -93.
            f->SetAsInteger(nr % 300 - 100);
            break;
        case FieldType::Integer:
            // Stock row 7 therefore has the number 7 * 7 = 49, which
            // columnsAreMatchedByNameAndOlderTablesStillLoad reads back.
            f->SetAsInteger(nr * 7);
            break;
        case FieldType::Float:
            f->SetAsFloat(nr + 0.25);
            break;
        case FieldType::DateTime:
            f->SetAsDateTime(
                QDateTime(QDate(2000 + nr % 20, 1 + nr % 12, 1 + nr % 28), QTime(nr % 24, 30, 15), QTimeZone::utc()));
            break;
        case FieldType::Memo:
            // The memo carries CRLF, '=' and ';' so the test can check that they survive the file.
            f->SetAsString(QStringLiteral("Farbe=rot;blau\r\nZustand=gebraucht %1").arg(nr));
            break;
        // Columns of any other type stay null.
        default:
            break;
        }
    }
    t.Post();
}

QStringList dump(TMemTable& t)
{
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const Field& f = t.Fields(i);
            // Internal columns such as the record ID are left out, because they are not written to
            // the file.
            if (!f.Internal()) {
                cells << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
            }
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestBinaryTableFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheLayoutByteForByte()
    {
        TMemTable t;
        t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        t.AddField(QStringLiteral("ES"), FieldType::String, 3);
        t.AddField(QStringLiteral("M"), FieldType::Memo);
        t.AddField(QStringLiteral("D"), FieldType::DateTime);
        t.AddField(QStringLiteral("K"), FieldType::SmallInt);
        t.AddRecIdField(); // never stored
        t.Open();
        t.AppendRecord(
            {4711, QStringLiteral("L"), QString(), QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()), -2});
        t.AppendRecord({QVariant(), QString()}); // empty text that was set, everything else null

        // The header counts 5 columns, not 6, because the record ID column is not stored.
        QByteArray expected = QByteArray("Ver") + QByteArray::fromHex("8FC2F5285C8FFE3F") + le32(5);
        expected += descriptor(4, 3, "LAGER_NR") + descriptor(3, 1, "ES") + descriptor(0, 14, "M")
                    + descriptor(8, 11, "D") + descriptor(2, 2, "K");
        // In each row, a fixed-size column is a flag byte followed by the value, a text column is
        // a flag byte, a four-byte length and the bytes, and the memo is a length and bytes with
        // no flag. The small integer -2 appears as its 16-bit two's complement.
        expected += QByteArray("\x01", 1) + le32(4711) + QByteArray("\x01", 1) + le32(1) + "L" + le32(0)
                    + QByteArray("\x01", 1) + leDouble(63082368000000.0) + QByteArray("\x01", 1) + le16(0xFFFE);
        // In the second row, each null fixed-size column still takes its full width with flag 0
        // (5, 9 and 3 bytes). The text that was set empty has flag 1 and length 0, and the null
        // memo is length 0.
        expected +=
            QByteArray(5, '\0') + QByteArray("\x01", 1) + le32(0) + le32(0) + QByteArray(9, '\0') + QByteArray(3, '\0');
        QCOMPARE(save(t).toHex(' '), expected.toHex(' '));
    }

    void fullStockRowsRoundTripThroughAFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lager.dat"));
        TMemTable out;
        DefineExportTable(out);
        out.Open();
        for (int i = 1; i <= 50; ++i) {
            fillStockRow(out, i);
        }
        out.AppendRecord({99}); // a row of nulls but the stock number
        QFile::remove(file);
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1 << 20, 'x')); // a longer earlier file is replaced entirely
        old.close();
        out.SaveToBinaryFile(file);

        TMemTable in;
        DefineExportTable(in);
        in.Open();
        in.AppendRecord({1234}); // loading replaces what was there
        in.LoadFromBinaryFile(file);
        // 51 rows are the 50 filled ones plus the row with only 99; the row 1234 is gone.
        QCOMPARE(in.RecordCount(), 51);
        QCOMPARE(dump(in), dump(out));
        // A size equal to the in-memory save shows that no tail of the 1 MiB file remains.
        QCOMPARE(QFileInfo(file).size(), save(out).size());
        // The export definition has 49 stored columns, and that many come back after loading.
        QCOMPARE(in.StoredFields().size(), 49);
    }

    void columnsAreMatchedByNameAndOlderTablesStillLoad()
    {
        TMemTable withEbay;
        DefineExportTable(withEbay);
        withEbay.Open();
        fillStockRow(withEbay, 7);
        const QByteArray file = save(withEbay);

        TMemTable old;
        DefineExportTable(old, DbFeatures(212)); // no EBAY, no SONDERVERSAND, MOTARTBEZ 15 wide
        old.Open();
        load(old, file);
        QCOMPARE(old.RecordCount(), 1);
        // The number of stock row 7 is found by name even though the columns around it differ.
        QCOMPARE(old.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), 49);
        // The longer text is cut to the older 15-character column on loading.
        QCOMPARE(old.FieldByName(QStringLiteral("MOTARTBEZ")).AsString(), QStringLiteral("Tür „7“ € ß").left(15));
        QCOMPARE(old.FieldByName(QStringLiteral("INS_DATE")).AsDateTime(),
                 withEbay.FieldByName(QStringLiteral("INS_DATE")).AsDateTime());

        TMemTable current;
        DefineExportTable(current);
        current.Open();
        // When the older table is saved and loaded into the current definition, columns absent
        // from the file, such as EBAY, stay null.
        load(current, save(old));
        QVERIFY(current.FieldByName(QStringLiteral("EBAY")).IsNull());
        QCOMPARE(current.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Tür „7“ € ß"));
    }

    void readerAcceptsWhatOtherWritersProduce()
    {
        // Lower-case names, an unknown column, text longer than the column, flag bytes other than 1.
        QByteArray file = header(4) + descriptor(4, 3, "lager_nr") + descriptor(20, 1, "UNBEKANNT")
                          + descriptor(5, 1, "ES") + descriptor(8, 6, "VKPREIS");
        // In the first row, flag bytes 7, 1, 0xFF and 2 all count as present. "abc" belongs to the
        // unknown column and is skipped by its own length, and "ABCDEFGH" is cut to the three
        // characters of ES.
        file += QByteArray("\x07", 1) + le32(12) + QByteArray("\x01", 1) + le32(3) + "abc" + QByteArray("\xFF", 1)
                + le32(8) + "ABCDEFGH" + QByteArray("\x02", 1) + leDouble(9.5);
        // In the second row, flag 0 marks null. A null text column is just the flag byte with no
        // length, while the null integer and double still take 5 and 9 bytes.
        file += QByteArray("\x00", 1) + le32(0) + QByteArray("\x00", 1) + QByteArray("\x00", 1) + QByteArray(9, '\0');
        TMemTable t;
        t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        t.AddField(QStringLiteral("ES"), FieldType::String, 3);
        t.AddField(QStringLiteral("VKPREIS"), FieldType::Float);
        // FEHLT is not in the file and stays null in both rows.
        t.AddField(QStringLiteral("FEHLT"), FieldType::String, 3);
        t.Open();
        load(t, file);
        // The dump writes 9.5 with the system decimal separator, so the expected text swaps the
        // point for it.
        QCOMPARE(dump(t),
                 (QStringList{QStringLiteral("12|ABC|9.5|<null>").replace(QLatin1Char('.'), SystemDecimalSeparator()),
                              QStringLiteral("<null>|<null>|<null>|<null>")}));
    }

    void damagedFilesGiveAnErrorAndKeepTheRowsReadBefore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // expected text, or empty for any damage message
        QTest::addColumn<int>("rowsKept");
        // Only two columns are declared, so the table's EZL column has no counterpart in the file.
        const QByteArray cols = header(2) + descriptor(4, 3, "LAGER_NR") + descriptor(10, 1, "ES");
        // One complete row: stock number 5 and the text "ok".
        const QByteArray row = QByteArray("\x01", 1) + le32(5) + QByteArray("\x01", 1) + le32(2) + "ok";
        // clang-format off
        QTest::newRow("not an export list")     << QByteArray("PK\x03\x04whatever")                     << QString() << 0;
        QTest::newRow("empty file")             << QByteArray()                                          << QString() << 0;
        QTest::newRow("negative column count")  << header(-1)                                            << QString() << 0;
        QTest::newRow("huge column count")      << header(1 << 30)                                       << QString() << 0;
        QTest::newRow("name over 255 bytes")    << header(1) + descriptor(4, 3, QByteArray(256, 'N'))   << QStringLiteral("The data is incorrect") << 0;
        QTest::newRow("unknown type code")      << header(1) + descriptor(4, 99, "X")                    << QString() << 0;
        QTest::newRow("wrong integer size")     << header(1) + descriptor(3, 3, "X")                     << QString() << 0;
        // A negative text length after one good row fails and keeps that one row.
        QTest::newRow("negative text count")    << cols + row + QByteArray("\x01", 1) + le32(1) + QByteArray("\x01", 1) + le32(-5) << QString() << 1;
        // A length of 1000 with only 2 bytes left fails after two complete rows.
        QTest::newRow("text count past the end")<< cols + row + row + QByteArray("\x01", 1) + le32(1) + QByteArray("\x01", 1) + le32(1000) + "ab" << QString() << 2;
        // A row that ends inside its four-byte number is refused, and the row before it stays.
        QTest::newRow("row cut in a number")    << cols + row + QByteArray("\x01\x05\x00", 3)           << QString() << 1;
        // With zero columns, any bytes after the header count as damage.
        QTest::newRow("rows without columns")   << header(0) + "junk"                                    << QString() << 0;
        // A date-time far beyond any number of milliseconds: must be refused before it is converted.
        QTest::newRow("date-time of 2.8e59 ms") << header(1) + descriptor(8, 11, "EZL") + "\x01" + leDouble(2.80373e59)  << QString() << 0;
        QTest::newRow("date-time of -1e300 ms") << header(1) + descriptor(8, 11, "EZL") + "\x01" + leDouble(-1e300)      << QString() << 0;
        // clang-format on
    }

    void damagedFilesGiveAnErrorAndKeepTheRowsReadBefore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, rowsKept);
        TMemTable t;
        t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        t.AddField(QStringLiteral("ES"), FieldType::String, 10);
        t.AddField(QStringLiteral("EZL"), FieldType::DateTime);
        t.Open();
        // The row "alt" must be gone in every case: damage in the header leaves 0 rows, and damage
        // in a later row leaves only the complete rows before it.
        t.AppendRecord({1, QStringLiteral("alt"), QVariant()});
        try {
            load(t, bytes);
            QFAIL("a damaged file was accepted");
        } catch (const AppError& e) {
            if (!message.isEmpty()) {
                QCOMPARE(e.message(), message);
            }
        }
        QCOMPARE(t.RecordCount(), rowsKept);
        // After a failed load, the table is back in Browse instead of being left mid-insert.
        QCOMPARE(t.CurrentState(), TMemTable::State::Browse);
    }

    void everyTruncationOfAValidFileIsHandled()
    {
        TMemTable out;
        DefineExportTable(out);
        out.Open();
        fillStockRow(out, 1);
        fillStockRow(out, 2);
        const QByteArray full = save(out);
        TMemTable in;
        DefineExportTable(in);
        in.Open();
        // The empty table's save is exactly the header, so its size is the offset where the first
        // row starts.
        const qsizetype headerSize = save(in).size(); // the same columns, no rows
        // Rows 1 and 2 encode to the same size, because their texts have equal length, so half of
        // the rest is one row.
        const qsizetype rowSize = (full.size() - headerSize) / 2;
        for (qsizetype cut = 0; cut < full.size(); ++cut) {
            // Only a cut right after the header or after a whole row is a valid file; cut 0, an
            // empty file, counts as damage.
            const bool atRowBoundary = cut >= headerSize && (cut - headerSize) % rowSize == 0;
            bool failed = false;
            try {
                load(in, full.left(cut));
            } catch (const AppError&) {
                failed = true;
            }
            QVERIFY2(failed != atRowBoundary, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            // Rows before the cut stay: for example, a cut rowSize + 3 bytes after the header
            // fails and keeps 1 row.
            QCOMPARE(in.RecordCount(), cut < headerSize ? 0 : static_cast<int>((cut - headerSize) / rowSize));
        }
    }

    void savingIntoAnImpossiblePlaceFailsAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        TMemTable t;
        DefineExportTable(t);
        t.Open();
        fillStockRow(t, 1);
        // A save into a folder that does not exist throws instead of creating the folder.
        QVERIFY_THROWS_EXCEPTION(AppError, t.SaveToBinaryFile(dir.filePath(QStringLiteral("fehlt/lager.dat"))));
        // A folder standing where the file should go.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lager.dat")));
        QVERIFY_THROWS_EXCEPTION(AppError, t.SaveToBinaryFile(dir.filePath(QStringLiteral("lager.dat"))));
        // The failed save leaves the folder standing where the file would go.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("lager.dat"))).isDir());
    }
};

QTEST_GUILESS_MAIN(TestBinaryTableFile)
#include "tst_binary_table_file.moc"

/*
 * Pins the column definitions of the search table and the export list for several database
 * versions against a text file of expected lines, and checks how the search table computes
 * LAST_MODIFIED. describe turns each field into one pipe-separated line. expectedBlocks splits the
 * file into blocks keyed by their bracketed headers, such as "search 212". The test compares the
 * two line by line.
 */
#include "search/search_tables.h"
#include "table/mem_table.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

namespace {

// One line per column: everything a writer, a grid or a saved export list reads of its definition.
QStringList describe(const TMemTable& table)
{
    QStringList lines;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const Field& f = table.Fields(i);
        // Eight parts per field: name, type, size, computed or stored, internal or "-", display
        // label, tag and display format.
        lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                         .arg(f.FieldName(), fieldTypeName(f.DataType()))
                         .arg(f.Size())
                         .arg(f.Calculated() ? QStringLiteral("computed") : QStringLiteral("stored"))
                         .arg(f.Internal() ? QStringLiteral("internal") : QStringLiteral("-"))
                         .arg(f.DisplayLabel())
                         .arg(f.Tag())
                         .arg(f.DisplayFormat()));
    }
    return lines;
}

// The expected definitions, one block per table and database version ("[search 212]" and its lines).
QHash<QString, QStringList> expectedBlocks()
{
    QFile file(QStringLiteral(PORTELO_TEST_DATA "/stock_table_columns.txt"));
    // An unreadable file gives an empty hash, which the test reports as missing rather than
    // failing on each block.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QHash<QString, QStringList> blocks;
    QString current;
    // Empty lines are skipped; lines that come before the first header go into the block with an
    // empty key.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('['))) {
            // Drops the first and last character, so "[search 212]" becomes "search 212".
            current = line.mid(1, line.size() - 2);
        } else {
            blocks[current].append(line);
        }
    }
    return blocks;
}

} // namespace

// The search result and the export list as the parts database's version shapes them, pinned column by column:
// saved export lists, the grids and the writers rely on names, kinds, widths and order.
class TestStockTableColumns : public QObject
{
    Q_OBJECT

private slots:
    void tablesMatchTheirPinnedDefinition_data()
    {
        QTest::addColumn<int>("version");
        // clang-format off
        QTest::newRow("190 (stock procedure without parameter)") << 190;
        QTest::newRow("212 (no eBay numbers)")                   << 212;
        QTest::newRow("213 (eBay numbers)")                      << 213;
        QTest::newRow("214 (stock yards)")                       << 214;
        QTest::newRow("215 (long engine names)")                 << 215;
        QTest::newRow("225 (special shipping)")                  << 225;
        QTest::newRow("284 (current)")                           << 284;
        // clang-format on
    }

    void tablesMatchTheirPinnedDefinition()
    {
        QFETCH(int, version);
        const QHash<QString, QStringList> expected = expectedBlocks();
        QVERIFY2(!expected.isEmpty(), "stock_table_columns.txt is missing or empty");

        TMemTable search;
        DefineSearchTable(search, DbFeatures(version));
        TMemTable list;
        DefineExportList(list, DbFeatures(version));
        for (const auto& [name, table] : {std::pair<QString, TMemTable*>{QStringLiteral("search"), &search},
                                          std::pair<QString, TMemTable*>{QStringLiteral("export"), &list}}) {
            // For example "export 215", matching a header in the file.
            const QString block = QStringLiteral("%1 %2").arg(name).arg(version);
            QVERIFY2(expected.contains(block), qPrintable(block + QStringLiteral(" is not pinned")));
            const QStringList actual = describe(*table);
            const QStringList& want = expected[block];
            // Lines are compared pairwise up to the shorter list first, so the first differing
            // column is reported before a difference in count.
            for (qsizetype i = 0; i < std::min(actual.size(), want.size()); ++i) {
                QCOMPARE(actual[i], want[i]);
            }
            QCOMPARE(actual.size(), want.size());
        }
    }

    // The search result computes LAST_MODIFIED from the change dates; the export list stores it.
    void searchResultComputesLastModified_data()
    {
        QTest::addColumn<QVariant>("inserted");
        QTest::addColumn<QVariant>("updated");
        QTest::addColumn<QVariant>("lastModified");
        // UTC times keep the comparison independent of the local time zone.
        const QDateTime in(QDate(2024, 3, 1), QTime(8, 0), QTimeZone::utc());
        const QDateTime up(QDate(2025, 6, 2), QTime(9, 30), QTimeZone::utc());
        // clang-format off
        QTest::newRow("neither date")   << QVariant()   << QVariant()   << QVariant();
        QTest::newRow("inserted only")  << QVariant(in) << QVariant()   << QVariant(in);
        QTest::newRow("updated wins")   << QVariant(in) << QVariant(up) << QVariant(up);
        // clang-format on
    }

    void searchResultComputesLastModified()
    {
        QFETCH(QVariant, inserted);
        QFETCH(QVariant, updated);
        QFETCH(QVariant, lastModified);
        TMemTable search;
        DefineSearchTable(search, DbFeatures(284));
        search.Open();
        // Only LAGER_NR and the given dates are set; dates that are missing stay null.
        search.Append();
        search.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(1);
        if (inserted.isValid()) {
            search.FieldByName(QStringLiteral("INS_DATE")).SetAsDateTime(inserted.toDateTime());
        }
        if (updated.isValid()) {
            search.FieldByName(QStringLiteral("UPD_DATE")).SetAsDateTime(updated.toDateTime());
        }
        search.Post();
        // The row is read back after posting, so the computed value comes from the stored row.
        search.First();
        const Field& modified = search.FieldByName(QStringLiteral("LAST_MODIFIED"));
        // LAST_MODIFIED is null exactly when neither date was set; otherwise it equals the update
        // date if there is one, else the insert date.
        QCOMPARE(modified.IsNull(), !lastModified.isValid());
        if (lastModified.isValid()) {
            QCOMPARE(modified.AsDateTime(), lastModified.toDateTime());
        }
    }
};

QTEST_GUILESS_MAIN(TestStockTableColumns)
#include "tst_stock_table_columns.moc"

/*
 * Exercises TMemTableModel as a Qt item model over a TMemTable. It checks that the model mirrors
 * the table's edits, inserts, sorted moves, deletions, bulk loads, filters and structure changes,
 * and that it switches to another table or drops its table cleanly. QAbstractItemModelTester
 * watches the model throughout for breaches of the item-model contract. A data-driven test checks
 * what each role returns per field type. A third test covers header captions and the opt-in
 * editing path, which writes through the table and leaves it in Browse when the table refuses.
 */
#include "app/app_error.h"
#include "table/display_format.h"
#include "table/mem_table.h"
#include "table/mem_table_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

// Five fields of mixed types; the display label on LAGER_NR and the patterns on VKPREIS and EZL
// are what the header and role tests expect the model to show.
void defineParts(TMemTable& t)
{
    t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer).SetDisplayLabel(QStringLiteral("Nummer"));
    t.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 20);
    t.AddField(QStringLiteral("VKPREIS"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.00"));
    t.AddField(QStringLiteral("EZL"), FieldType::DateTime).SetDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    t.AddField(QStringLiteral("LP_KFZ"), FieldType::SmallInt);
}

// Fills only the first three fields in order; EZL and LP_KFZ stay null.
void add(TMemTable& t, int nr, const QString& name, double price = 1.0)
{
    t.AppendRecord({nr, name, price});
}

// Reads column 0 under EditRole for each row, so the lists compare typed integers rather than
// formatted text.
QList<int> modelNumbers(const QAbstractItemModel& m)
{
    QList<int> out;
    for (int r = 0; r < m.rowCount(); ++r) {
        out.append(m.data(m.index(r, 0), Qt::EditRole).toInt());
    }
    return out;
}

} // namespace

class TestMemTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Waits until no top-level widget is left, so a test cannot pass while leaving a window open.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void followsEveryChangeOfTheTable()
    {
        TMemTable t;
        defineParts(t);
        TMemTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetTable(&t);
        // The fields exist but the table is not open yet, so the model shows no rows.
        QCOMPARE(model.rowCount(), 0); // closed
        t.Open();
        add(t, 10, QStringLiteral("Tür"));
        add(t, 30, QStringLiteral("Haube"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // RecNo is one-based: record 1 is row 0, the row that dataChanged must name.
        t.SetRecNo(1);
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Tür links"));
        t.Post();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Tür links"));

        // With a sort field set, number 20 is placed between 10 and 30, so rowsInserted reports
        // first row 1 rather than the end.
        t.SetSortField(QStringLiteral("LAGER_NR"));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        add(t, 20, QStringLiteral("Spiegel")); // kept order: arrives in the middle
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(modelNumbers(model), (QList<int>{10, 20, 30}));

        // Record 1 holds 10; raising its sort key to 40 must move the row to the end, not just
        // repaint it in place.
        t.SetRecNo(1);
        t.Edit();
        t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(40); // the key moves the row to the end
        t.Post();
        QCOMPARE(modelNumbers(model), (QList<int>{20, 30, 40}));

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Record 2 of the sorted view {20, 30, 40} is 30; argument 1 of rowsRemoved is the first
        // removed row, here 1.
        t.SetRecNo(2);
        t.Delete();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(modelNumbers(model), (QList<int>{20, 40}));

        // Bulk loading with display updates off ends in one reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // While controls are disabled the model receives no row signals for the 50 appends;
        // enabling them must give exactly one reset, taking the count from 2 to 52.
        t.DisableControls();
        for (int i = 0; i < 50; ++i) {
            add(t, 100 + i, QStringLiteral("Teil"));
        }
        QCOMPARE(model.rowCount(), 2); // the model keeps its last state meanwhile
        t.EnableControls();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 52);

        t.SetFilter(
            [](const TMemTable& table) { return table.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() < 100; });
        // Keeps only numbers below 100, which hides all 50 bulk rows and leaves 20 and 40.
        t.SetFiltered(true);
        QCOMPARE(modelNumbers(model), (QList<int>{20, 40}));
        t.SetRecNo(1);
        // Record 1 of the filtered view is 20; after the delete only 40 is left.
        t.Delete(); // filtered view: a reset
        QCOMPARE(modelNumbers(model), (QList<int>{40}));
        t.SetFiltered(false);

        t.EmptyTable();
        QCOMPARE(model.rowCount(), 0);

        // A new structure while closed: the reopening brings the new columns.
        t.Close();
        // The fields are replaced while the table is closed; reopening makes the model take on the
        // single column A.
        t.ClearFields();
        t.AddField(QStringLiteral("A"), FieldType::Integer);
        t.Open();
        t.AppendRecord({7});
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(modelNumbers(model), (QList<int>{7}));

        TMemTable other;
        defineParts(other);
        other.Open();
        add(other, 1, QStringLiteral("x"));
        // Switching resets the model to the other table's five columns and stops it following t,
        // so the append to t leaves the row count at 1.
        model.SetTable(&other);
        QCOMPARE(model.columnCount(), 5);
        t.AppendRecord({8}); // the old table is no longer heard
        QCOMPARE(model.rowCount(), 1);
        // With no table the model is empty in both dimensions.
        model.SetTable(nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void rolesShowFormattedTextTypedValuesAndPictures_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QVariant>("edit");
        QTest::addColumn<bool>("rightAligned");

        // The same moment as the record appended in the test function, in UTC, so the EditRole
        // value compares equal.
        const QDateTime ezl(QDate(2003, 4, 1), QTime(12, 30), QTimeZone::utc());
        // clang-format off
        QTest::newRow("integer")      << 0 << "4711"                                           << QVariant(4711)                           << true;
        QTest::newRow("text")         << 1 << "Außenspiegel"                                   << QVariant(QStringLiteral("Außenspiegel")) << false;
        // The expected text comes from FormatFloatPattern itself, so this row checks that the
        // model applies the field's pattern, whatever the locale's decimal separator.
        QTest::newRow("float format") << 2 << FormatFloatPattern(QStringLiteral("0.00"), 92.5) << QVariant(92.5)                           << true;
        QTest::newRow("date format")  << 3 << "01.04.2003"                                     << QVariant(ezl)                            << false;
        // Picture column: no text, the raw -1 under EditRole, and an icon under DecorationRole.
        QTest::newRow("picture -1")   << 4 << ""                                               << QVariant(-1)                             << false;
        // clang-format on
    }

    void rolesShowFormattedTextTypedValuesAndPictures()
    {
        QFETCH(int, column);
        QFETCH(QString, display);
        QFETCH(QVariant, edit);
        QFETCH(bool, rightAligned);

        TMemTable t;
        defineParts(t);
        t.Open();
        t.AppendRecord({4711,
                        QStringLiteral("Außenspiegel"),
                        92.5,
                        QDateTime(QDate(2003, 4, 1), QTime(12, 30), QTimeZone::utc()),
                        -1});
        // Only LAGER_NR is given; the other four fields of record 2 are left empty.
        t.AppendRecord({4712}); // nulls and a 0 in the picture column
        TMemTableModel model;
        model.SetTable(&t);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        // The test expects this icon as DecorationRole for column 4 on row 0 but not on row 1.
        model.SetColumnPicture(4, QIcon(pixmap));

        QCOMPARE(model.data(model.index(0, column)).toString(), display);
        QCOMPARE(model.data(model.index(0, column), Qt::EditRole), edit);
        QCOMPARE(model.data(model.index(0, column), Qt::DecorationRole).isValid(), column == 4);
        const QVariant alignment = model.data(model.index(0, column), Qt::TextAlignmentRole);
        // Numeric columns must be right aligned; the text, date and picture columns give either no
        // alignment or one without AlignRight.
        QCOMPARE(alignment.isValid() && (alignment.value<Qt::Alignment>() & Qt::AlignRight), rightAligned);
        // Column 0 is skipped because row 1 holds 4712 there.
        if (column != 0) {
            QCOMPARE(model.data(model.index(1, column)).toString(), QString());
            QVERIFY(!model.data(model.index(1, column), Qt::DecorationRole).isValid());
        }
        // The last append left the cursor on record 2, and reading cells must not move it.
        QCOMPARE(t.RecNo(), 2); // reading cells leaves the cursor
    }

    void headersAndEditableColumns()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        add(t, 1, QStringLiteral("Tür"), 5);
        TMemTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetTable(&t);
        // Without a caption, the header shows the field's display label.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nummer")); // the display label
        model.SetColumnCaption(1, QStringLiteral("Bezeichnung"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));

        // Columns are read-only until enabled, and setData fails on them.
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("neu")));
        model.SetColumnEditable(1, true);
        model.SetColumnEditable(2, true);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("neu")));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("neu"));
        // The float field rejects text that is no number: setData returns false, the table is back
        // in Browse and the old 5.0 is kept.
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("keine Zahl"))); // the table refuses
        QCOMPARE(t.CurrentState(), TMemTable::State::Browse);
        QCOMPARE(model.data(model.index(0, 2), Qt::EditRole), QVariant(5.0));

        // A BeforePost hook that throws makes the post fail; setData must return false, leave the
        // table in Browse and keep "neu".
        t.SetBeforePost([](TMemTable&) { throw AppError(QStringLiteral("nein")); });
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("anders")));
        QCOMPARE(t.CurrentState(), TMemTable::State::Browse);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("neu"));
    }
};

QTEST_MAIN(TestMemTableModel)
#include "tst_mem_table_model.moc"

/*
 * Exercises two bulk operations of TMemTable: deleting a set of view positions in one call, and
 * exchanging all records with another table of the same structure. Each test builds tables with
 * defineParts and fill, then compares the LAGER_NR sequence that numbers reads against an expected
 * list. A ModelLikeListener keeps its own row count, updated only from insert, remove and reset
 * notifications. It records a fault string whenever a notice would leave a view inconsistent, so
 * an empty fault list means the notifications came in a sound order with sound counts.
 */
#include "app/app_error.h"
#include "table/mem_table.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// Two data columns plus the record id column; the swap test reads that column as RecId.
void defineParts(TMemTable& t)
{
    t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
    t.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 20);
    t.AddRecIdField();
}

// Appends count records numbered from first, each with a matching name; e.g. count 3 and first 100
// give 100, 101, 102.
void fill(TMemTable& t, int count, int first = 1)
{
    for (int i = 0; i < count; ++i) {
        t.AppendRecord({first + i, QStringLiteral("Teil %1").arg(first + i)});
    }
}

// Walks from First to Eof, so it moves the cursor and, while a filter is active, sees only the
// rows in view.
QList<int> numbers(TMemTable& t)
{
    QList<int> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.append(t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger());
    }
    return out;
}

/**
 * Follows the table as the grid's model does and fails on what would break a
 * view: a removal outside the rows it knows, a count after a removal that does
 * not match, a notice between a reset's two halves.
 */
class ModelLikeListener : public TMemTableListener
{
public:
    explicit ModelLikeListener(TMemTable& t)
        : m_table(t)
        , m_rows(t.RecordCount())
    {
        t.AddListener(this);
    }
    ~ModelLikeListener() override { m_table.RemoveListener(this); }

    void rowsAboutToBeInserted(int, int last) override { m_pending = -(last + 1); }
    // After an insert the count is taken from the table rather than derived, so inserts are not
    // checked.
    void rowsInserted() override { m_rows = m_table.RecordCount(); }
    void rowsAboutToBeRemoved(int first, int last) override
    {
        // A removal must not fall inside a reset and must lie within the known rows; e.g. with 200
        // known rows, 195..199 passes and 195..200 fails.
        check(m_resetDepth == 0 && first >= 0 && first <= last && last < m_rows, "removal outside the known rows");
        // The table must still hold every known row when the removal is announced, as a view model
        // needs.
        check(m_table.RecordCount() == m_rows, "rows gone before the removal was announced");
        m_pending = last - first + 1;
        ++removals;
    }
    void rowsRemoved() override
    {
        // After the removal the table must have shrunk by exactly the announced range.
        check(m_table.RecordCount() == m_rows - m_pending, "row count after a removal does not match");
        m_rows = m_table.RecordCount();
    }
    void rowChanged(int row) override { check(row >= 0 && row < m_rows, "change of an unknown row"); }
    void aboutToReset() override { ++m_resetDepth; }
    // Resets may nest; only the outermost one takes the new count and is counted as a reset.
    void reset() override
    {
        check(m_resetDepth > 0, "reset without its announcement");
        if (--m_resetDepth == 0) {
            m_rows = m_table.RecordCount();
            ++resets;
        }
    }

    int rows() const { return m_rows; }
    int removals = 0;
    int resets = 0;
    QStringList faults;

private:
    // Faults are gathered here and inspected by the test afterwards instead of failing inside a
    // notification.
    void check(bool ok, const char* what)
    {
        if (!ok) {
            faults << QLatin1String(what);
        }
    }

    TMemTable& m_table;
    int m_rows;
    int m_pending = 0;
    int m_resetDepth = 0;
};

} // namespace

class TestMemTableBulk : public QObject
{
    Q_OBJECT

private slots:
    // filtered makes view positions differ from record positions; the all-rows case must leave an
    // empty table.
    void deleteRecordsRemovesExactlyTheChosenRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("filtered");
        // clang-format off
        QTest::newRow("few runs: removals")          << 200  << 5    << false;
        QTest::newRow("many runs: one reset")        << 5000 << 2500 << false;
        QTest::newRow("all rows")                    << 300  << 300  << false;
        QTest::newRow("filtered view, positions")    << 1000 << 200  << true;
        // clang-format on
    }

    void deleteRecordsRemovesExactlyTheChosenRows()
    {
        QFETCH(int, rows);
        QFETCH(int, chosen);
        QFETCH(bool, filtered);
        TMemTable t;
        defineParts(t);
        t.Open();
        fill(t, rows);
        if (filtered) {
            // Only odd numbers are in view: view positions are not record positions.
            t.SetFilter([](const TMemTable& x) { return x.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() % 2; });
            t.SetFiltered(true);
        }
        QList<int> expected = numbers(t);
        const int inView = static_cast<int>(expected.size());

        // A fixed seed makes the chosen positions the same on every run.
        QRandomGenerator random(4711);
        QList<int> positions;
        QList<int> all(inView);
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), random);
        // The first chosen entries of a shuffled 0..inView-1 are distinct and all in range.
        positions = all.mid(0, chosen);
        // Duplicates and positions outside the view are ignored.
        positions << positions.value(0) << -1 << inView;
        // Only the first chosen entries are real targets; removing them in descending order keeps
        // the later indices valid, e.g. removing 7 and then 2 leaves index 2 on the same element.
        QList<int> doomed = positions.mid(0, chosen);
        std::sort(doomed.begin(), doomed.end(), std::greater<>());
        for (const int pos : doomed) {
            expected.removeAt(pos);
        }

        // Attached after filling and filtering, so its starting count is the rows in view.
        ModelLikeListener listener(t);
        t.Locate(QStringLiteral("LAGER_NR"), 1); // builds the locate index, which must not survive
        // The result counts only distinct in-range positions, hence chosen and not the three
        // extras.
        QCOMPARE(t.DeleteRecords(positions), chosen);
        QVERIFY2(listener.faults.isEmpty(), qPrintable(listener.faults.join(QLatin1String("; "))));
        QCOMPARE(listener.rows(), t.RecordCount());
        QCOMPARE(t.RecordCount(), inView - chosen);
        // After the deletion the cursor is expected on the first record, or 0 when nothing is
        // left.
        QCOMPARE(t.RecNo(), t.RecordCount() > 0 ? 1 : 0);
        QCOMPARE(numbers(t), expected);
        if (!expected.isEmpty()) {
            const int last = expected.last();
            // Finding the last survivor shows that the locate index built before the deletion
            // gives no stale position.
            QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), last));
            QCOMPARE(t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), last);
        }
        if (!filtered && chosen < rows) {
            // Unfiltered, view position p holds number p+1 because fill starts at 1, so all[0]+1
            // is the first deleted number.
            QVERIFY(!t.Locate(QStringLiteral("LAGER_NR"), all.value(0) + 1)); // the first chosen row is gone
        }
    }

    // An aborting before-delete handler would stop any deletion it ran for; both records still go
    // and asked stays 0, so DeleteRecords never calls it. With 10 rows, position 10 is already out
    // of range.
    void deleteRecordsSkipsTheBeforeDeleteEventAndIgnoresNothingToDo()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        fill(t, 10);
        int asked = 0;
        t.SetBeforeDelete([&](TMemTable&) {
            ++asked;
            throw EAbort();
        });
        QCOMPARE(t.DeleteRecords({}), 0);
        QCOMPARE(t.DeleteRecords({-5, 10, 99}), 0);
        QCOMPARE(t.DeleteRecords({0, 1}), 2);
        QCOMPARE(asked, 0);
        QCOMPARE(t.RecordCount(), 8);
    }

    void swapRowsExchangesRecordsAndKeepsEachTablesListeners()
    {
        TMemTable a;
        TMemTable b;
        defineParts(a);
        defineParts(b);
        a.Open();
        b.Open();
        fill(a, 3, 100);
        fill(b, 5, 200);
        ModelLikeListener la(a);
        ModelLikeListener lb(b);
        a.Append(); // a pending insert is posted first and travels with its records
        a.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(103);
        a.SwapRows(b);
        // a's pending record 103 moved to b with the rest, and each listener saw one reset
        // carrying its own table's new count.
        QCOMPARE(numbers(a), QList<int>({200, 201, 202, 203, 204}));
        QCOMPARE(numbers(b), QList<int>({100, 101, 102, 103}));
        QCOMPARE(la.resets, 1);
        QCOMPARE(lb.resets, 1);
        QCOMPARE(la.rows(), 5);
        QCOMPARE(lb.rows(), 4);
        QVERIFY(la.faults.isEmpty() && lb.faults.isEmpty());
        // Record ids stay unique in the table the records went to.
        a.AppendRecord({205});
        QList<int> ids;
        for (a.First(); !a.Eof(); a.Next()) {
            ids << a.FieldByName(QStringLiteral("RecId")).AsInteger();
        }
        // The set is as large as the list only if no id repeats.
        QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), ids.size());
    }

    void swapRowsRefusesTablesOfAnotherStructure()
    {
        TMemTable a;
        TMemTable b;
        defineParts(a);
        b.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        b.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 30); // another width
        a.Open();
        b.Open();
        fill(a, 2);
        b.AppendRecord({9, QStringLiteral("x")});
        // A width of 20 against 30 is enough to throw AppError, and neither table's records
        // change.
        QVERIFY_THROWS_EXCEPTION(AppError, a.SwapRows(b));
        QCOMPARE(numbers(a), QList<int>({1, 2}));
        QCOMPARE(numbers(b), QList<int>({9}));
    }
};

QTEST_GUILESS_MAIN(TestMemTableBulk)
#include "tst_mem_table_bulk.moc"

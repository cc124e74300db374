/*
 * Exercises TMemTable, an in-memory table whose cursor moves over records and whose fields are
 * read and written by name or by index. Structure such as fields, widths and calculated fields is
 * set while the table is closed. After Open, Append or Edit opens a record buffer that the field
 * setters write, and Post stores it while Cancel drops it. Hooks such as BeforePost, BeforeDelete
 * and OnCalcFields run along this path. The slots cover value kinds and nulls, cursor moves during
 * deletes, record IDs, Locate, kept sort order with built-in rows, filters, cell reads, display
 * formats, listener notifications and the change count.
 */
#include "app/app_error.h"
#include "table/display_format.h"
#include "table/mem_table.h"

#include <QBuffer>
#include <QTest>
#include <QTimeZone>

namespace {

// A small stock-like table: number, name, price, quantity, date, memo.
void defineParts(TMemTable& t)
{
    t.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
    t.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 10);
    t.AddField(QStringLiteral("VKPREIS"), FieldType::Float);
    t.AddField(QStringLiteral("ANZAHL"), FieldType::SmallInt);
    t.AddField(QStringLiteral("EZL"), FieldType::DateTime);
    t.AddField(QStringLiteral("PART_PROPERTIES"), FieldType::Memo);
    // The internal record ID column is numbered 1, 2, 3 in insertion order, and a number freed by
    // a delete is not reused.
    t.AddRecIdField();
}

// Appends and posts one record with only number, name and price set; ANZAHL, EZL and
// PART_PROPERTIES stay null.
void add(TMemTable& t, int nr, const QString& name, double price = 1.0)
{
    t.Append();
    t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(nr);
    t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(name);
    t.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(price);
    t.Post();
}

// Walks from the first visible record to Eof, so the cursor ends past the last record.
QList<int> numbers(TMemTable& t)
{
    QList<int> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.append(t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger());
    }
    return out;
}

} // namespace

class TestMemTable : public QObject
{
    Q_OBJECT

private slots:
    void valuesRoundTripByKindAndNullsStayApart()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("lager_nr")).SetAsInteger(4711); // names without regard to case
        // An empty string that was set counts as a value, unlike a field left untouched.
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QString());
        t.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(92.44);
        t.FieldByName(QStringLiteral("ANZAHL")).SetAsInteger(-3);
        t.FieldByName(QStringLiteral("EZL"))
            .SetAsDateTime(QDateTime(QDate(2003, 4, 1), QTime(12, 30), QTimeZone::utc()));
        t.FieldByName(QStringLiteral("PART_PROPERTIES")).SetAsString(QStringLiteral("Farbe=Rot;Größe=€ 5"));
        t.Post();
        t.Append();
        t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(4712);
        t.Post();

        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), 4711);
        QVERIFY2(!t.FieldByName(QStringLiteral("ETEIL_BEZ")).IsNull(), "an empty text that was set is a value");
        QCOMPARE(t.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 92.44);
        QCOMPARE(t.FieldByName(QStringLiteral("ANZAHL")).AsInteger(), -3);
        QCOMPARE(t.FieldByName(QStringLiteral("EZL")).AsDateTime(),
                 QDateTime(QDate(2003, 4, 1), QTime(12, 30), QTimeZone::utc()));
        QCOMPARE(t.FieldByName(QStringLiteral("PART_PROPERTIES")).AsString(), QStringLiteral("Farbe=Rot;Größe=€ 5"));
        // AsBytes gives the memo with one byte for each character, as listed here.
        QCOMPARE(t.FieldByName(QStringLiteral("PART_PROPERTIES")).AsBytes(),
                 QByteArrayView("Farbe=Rot;Gr\xF6\xDF"
                                "e=\x80 5"));

        t.Next();
        // Fields never set on the second record are null with an invalid Value, yet AsFloat gives
        // 0.0 and AsString an empty string.
        for (const char* name : {"ETEIL_BEZ", "VKPREIS", "ANZAHL", "EZL", "PART_PROPERTIES"}) {
            QVERIFY2(t.FieldByName(QLatin1String(name)).IsNull(), name);
            QVERIFY(!t.FieldByName(QLatin1String(name)).Value().isValid());
        }
        QCOMPARE(t.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 0.0);
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QString());
    }

    void textIsCutToItsWidthAndOutOfRangeIntegersAreRefused()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        t.Append();
        // ETEIL_BEZ is 10 wide, so "Außenspiegel links" keeps its first 10 characters, and Post
        // keeps them too.
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Außenspiegel links"));
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Außenspieg"));
        // 40000 does not fit the small integer column, and a text that is not a number is refused,
        // while the blanks around " 12 " are accepted.
        QVERIFY_THROWS_EXCEPTION(AppError, t.FieldByName(QStringLiteral("ANZAHL")).SetAsInteger(40000));
        QVERIFY_THROWS_EXCEPTION(AppError, t.FieldByName(QStringLiteral("ANZAHL")).SetAsString(QStringLiteral("x")));
        t.FieldByName(QStringLiteral("ANZAHL")).SetAsString(QStringLiteral(" 12 "));
        QCOMPARE(t.FieldByName(QStringLiteral("ANZAHL")).AsInteger(), 12);
        t.Post();
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Außenspieg"));
    }

    void editCancelAndWritingOutsideEditing()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        add(t, 1, QStringLiteral("Tür"));
        // Outside Append or Edit, any field write throws AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("x")));
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Haube"));
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Haube"));
        // Cancel drops the edit buffer, and the stored text comes back.
        t.Cancel();
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Tür"));
        t.Edit();
        // Clear makes the field null, and the implicit post on Next stores that null.
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).Clear();
        t.Next(); // moving posts the edit
        QVERIFY(t.FieldByName(QStringLiteral("ETEIL_BEZ")).IsNull());
        QCOMPARE(t.RecordCount(), 1);
    }

    void deletingWhileWalkingVisitsEveryRecordOnce()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        for (int i = 1; i <= 10; ++i) {
            add(t, i, QStringLiteral("Teil"));
        }
        // Remove the even numbers, the way the stock check walks the list.
        int visited = 0;
        t.First();
        while (!t.Eof()) {
            ++visited;
            // Delete leaves the cursor on the following record, so Next is called only when
            // nothing was deleted; otherwise every second record would be skipped.
            if (t.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() % 2 == 0) {
                t.Delete();
            } else {
                t.Next();
            }
        }
        QCOMPARE(visited, 10);
        QCOMPARE(numbers(t), (QList<int>{1, 3, 5, 7, 9}));

        // Deleting the first record until none is left.
        t.First();
        // Each delete of the first record leaves the cursor on the new first one, so the loop
        // needs no move.
        while (!t.IsEmpty()) {
            t.Delete();
        }
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(t.Eof() && t.Bof());
        QCOMPARE(t.RecNo(), 0);
    }

    void beforeDeleteAndBeforePostCanRefuse()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        add(t, 1, QStringLiteral("a"));
        // A hook that throws EAbort stops the delete, and the record stays.
        t.SetBeforeDelete([](TMemTable&) { throw EAbort(); });
        QVERIFY_THROWS_EXCEPTION(EAbort, t.Delete());
        QCOMPARE(t.RecordCount(), 1);
        t.SetBeforePost([](TMemTable& table) {
            if (table.FieldByName(QStringLiteral("LAGER_NR")).IsNull()) {
                throw AppError(QStringLiteral("Lagernummer fehlt"));
            }
        });
        t.Append();
        // The refused Post keeps the table in Insert with the new record unstored; Cancel then
        // drops it, leaving one record.
        QVERIFY_THROWS_EXCEPTION(AppError, t.Post());
        QCOMPARE(t.CurrentState(), TMemTable::State::Insert);
        t.Cancel();
        QCOMPARE(t.RecordCount(), 1);
    }

    void recIdIsAssignedOnInsertAndStaysWithTheRecord()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        add(t, 10, QStringLiteral("a"));
        add(t, 20, QStringLiteral("b"));
        add(t, 30, QStringLiteral("c"));
        t.First();
        // After record 10 is deleted, the cursor is on 20, whose RecId is still 2.
        t.Delete();
        QCOMPARE(t.FieldByName(QStringLiteral("RecId")).AsInteger(), 2);
        QVERIFY(t.FieldByName(QStringLiteral("RecId")).Internal());
        // Writing RecId throws even during Edit; the Cancel below ends that edit.
        QVERIFY_THROWS_EXCEPTION(AppError, [&] {
            t.Edit();
            t.FieldByName(QStringLiteral("RecId")).SetAsInteger(5);
        }());
        t.Cancel();
        add(t, 40, QStringLiteral("d"));
        // The new record gets 4, not the freed 1, and as the third remaining record it has RecNo
        // 3.
        QCOMPARE(t.FieldByName(QStringLiteral("RecId")).AsInteger(), 4);
        QCOMPARE(t.RecNo(), 3);
    }

    void locateFindsTheFirstMatch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("expectedRecNo"); // 0: not found
        // clang-format off
        QTest::newRow("integer")               << "LAGER_NR"  << QVariant(30)           << false << false << 3;
        QTest::newRow("integer missing")       << "LAGER_NR"  << QVariant(99)           << false << false << 0;
        QTest::newRow("first of duplicates")   << "ETEIL_BEZ" << QVariant("Tür")       << false << false << 1;
        QTest::newRow("case matters")          << "ETEIL_BEZ" << QVariant("TÜR")       << false << false << 0;
        QTest::newRow("case ignored")          << "ETEIL_BEZ" << QVariant("TÜR")       << true  << false << 1;
        QTest::newRow("partial")               << "ETEIL_BEZ" << QVariant("Hau")       << false << true  << 2;
        QTest::newRow("float")                 << "VKPREIS"   << QVariant(2.5)         << false << false << 2;
        QTest::newRow("null")                  << "ANZAHL"    << QVariant()            << false << false << 1;
        QTest::newRow("number as text")        << "LAGER_NR"  << QVariant("20")        << false << false << 2;
        // clang-format on
    }

    void locateFindsTheFirstMatch()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, expectedRecNo);
        TMemTable t;
        defineParts(t);
        t.Open();
        add(t, 10, QStringLiteral("Tür"), 1.0);
        add(t, 20, QStringLiteral("Haube"), 2.5);
        add(t, 30, QStringLiteral("Tür"), 3.0);
        // The cursor starts on the last record, so a hit on record 1 or 2 proves that Locate
        // searches from the start, not from the cursor.
        t.Last();
        // The braced options are case-insensitive and partial; partial lets "Hau" match "Haube".
        const bool found = t.Locate(field, value, {caseInsensitive, partial});
        QCOMPARE(found, expectedRecNo > 0);
        if (found) {
            QCOMPARE(t.RecNo(), expectedRecNo);
        } else {
            QCOMPARE(t.RecNo(), 3); // a failed search does not move
        }
    }

    void locateStaysRightWhileRecordsComeAndGo()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        for (int i = 1; i <= 1000; ++i) {
            add(t, i, QStringLiteral("x"));
        }
        // The later calls must find records correctly after appends, a duplicate, a delete and an
        // edit made since this first search.
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 500));
        add(t, 1001, QStringLiteral("y")); // appended after the index exists
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 1001));
        QCOMPARE(t.RecNo(), 1001);
        add(t, 500, QStringLiteral("dup"));
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 500));
        // The duplicate at position 1002 loses to the original at 500.
        QCOMPARE(t.RecNo(), 500); // still the first one
        t.First();
        t.Delete();
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 500));
        // Deleting record 1 shifts number 500 to position 499.
        QCOMPARE(t.RecNo(), 499);
        t.Edit();
        t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(7000);
        t.Post();
        // The edit moved the original 500 to 7000, so only "dup" still matches; number 1 was
        // deleted.
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 500));
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("dup"));
        QVERIFY(!t.Locate(QStringLiteral("LAGER_NR"), 1));
    }

    void keptOrderedTableIsStableAndReordersOnEdit()
    {
        TMemTable t;
        t.AddField(QStringLiteral("VERSANDKOSTEN_ID"), FieldType::Integer);
        t.AddField(QStringLiteral("VERSANDKOSTEN"), FieldType::Float);
        // With a sort field, the table keeps its records ordered by VERSANDKOSTEN, and the
        // built-in rows are put in at Open.
        t.SetSortField(QStringLiteral("VERSANDKOSTEN"));
        t.SetBuiltInRows({{0, 0.0}, {7, 13.0}, {6, 5.5}});
        t.Open();
        t.AppendRecord({100, 5.5}); // equal to a built-in step: after it
        t.AppendRecord({101, 6.9});
        QList<int> ids;
        for (t.First(); !t.Eof(); t.Next()) {
            ids.append(t.FieldByName(QStringLiteral("VERSANDKOSTEN_ID")).AsInteger());
        }
        // By price 0, 5.5, 5.5, 6.9 and 13, this gives IDs 0, 6, 100, 101, 7.
        QCOMPARE(ids, (QList<int>{0, 6, 100, 101, 7}));

        QVERIFY(t.Locate(QStringLiteral("VERSANDKOSTEN_ID"), 0));
        t.Edit();
        t.FieldByName(QStringLiteral("VERSANDKOSTEN")).SetAsFloat(50);
        t.Post();
        // Raising record 0 to 50 moves it to the end, position 5, and the cursor moves with it.
        QCOMPARE(t.RecNo(), 5);
        QCOMPARE(t.FieldByName(QStringLiteral("VERSANDKOSTEN_ID")).AsInteger(), 0);

        // Emptying puts the built-in rows back, in order.
        t.EmptyTable();
        QCOMPARE(t.RecordCount(), 3);
        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("VERSANDKOSTEN")).AsFloat(), 0.0);
        // Closing leaves no records; opening again puts the three built-in rows back.
        t.Close();
        QCOMPARE(t.RecordCount(), 0);
        t.Open();
        QCOMPARE(t.RecordCount(), 3);
    }

    void filterShowsOnlyAcceptedRecords()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        for (int i = 1; i <= 9; ++i) {
            add(t, i, i % 3 == 0 ? QStringLiteral("Tür") : QStringLiteral("Haube"));
        }
        // The predicate is asked at each record, and only accepted records are counted, walked,
        // located and numbered.
        t.SetFilter([](const TMemTable& table) {
            return table.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString() == QStringLiteral("Tür");
        });
        t.SetFiltered(true);
        QCOMPARE(t.RecordCount(), 3);
        QCOMPARE(numbers(t), (QList<int>{3, 6, 9}));
        QVERIFY(!t.Locate(QStringLiteral("LAGER_NR"), 4));
        QVERIFY(t.Locate(QStringLiteral("LAGER_NR"), 6));
        // Number 6 is the second visible record, so RecNo counts within the filtered view.
        QCOMPARE(t.RecNo(), 2);
        t.Delete();
        QCOMPARE(numbers(t), (QList<int>{3, 9}));
        add(t, 12, QStringLiteral("Tür"));
        add(t, 13, QStringLiteral("Haube"));
        // The new record 12 passes the filter; 13 is stored but hidden.
        QCOMPARE(numbers(t), (QList<int>{3, 9, 12}));
        t.SetFiltered(false);
        // Without the filter, 9 - 1 + 2 = 10 records remain.
        QCOMPARE(t.RecordCount(), 10);
    }

    void calculatedColumnsFollowTheCurrentRecord()
    {
        TMemTable t;
        defineParts(t);
        t.Close();
        // Calculated fields are added while the table is closed, like stored ones.
        t.AddCalculatedField(QStringLiteral("BJ"), FieldType::String, 10);
        int calls = 0;
        // The handler derives BJ from EZL, and calls counts how often it runs.
        t.SetOnCalcFields([&calls](TMemTable& table) {
            ++calls;
            const Field& ezl = table.FieldByName(QStringLiteral("EZL"));
            if (!ezl.IsNull()) {
                table.FieldByName(QStringLiteral("BJ"))
                    .SetAsString(QStringLiteral("Bj %1").arg(ezl.AsDateTime().date().year()));
            }
        });
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("EZL")).SetAsDateTime(QDateTime(QDate(1999, 5, 1), QTime(), QTimeZone::utc()));
        // BJ is already computed while the new record is still being inserted, before Post.
        QCOMPARE(t.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Bj 1999"));
        t.Post();
        // This record has only LAGER_NR, so EZL is null and the handler leaves BJ null.
        t.AppendRecord({2});
        t.First();
        QCOMPARE(t.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Bj 1999"));
        const int before = calls;
        QCOMPARE(t.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Bj 1999"));
        QCOMPARE(calls, before); // computed once per record visit
        t.Next();
        QVERIFY(t.FieldByName(QStringLiteral("BJ")).IsNull());
        QVERIFY(t.FieldByName(QStringLiteral("BJ")).Calculated());
        // A calculated field refuses writes even during Edit.
        QVERIFY_THROWS_EXCEPTION(AppError, [&] {
            t.Edit();
            t.FieldByName(QStringLiteral("BJ")).SetAsString(QStringLiteral("x"));
        }());
        t.Cancel();
        // It is also not among the stored fields, so it is never saved.
        QVERIFY(!t.StoredFields().contains(&t.FieldByName(QStringLiteral("BJ"))));
    }

    void cellsOfAnyRowAreReadWithoutMovingTheCursor()
    {
        TMemTable t;
        defineParts(t);
        t.AddCalculatedField(QStringLiteral("BJ"), FieldType::String, 10);
        t.SetOnCalcFields([](TMemTable& table) {
            table.FieldByName(QStringLiteral("BJ"))
                .SetAsString(QStringLiteral("Nr %1").arg(table.FieldByName(QStringLiteral("LAGER_NR")).AsInteger()));
        });
        t.FieldByName(QStringLiteral("VKPREIS")).SetDisplayFormat(QStringLiteral("0.00"));
        t.Open();
        add(t, 7, QStringLiteral("Tür"), 2.5);
        add(t, 8, QStringLiteral("Haube"), 3);
        add(t, 9, QStringLiteral("Spiegel"), 4);
        t.SetRecNo(2);
        // CellText and CellValue take a visible row counted from 0 and a column index, here the
        // index of BJ.
        const int bj = t.FieldByName(QStringLiteral("BJ")).Index();
        QCOMPARE(t.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Nr 8")); // current record cached
        // The cell text follows the column's display format.
        QCOMPARE(t.CellText(0, 2), FormatFloatPattern(QStringLiteral("0.00"), 2.5));
        QCOMPARE(t.CellValue(0, 1), QVariant(QStringLiteral("Tür")));
        QCOMPARE(t.CellText(2, bj), QStringLiteral("Nr 9")); // computed for that row, not the cursor's
        QCOMPARE(t.CellValue(0, 3), QVariant());             // null
        QCOMPARE(t.RecNo(), 2);
        QCOMPARE(t.FieldByName(QStringLiteral("BJ")).AsString(), QStringLiteral("Nr 8"));

        // While a record is edited the rows show what is stored; the edit buffer stays.
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("neu"));
        // While editing, the cell shows the stored "Haube" until Post writes "neu".
        QCOMPARE(t.CellText(1, 1), QStringLiteral("Haube"));
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("neu"));
        t.Post();
        QCOMPARE(t.CellText(1, 1), QStringLiteral("neu"));

        // Positions are those of the filtered view.
        t.SetFilter(
            [](const TMemTable& table) { return table.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() != 8; });
        t.SetFiltered(true);
        // With 8 hidden, row 1 is record 9, and row 2 lies beyond the two visible rows and throws.
        QCOMPARE(t.CellValue(1, 0), QVariant(9));
        QVERIFY_THROWS_EXCEPTION(AppError, t.CellText(2, 0));
    }

    void structureChangesOnlyWhileClosed()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        // While the table is open, adding or removing a column throws.
        QVERIFY_THROWS_EXCEPTION(AppError, t.AddField(QStringLiteral("X"), FieldType::Integer));
        QVERIFY_THROWS_EXCEPTION(AppError, t.RemoveField(QStringLiteral("ANZAHL")));
        t.Close();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetDisplayLabel(QStringLiteral("Bezeichnung"));
        t.SetFieldSize(QStringLiteral("ETEIL_BEZ"), 3);
        t.RemoveField(QStringLiteral("ANZAHL"));
        // FindField returns nullptr for an unknown name, while FieldByName throws AppError.
        QCOMPARE(t.FindField(QStringLiteral("ANZAHL")), nullptr);
        // Removing ANZAHL at index 3 moves EZL from index 4 to 3.
        QCOMPARE(t.FieldByName(QStringLiteral("EZL")).Index(), 3);
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).Size(), 3);
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).DisplayLabel(), QStringLiteral("Bezeichnung"));
        QVERIFY_THROWS_EXCEPTION(AppError, t.FieldByName(QStringLiteral("ANZAHL")));
        t.Open();
        add(t, 1, QStringLiteral("Motor"));
        // The new width 3 cuts "Motor" to "Mot".
        QCOMPARE(t.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("Mot"));
        QCOMPARE(t.FieldByName(QStringLiteral("EZL")).Index(), 3);
    }

    void displayTextUsesTheDisplayFormat_data()
    {
        // kind 0 makes a Float column; any other value makes a DateTime column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // The expected number texts use the system separator, so they hold under either locale.
        const QString d = SystemDecimalSeparatorText();
        // clang-format off
        QTest::newRow("two decimals")     << 0 << "0.00"       << QVariant(5.5)     << QStringLiteral("5") + d + "50";
        // "0.00" rounds 19.999 up to 20.00, and an empty format still shows the two decimals of
        // 92.44.
        QTest::newRow("rounds")           << 0 << "0.00"       << QVariant(19.999)  << QStringLiteral("20") + d + "00";
        QTest::newRow("no format")        << 0 << ""           << QVariant(92.44)   << QStringLiteral("92") + d + "44";
        // In these date formats "mm" is the month and "nn" the minutes, as 14:05 shows.
        QTest::newRow("date")             << 1 << "dd.mm.yyyy" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(14, 5), QTimeZone::utc())) << "01.03.2024";
        QTest::newRow("date and time")    << 1 << "dd.mm.yyyy hh:nn" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(14, 5), QTimeZone::utc())) << "01.03.2024 14:05";
        // clang-format on
    }

    void displayTextUsesTheDisplayFormat()
    {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        TMemTable t;
        Field& f = t.AddField(QStringLiteral("V"), kind == 0 ? FieldType::Float : FieldType::DateTime);
        f.SetDisplayFormat(format);
        t.Open();
        t.AppendRecord({value});
        QCOMPARE(f.DisplayText(), expected);
    }

    void listenersHearInsertsRemovalsAndOneResetAfterDisabledUpdates()
    {
        // Logs insert and removal ranges, changed rows and resets as short strings; the
        // after-events are ignored.
        struct Recorder : TMemTableListener
        {
            QStringList log;
            void rowsAboutToBeInserted(int first, int last) override
            {
                log << QStringLiteral("+%1-%2").arg(first).arg(last);
            }
            void rowsInserted() override {}
            void rowsAboutToBeRemoved(int first, int last) override
            {
                log << QStringLiteral("-%1-%2").arg(first).arg(last);
            }
            void rowsRemoved() override {}
            void rowChanged(int row) override { log << QStringLiteral("~%1").arg(row); }
            void aboutToReset() override {}
            void reset() override { log << QStringLiteral("reset"); }
        } recorder;
        TMemTable t;
        defineParts(t);
        t.Open();
        t.AddListener(&recorder);
        add(t, 1, QStringLiteral("a"));
        add(t, 2, QStringLiteral("b"));
        t.Edit();
        t.FieldByName(QStringLiteral("ANZAHL")).SetAsInteger(1);
        t.Post();
        t.First();
        t.Delete();
        // Rows count from 0: the two appends report rows 0 and 1, the posted edit of the second
        // record reports row 1, and deleting the first reports row 0.
        QCOMPARE(recorder.log, (QStringList{"+0-0", "+1-1", "~1", "-0-0"}));
        recorder.log.clear();
        // Between DisableControls and EnableControls no single events arrive; EnableControls sends
        // one reset instead.
        t.DisableControls();
        add(t, 3, QStringLiteral("c"));
        t.Delete();
        t.EnableControls();
        QCOMPARE(recorder.log, QStringList{QStringLiteral("reset")});
        // The recorder lives on the stack, so it is removed from the table before the slot ends.
        t.RemoveListener(&recorder);
    }

    // The change count grows with each change of the content and only then:
    // an edit posted unchanged is no change (the window asks to save by it).
    void changeCountFollowsTheContent()
    {
        TMemTable t;
        defineParts(t);
        t.Open();
        quint64 seen = t.ChangeCount();
        // Reports whether the count moved since the last call, then remembers the new value.
        auto changed = [&t, &seen] {
            const bool differs = t.ChangeCount() != seen;
            seen = t.ChangeCount();
            return differs;
        };
        add(t, 1, QStringLiteral("a"));
        add(t, 2, QStringLiteral("b"));
        add(t, 3, QStringLiteral("c"));
        QVERIFY(changed());

        // Moving, switching the sort field on and off, disabling controls, posting "a" over "a"
        // and cancelling an edit must all leave the count alone.
        t.First();
        t.Next();
        t.SetSortField(QStringLiteral("ETEIL_BEZ"));
        t.SetSortField(QString());
        t.DisableControls();
        t.EnableControls();
        t.SetRecNo(1);
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("a"));
        t.Post();
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("x"));
        t.Cancel();
        QVERIFY(!changed());

        // A new price, a new memo and clearing a value each count as one change.
        t.Edit();
        t.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(2.5);
        t.Post();
        QVERIFY(changed());
        t.Edit();
        t.FieldByName(QStringLiteral("PART_PROPERTIES")).SetAsString(QStringLiteral("Farbe=rot"));
        t.Post();
        QVERIFY(changed());
        t.Edit();
        t.FieldByName(QStringLiteral("VKPREIS")).Clear();
        t.Post();
        QVERIFY(changed());

        t.SetSortField(QStringLiteral("ETEIL_BEZ")); // a kept order moves an edited record
        t.SetRecNo(1);
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("a"));
        t.Post();
        // Reposting the same name in a sorted table changes nothing; "z" moves the record and
        // counts.
        QVERIFY(!changed());
        t.Edit();
        t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("z"));
        t.Post();
        QVERIFY(changed());
        t.SetSortField(QString());

        // DeleteRecords takes row positions and returns how many it deleted; an empty list deletes
        // nothing and changes nothing.
        QCOMPARE(t.DeleteRecords({}), 0);
        QVERIFY(!changed());
        t.First();
        t.Delete();
        QVERIFY(changed());
        QCOMPARE(t.DeleteRecords({0}), 1);
        QVERIFY(changed());

        TMemTable other;
        defineParts(other);
        other.Open();
        const quint64 otherSeen = other.ChangeCount();
        // SwapRows exchanges the contents, so both tables' counts move, including when swapped
        // back.
        t.SwapRows(other);
        QVERIFY(changed());
        QVERIFY(other.ChangeCount() != otherSeen);
        t.SwapRows(other);
        QVERIFY(changed());

        QBuffer saved;
        QVERIFY(saved.open(QIODevice::ReadWrite));
        // Saving only reads the rows, while loading and EmptyTable replace them and count.
        t.SaveToBinaryStream(saved);
        QVERIFY(!changed());
        saved.seek(0);
        t.LoadFromBinaryStream(saved);
        QVERIFY(changed());
        t.EmptyTable();
        QVERIFY(changed());
    }

private:
    // Gives the separator as a QString so the data rows can concatenate it into expected texts.
    static QString SystemDecimalSeparatorText() { return QString(SystemDecimalSeparator()); }
};

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_mem_table.moc"

/*
 * Tests ExportListRecovery, which keeps a copy of an unsaved export list on disk, and TableImage,
 * the snapshot that the copy is written from. ListWithCopy wires a list, its ExportListDocument
 * and a recovery object with a busy callback. Each change() applies an edit and then calls Update,
 * after which RecoverySchedule fires a write once its delays pass. Claim runs at construction, Arm
 * starts the writing, and Discard and End remove the copy. A copy is checked through
 * RecoveryCopy::Find and compared byte for byte with SaveToBinaryStream output, which works for
 * both tables and images.
 */
#include "app/format.h"
#include "search/export_list_document.h"
#include "search/export_list_recovery.h"
#include "table/mem_table.h"
#include "test_files.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

void defineList(TMemTable& table)
{
    table.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
    table.AddField(QStringLiteral("BEZEICHNUNG"), FieldType::String, 40);
    table.AddField(QStringLiteral("PREIS"), FieldType::Float);
    table.AddField(QStringLiteral("MERKMALE"), FieldType::Memo);
    table.AddCalculatedField(QStringLiteral("BRUTTO"), FieldType::Float);
    table.AddRecIdField();
    table.Open();
}

void appendParts(TMemTable& table, int count)
{
    const int first = table.RecordCount();
    for (int i = first; i < first + count; ++i) {
        // Values follow the row count, so appending 50 rows to an empty table gives LAGER_NR 1 to
        // 50 and PREIS 10.5 to 59.5.
        table.AppendRecord({i + 1, QStringLiteral("Tür vorn links %1").arg(i), 10.5 + i, QStringLiteral("Farbe: blau")});
    }
}

// A template, so that a TMemTable and a TableImage are serialised the same way and their bytes can
// be compared directly.
template <typename Table> QByteArray listBytes(Table& table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.SaveToBinaryStream(buffer);
    return buffer.data();
}

/** The export list of a window, with its document and its recovery copy in a folder of its own. */
struct ListWithCopy
{
    // recovery takes references to list and document and reads busy, so those members must be
    // declared before it, as they are.
    explicit ListWithCopy(const QString& folder)
        : recovery(list, document, folder, [this] { return busy; })
    {
        defineList(list);
        // The fresh, empty list is marked as emptied at its current change count, so it counts as
        // having nothing unsaved.
        document.Emptied(list.ChangeCount());
        // Zero delays make a write come due on the next event-loop turn, which the QTRY checks
        // wait for.
        recovery.Schedule().SetDelays(0, 0);
        recovery.Claim();
    }
    /** A change as the window reports it. */
    void change(const std::function<void()>& edit)
    {
        edit();
        recovery.Update();
    }
    // Current means the last written change number equals the list's own change counter.
    bool holdsCurrentList() { return recovery.WriteFigures().writtenChange == list.ChangeCount(); }

    TMemTable list;
    ExportListDocument document;
    bool busy = false;
    ExportListRecovery recovery;
};

/** The copy on disk as a list, empty when there is none. */
QByteArray copyOnDisk(const QString& folder)
{
    RecoveryCopy copy(folder, ExportListRecovery::kCopyName, QStringLiteral("dat"));
    const RecoveryCopy::Found found = copy.Find();
    // Any state other than Present counts as no copy and gives an empty array.
    return found.state == RecoveryCopy::State::Present ? readFile(found.dataFile) : QByteArray();
}

} // namespace

class TestExportListRecovery : public QObject
{
    Q_OBJECT

private slots:
    void imageIsTheListAsItWasTaken();
    void copyFollowsUnsavedChanges();
    void nothingIsTakenWhileALongOperationRuns();
    void aChangeDuringAWriteIsWrittenAfterIt();
    void copyGoesWhenNothingIsUnsaved_data();
    void copyGoesWhenNothingIsUnsaved();
    void theCopyFoundStaysUntilArmed();
    void flushWritesTheLastChangeAtOnce();
    void endRemovesTheCopyForGood();
    void scheduleWaitsForQuietButNotForever();
    void questionSaysWhatTheCopyHolds();
};

void TestExportListRecovery::imageIsTheListAsItWasTaken()
{
    TMemTable table;
    defineList(table);
    appendParts(table, 50);
    table.SetRecNo(7);
    table.Edit();
    table.FieldByName(QStringLiteral("MERKMALE")).Clear(); // nulls and empty memos as well
    table.Post();
    const QByteArray before = listBytes(table);
    table.SetRecNo(3);
    table.Edit();
    // The edit is still pending while the image is taken. The image equals the bytes from before
    // the edit, so pending edits and every change made after the image are left out.
    table.FieldByName(QStringLiteral("PREIS")).SetAsFloat(99.0); // pending, not posted
    TableImage image;
    table.TakeImage(image);
    table.Post();
    table.DeleteRecords({0, 1});
    appendParts(table, 5);
    QCOMPARE(image.RecordCount(), 50);
    QCOMPARE(listBytes(image), before);

    // Taken again into the same memory: shorter, then longer than before.
    table.TakeImage(image);
    QCOMPARE(listBytes(image), listBytes(table));
    appendParts(table, 500);
    table.TakeImage(image);
    QCOMPARE(image.RecordCount(), 553);
    QCOMPARE(listBytes(image), listBytes(table));
    // After Release, the image serialises exactly like an empty table with the same columns.
    image.Release();
    TMemTable empty;
    defineList(empty);
    QCOMPARE(image.RecordCount(), 0);
    QCOMPARE(listBytes(image), listBytes(empty));
}

void TestExportListRecovery::copyFollowsUnsavedChanges()
{
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.document.fileName = QStringLiteral("/home/anna/lager.dat");
    w.recovery.Arm();
    w.change([&] { appendParts(w.list, 20); });
    QTRY_VERIFY(w.holdsCurrentList());
    w.change([&] {
        w.list.SetRecNo(5);
        w.list.Edit();
        w.list.FieldByName(QStringLiteral("PREIS")).SetAsFloat(29.9);
        w.list.Post();
    });
    QTRY_VERIFY(w.holdsCurrentList());
    QCOMPARE(copyOnDisk(dir.path()), listBytes(w.list));

    RecoveryCopy copy(dir.path(), ExportListRecovery::kCopyName, QStringLiteral("dat"));
    const RecoveryCopy::Found found = copy.Find();
    // The item count equals the 20 appended rows, and belongsTo is the document's file name.
    QCOMPARE(found.info.items, 20);
    QCOMPARE(found.info.belongsTo, QStringLiteral("/home/anna/lager.dat"));
    // The change time lies within ten minutes of now.
    QVERIFY(qAbs(found.info.changed.secsTo(QDateTime::currentDateTime())) < 600);
}

void TestExportListRecovery::nothingIsTakenWhileALongOperationRuns()
{
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.recovery.Arm();
    w.busy = true;
    w.change([&] { appendParts(w.list, 10); });
    // The schedule comes due and finds the list busy, again and again.
    QTest::qWait(3 * RecoverySchedule::kBusyRetryMs);
    // While busy, the repeated due times never write.
    QCOMPARE(w.recovery.WriteFigures().writes, 0);
    QVERIFY(copyOnDisk(dir.path()).isEmpty());
    w.change([&] { appendParts(w.list, 10); });
    w.busy = false;
    QTRY_VERIFY(w.holdsCurrentList());
    // Once busy clears, a single write covers both changes.
    QCOMPARE(w.recovery.WriteFigures().writes, 1);
    QCOMPARE(copyOnDisk(dir.path()), listBytes(w.list));

    // A list that looks empty half-way through a long operation keeps its copy until the end decides.
    w.busy = true;
    // The list is emptied while busy, and the copy still stays.
    w.change([&] { w.list.EmptyTable(); });
    QCOMPARE(copyOnDisk(dir.path()).isEmpty(), false);
    w.busy = false;
    // Once busy has cleared, Update sees an empty list with nothing unsaved and removes the copy.
    w.recovery.Update();
    QVERIFY(copyOnDisk(dir.path()).isEmpty());
}

void TestExportListRecovery::aChangeDuringAWriteIsWrittenAfterIt()
{
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.recovery.Arm();
    // 40000 rows make the write last long enough for Writing() to be seen as true.
    w.change([&] { appendParts(w.list, 40000); });
    QTRY_VERIFY(w.recovery.Writing());
    const quint64 first = w.list.ChangeCount();
    w.change([&] { appendParts(w.list, 1); });
    QTRY_VERIFY(w.holdsCurrentList());
    // The last written change differs from the one taken during the first write, so a second write
    // followed it.
    QVERIFY(w.recovery.WriteFigures().writtenChange != first);
    QCOMPARE(copyOnDisk(dir.path()), listBytes(w.list));
}

void TestExportListRecovery::copyGoesWhenNothingIsUnsaved_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("saved into a file") << "saved";
    QTest::newRow("list emptied") << "emptied";
    QTest::newRow("another list opened") << "opened";
    QTest::newRow("every row deleted") << "deleted";
}

void TestExportListRecovery::copyGoesWhenNothingIsUnsaved()
{
    QFETCH(QString, event);
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.recovery.Arm();
    w.change([&] { appendParts(w.list, 30); });
    QTRY_VERIFY(w.holdsCurrentList());
    // A change is waiting when the list stops being unsaved: it must not come back either.
    w.recovery.Schedule().SetDelays(60000, 60000);
    w.change([&] { appendParts(w.list, 1); });
    if (event == QLatin1String("saved")) {
        w.document.Saved(QStringLiteral("/home/anna/lager.dat"), w.list.ChangeCount());
    } else if (event == QLatin1String("emptied")) {
        w.list.EmptyTable();
        w.document.Emptied(w.list.ChangeCount());
    } else if (event == QLatin1String("opened")) {
        appendParts(w.list, 3);
        w.document.Saved(QStringLiteral("/home/anna/alt.dat"), w.list.ChangeCount());
    } else {
        QList<int> all;
        for (int i = 0; i < w.list.RecordCount(); ++i) {
            all.append(i);
        }
        // Every row is deleted without telling the document, so Update has to notice this from the
        // list alone.
        w.list.DeleteRecords(all);
    }
    w.recovery.Update();
    QVERIFY(!w.recovery.Schedule().Pending());
    // Neither file pattern is left in the folder.
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("Exportliste*.dat"), QStringLiteral("*.json")}).isEmpty());
}

void TestExportListRecovery::theCopyFoundStaysUntilArmed()
{
    QTemporaryDir dir;
    QByteArray left;
    {
        ListWithCopy crashed(dir.path());
        crashed.recovery.Arm();
        crashed.change([&] { appendParts(crashed.list, 12); });
        QTRY_VERIFY(crashed.holdsCurrentList());
        left = listBytes(crashed.list);
        // Gone without End: the program was killed.
    }
    // The new window has not armed its recovery, so its change must not overwrite the copy left by
    // the killed one.
    ListWithCopy next(dir.path());
    next.change([&] { appendParts(next.list, 2); });
    QTest::qWait(50);
    QCOMPARE(next.recovery.Find().state, RecoveryCopy::State::Present);
    QCOMPARE(copyOnDisk(dir.path()), left);
    next.recovery.Discard();
    QVERIFY(copyOnDisk(dir.path()).isEmpty());
    // Only after Discard and Arm is the current list written.
    next.recovery.Arm();
    QTRY_VERIFY(next.holdsCurrentList());
    QCOMPARE(copyOnDisk(dir.path()), listBytes(next.list));
}

void TestExportListRecovery::flushWritesTheLastChangeAtOnce()
{
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.recovery.Schedule().SetDelays(60000, 60000);
    w.recovery.Arm();
    w.change([&] { appendParts(w.list, 25); });
    QVERIFY(w.recovery.Schedule().Pending());
    w.recovery.Flush(); // no event loop turns: a stop signal is ending the program
    // Flush writes at once, even though the one-minute delays have not passed.
    QCOMPARE(copyOnDisk(dir.path()), listBytes(w.list));
}

void TestExportListRecovery::endRemovesTheCopyForGood()
{
    QTemporaryDir dir;
    ListWithCopy w(dir.path());
    w.recovery.Arm();
    w.change([&] { appendParts(w.list, 5); });
    QTRY_VERIFY(w.holdsCurrentList());
    // After End, later changes and even Flush write nothing, and no copy file comes back.
    w.recovery.End();
    w.change([&] { appendParts(w.list, 5); });
    w.recovery.Flush();
    QTest::qWait(50);
    QVERIFY(copyOnDisk(dir.path()).isEmpty());
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("Exportliste*.dat")}).isEmpty());
}

void TestExportListRecovery::scheduleWaitsForQuietButNotForever()
{
    int due = 0;
    RecoverySchedule schedule(nullptr, [&due] { ++due; });
    // 200 ms of quiet or at most 600 ms after the first change, so a write cannot be postponed
    // forever.
    schedule.SetDelays(200, 600);
    QElapsedTimer since;
    since.start();
    // Steady changes every 50 ms never leave 200 ms of quiet; the longest delay still comes.
    while (due == 0 && since.elapsed() < 10000) {
        schedule.Changed();
        QTest::qWait(50);
    }
    // The longest delay fires exactly once, and nothing stays pending afterwards.
    QCOMPARE(due, 1);
    QVERIFY(!schedule.Pending());
    schedule.Changed();
    // Cancel drops the pending change, so nothing fires in the following 300 ms, which is longer
    // than the 200 ms quiet delay.
    schedule.Cancel();
    QTest::qWait(300);
    QCOMPARE(due, 1);
}

void TestExportListRecovery::questionSaysWhatTheCopyHolds()
{
    // The three %s take the item count, the change time and the belongs-to text, in that order.
    const QString format = QStringLiteral("%s Teile, geändert am %s, %s.");
    const RecoveryCopyInfo info{QDateTime(QDate(2026, 12, 14), QTime(20, 46)), 128, QStringLiteral("/home/a/lager.dat")};
    QCOMPARE(ListRecoveryQuestion(format, QStringLiteral("gehört zu %s"), QStringLiteral("nie gespeichert"), info),
             QStringLiteral("128 Teile, geändert am 14.12.2026 um 20:46 Uhr, gehört zu ")
                 + QDir::toNativeSeparators(QStringLiteral("/home/a/lager.dat")) + QLatin1Char('.'));
    // An empty belongsTo selects the never-saved text instead of a path.
    const RecoveryCopyInfo unsaved{info.changed, 3, QString()};
    QCOMPARE(ListRecoveryQuestion(format, QStringLiteral("gehört zu %s"), QStringLiteral("nie gespeichert"), unsaved),
             QStringLiteral("3 Teile, geändert am 14.12.2026 um 20:46 Uhr, nie gespeichert."));
}

QTEST_GUILESS_MAIN(TestExportListRecovery)
#include "tst_export_list_recovery.moc"

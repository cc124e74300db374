/*
 * Tests the routines that fill and manage the stock search table and the export list. RunSearch
 * loads rows from the database with derived gross and trade prices, a year label, picture names
 * and a last-modified value, and it must end its progress on success, failure and cancel.
 * CopySearchResult moves rows into the export list without duplicating a stock number. DeleteRows
 * and ClearExportTable ask the user once. The column sets narrow with older database versions, and
 * TImageIndexCache lists a folder again only when its time or path changes. RecordingProgress
 * captures every progress call and can throw EAbort at a chosen step to act as a cancel.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/progress_sink.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "fixture_db.h"
#include "images/image_files.h"
#include "images/image_index_cache.h"
#include "scripted_user_interaction.h"
#include "search/search_tables.h"
#include "table/mem_table.h"
#include "test_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// The stock number column, the key that numbers() reads and that value() locates rows by.
const QString kNo = QStringLiteral("LAGER_NR");

/** Records what an operation showed; can stop it at a chosen step, as Ctrl+C or a cancel does. */
class RecordingProgress : public ProgressSink
{
public:
    // One SetProgress call as received; a call with show false hides the bar, and ended() relies
    // on that.
    struct Call
    {
        QString text;
        bool show;
        int total;
    };
    // Every call is kept in order, so the first entry is the start of an operation and the last
    // one is how it ended.
    void SetProgress(const QString& text, bool show, int total) override { calls.append({text, show, total}); }
    // Stays -1 unless the total arrives after the bar has started; the full search expects the
    // stock count here.
    void SetProgressTotal(int total) override { lateTotal = total; }
    // The step is counted before the check, so with stopAtStep 10 the tenth step throws and steps
    // ends at 10.
    void StepProgress() override
    {
        if (++steps == stopAtStep) {
            throw EAbort();
        }
    }
    void KeepResponsive() override { ++turns; }

    // An empty call list counts as not ended, so an operation that never showed a bar fails this
    // check.
    bool ended() const { return !calls.isEmpty() && !calls.last().show; }

    QList<Call> calls;
    int steps = 0;
    int turns = 0;
    // The default -1 can never equal the pre-incremented counter, so without a value set the
    // operation is never stopped.
    int stopAtStep = -1;
    int lateTotal = -1;
};

// An installed program with its own copy of the fixture database, connected.
using Installation = TestInstallation;

// Walks from First to Eof, which moves the table's cursor, and returns the stock numbers in table
// order.
QList<int> numbers(TMemTable& t)
{
    QList<int> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.append(t.FieldByName(kNo).AsInteger());
    }
    return out;
}

// Locate moves the cursor to the row. A missing row gives a marker text instead of a null value,
// so a failing QCOMPARE names the absent stock number.
QVariant value(TMemTable& t, int stockNo, const char* column)
{
    if (!t.Locate(kNo, stockNo)) {
        return QStringLiteral("<no row %1>").arg(stockNo);
    }
    return t.FieldByName(QLatin1String(column)).Value();
}

} // namespace

class TestSearchTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // Every row of the search carries the stock query's values and the derived
    // ones, checked against the database row by row.
    void searchDerivesPricesYearPicturesAndLastModified()
    {
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable search;
        DefineSearchTable(search, inst.data->Features());
        TImageIndexCache images;
        RecordingProgress progress;
        // An empty filter selects all stock. The settings braces are, in order, the picture
        // folder, pictures from the database and showing picture info, the same order the settings
        // test builds.
        RunSearch(*inst.data,
                  QString(),
                  search,
                  {inst.images(), false, false},
                  images,
                  progress,
                  inst.msg("msgLoadingSearchData"));

        // Counts with the same empty filter, so the row count, the late total and the step count
        // can all be compared with it.
        const int total = inst.data->CountStock(QString());
        QCOMPARE(search.RecordCount(), total);
        QVERIFY(progress.calls.size() >= 2);
        // The rows come while the count runs: the bar starts without a total and gets the count's.
        QCOMPARE(progress.calls.first().text, inst.msg("msgLoadingSearchData"));
        QCOMPARE(progress.calls.first().total, 0);
        QCOMPARE(progress.lateTotal, total);
        QCOMPARE(progress.steps, total);
        QVERIFY(progress.ended());
        // The search leaves the cursor on the first row, not the last one it posted.
        QCOMPARE(search.RecNo(), 1);

        // The raw query is walked in step with the search table, which relies on both giving rows
        // in the same order; the loop advances both cursors together.
        std::unique_ptr<TFbQuery> q = inst.data->NewQuery(QStringLiteral("select * from portelo('')"));
        int withoutEzl = 0;
        int withPictures = 0;
        int updated = 0;
        int onlyInserted = 0;
        search.First();
        for (q->Open(); !q->Eof(); q->Next(), search.Next()) {
            const int no = q->FieldByName(kNo).AsInteger();
            QCOMPARE(search.FieldByName(kNo).AsInteger(), no);
            const double net = q->FieldByName(QStringLiteral("VKPREIS")).AsFloat();
            const double vat = q->FieldByName(QStringLiteral("UST_SATZ")).AsFloat();
            const int discount = q->FieldByName(QStringLiteral("RABATT_SATZ")).AsInteger();
            // The gross price is net times (1 + VAT/100), for example 100 at 19 gives 119. The
            // trade price is net times (100 − discount)/100, for example 100 at 10 gives 90.
            QCOMPARE(search.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), net * (vat / 100 + 1));
            QCOMPARE(search.FieldByName(QStringLiteral("VKPREIS_GEW")).AsFloat(), (100 - discount) / 100.0 * net);
            // Zero on every row because this search was run with pictures from the database
            // switched off.
            QCOMPARE(search.FieldByName(QStringLiteral("HasImages")).AsInteger(), 0);
            QCOMPARE(search.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(),
                     q->FieldByName(QStringLiteral("ETEIL_BEZ")).AsString());

            const Field& ezl = q->FieldByName(QStringLiteral("EZL"));
            const Field& bj = search.FieldByName(QStringLiteral("BJ"));
            // A missing first registration gives a null BJ; otherwise BJ is "Bj" and the year, for
            // example a date in 2010 gives "Bj 2010".
            if (ezl.IsNull()) {
                ++withoutEzl;
                QVERIFY2(bj.IsNull(), qPrintable(bj.AsString()));
            } else {
                QCOMPARE(bj.AsString(), QStringLiteral("Bj %1").arg(ezl.AsDateTime().date().year()));
            }

            // The expected names come from the uncached lookup, so this also checks that the
            // search's cached index agrees with a fresh listing.
            const QString pictures = FindImageFiles(QString::number(no), inst.images());
            withPictures += pictures.isEmpty() ? 0 : 1;
            QCOMPARE(search.FieldByName(QStringLiteral("ImageFileName")).AsString(), pictures);

            const Field& ins = q->FieldByName(QStringLiteral("INS_DATE"));
            const Field& upd = q->FieldByName(QStringLiteral("UPD_DATE"));
            const Field& modified = search.FieldByName(QStringLiteral("LAST_MODIFIED"));
            QVERIFY(modified.Calculated());
            // UPD_DATE wins whenever it is set; only rows without it fall back to INS_DATE, and
            // onlyInserted counts those that have one.
            if (!upd.IsNull()) {
                ++updated;
                QCOMPARE(modified.AsTimeStamp(), upd.AsTimeStamp());
            } else {
                onlyInserted += ins.IsNull() ? 0 : 1;
                QCOMPARE(modified.AsTimeStamp(), ins.AsTimeStamp());
            }
        }
        // The search has no row left over once the query is exhausted.
        QVERIFY(search.Eof());
        // The fixture must hold every case, or this test proves less than it says.
        QVERIFY(withoutEzl > 0 && withoutEzl < total);
        QVERIFY(withPictures > 0 && withPictures < total);
        QVERIFY(updated > 0 && onlyInserted > 0);
    }

    void netPriceBecomesGrossAndTradePrice()
    {
        Installation inst;
        // The row is changed before connecting, with values chosen so that the derived prices come
        // out as round numbers.
        inst.execute(
            QStringLiteral("update lager set vkpreis = 100, ust_satz = 19, rabatt_satz = 10 where lager_nr = 1005"));
        QVERIFY(inst.connect());
        TMemTable search;
        DefineSearchTable(search, inst.data->Features());
        TImageIndexCache images;
        NoProgress progress;
        // Default settings and an empty progress text; the filter is a condition in parentheses
        // that selects one stock number.
        RunSearch(*inst.data, QStringLiteral("(lager_nr = 1005)"), search, {}, images, progress, QString());
        QCOMPARE(search.RecordCount(), 1);
        // 100 × (19/100 + 1) = 119.
        QCOMPARE(search.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 119.0);
        // (100 − 10)/100 × 100 = 90.
        QCOMPARE(search.FieldByName(QStringLiteral("VKPREIS_GEW")).AsFloat(), 90.0);
    }

    void pictureSettingsDecideHasImagesAndNames_data()
    {
        // Names are expected only when a folder is set and pictures do not come from the database;
        // the database flag is expected only when database pictures and their info are both
        // switched on.
        QTest::addColumn<bool>("folderSet");
        QTest::addColumn<bool>("imagesFromDb");
        QTest::addColumn<bool>("showImageInfo");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("dbInfo");
        // clang-format off
        QTest::newRow("folder, files")                 << true  << false << true  << true  << false;
        QTest::newRow("no folder")                     << false << false << false << false << false;
        QTest::newRow("database pictures, info shown") << true  << true  << true  << false << true;
        QTest::newRow("database pictures, no info")    << true  << true  << false << false << false;
        // clang-format on
    }

    void pictureSettingsDecideHasImagesAndNames()
    {
        QFETCH(bool, folderSet);
        QFETCH(bool, imagesFromDb);
        QFETCH(bool, showImageInfo);
        QFETCH(bool, names);
        QFETCH(bool, dbInfo);
        Installation inst;
        if (imagesFromDb) {
            // The module connects the image database only when the settings ask for its pictures.
            TIniFile(inst.prog + QStringLiteral("hvPTL.ini"))
                .WriteString(QStringLiteral("Settings"), QStringLiteral("ImagesFromDB"), QStringLiteral("1"));
        }
        QVERIFY(inst.connect());
        TMemTable search;
        DefineSearchTable(search, inst.data->Features());
        TImageIndexCache images;
        NoProgress progress;
        // Without a folder the settings get an empty path, which the test expects to give no
        // picture names at all.
        const SearchRowSettings settings{folderSet ? inst.images() : QString(), imagesFromDb, showImageInfo};
        RunSearch(*inst.data, QStringLiteral("(lager_nr <= 1060)"), search, settings, images, progress, QString());
        QVERIFY(search.RecordCount() > 20);
        int named = 0;
        int flagged = 0;
        for (search.First(); !search.Eof(); search.Next()) {
            const int no = search.FieldByName(kNo).AsInteger();
            const bool hasDbImages = inst.data->HasDbImages(no);
            const int flag = search.FieldByName(QStringLiteral("HasImages")).AsInteger();
            // The flag is -1 only when the info is switched on and the part has database pictures,
            // otherwise 0.
            QCOMPARE(flag, dbInfo && hasDbImages ? -1 : 0);
            flagged += flag == -1 ? 1 : 0;
            const QString shown = search.FieldByName(QStringLiteral("ImageFileName")).AsString();
            QCOMPARE(shown, names ? FindImageFiles(QString::number(no), inst.images()) : QString());
            named += shown.isEmpty() ? 0 : 1;
        }
        // Together these require the fixture range up to 1060 to hold parts with and without
        // pictures, so each row of the table proves something.
        QCOMPARE(named > 0, names);
        QCOMPARE(flagged > 0, dbInfo);
    }

    void theImageIndexIsListedAgainOnlyWhenTheFolderChanged()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QFile(folder + QStringLiteral("4711.jpg")).open(QIODevice::WriteOnly);
        TImageIndexCache cache;
        QCOMPARE(cache.Index(folder).FindImageFiles(QStringLiteral("4711")), QStringLiteral("4711.jpg"));
        // The second lookup on an unchanged folder is answered from the cache, so the listing
        // count stays at one.
        QCOMPARE(cache.Index(folder).FindImageFiles(QStringLiteral("4711")), QStringLiteral("4711.jpg"));
        QCOMPARE(cache.Listings(), 1);

        // A picture added: the folder's modification time moves on (set it, the clock may be coarse).
        QFile(folder + QStringLiteral("4711_002.jpg")).open(QIODevice::WriteOnly);
#ifdef Q_OS_UNIX
        // The first entry (access time) is left unchanged by UTIME_OMIT. The second sets the
        // modification time five seconds ahead, so the change is seen even when the file system's
        // clock would give the same time.
        const timespec later[2] = {{0, UTIME_OMIT}, { QDateTime::currentSecsSinceEpoch() + 5, 0 }};
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(dir.path()).constData(), later, 0) == 0);
#else
        // Without utimensat the remaining checks cannot force a time change, so the rest of the
        // test is skipped.
        QSKIP("setting a folder's modification time needs utimensat");
#endif
        // Both pictures of the part are now found, joined by ';'.
        QCOMPARE(cache.Index(folder).FindImageFiles(QStringLiteral("4711")).split(QLatin1Char(';')).size(), 2);
        QCOMPARE(cache.Listings(), 2);

        QTemporaryDir other;
        // A different folder is always listed, and an empty folder gives no names.
        QCOMPARE(cache.Index(other.path()).FindImageFiles(QStringLiteral("4711")), QString());
        QCOMPARE(cache.Listings(), 3);
    }

    void aFailingSearchEndsItsProgressAndTheNextOneWorks()
    {
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable search;
        DefineSearchTable(search, inst.data->Features());
        TImageIndexCache images;
        RecordingProgress progress;
        // An unknown column in the filter makes the search fail with AppError. The progress must
        // still be ended and the table's controls enabled again.
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            RunSearch(*inst.data, QStringLiteral("(no_such_column = 1)"), search, {}, images, progress, QString()));
        QVERIFY(progress.ended());
        QVERIFY(!search.ControlsDisabled());

        // Stopped in the middle: the rows loaded before stay, the query is closed.
        RecordingProgress stopping;
        stopping.stopAtStep = 10;
        QVERIFY_THROWS_EXCEPTION(EAbort, RunSearch(*inst.data, QString(), search, {}, images, stopping, QString()));
        QCOMPARE(search.RecordCount(), 10); // the tenth was posted before its step
        QVERIFY(stopping.ended());
        QVERIFY(!search.ControlsDisabled());
        // Browse state means no half-posted insert is left behind after the cancel.
        QCOMPARE(search.CurrentState(), TMemTable::State::Browse);

        NoProgress quiet;
        // The same table, after a failure and a cancel, is loaded again and holds exactly the new
        // result.
        RunSearch(*inst.data, QStringLiteral("(lager_nr <= 1030)"), search, {}, images, quiet, QString());
        QCOMPARE(search.RecordCount(), inst.data->CountStock(QStringLiteral("(lager_nr <= 1030)")));
    }

    // Searching twice replaces the search result; copying twice never lists a
    // stock number twice, and a row already listed keeps its edited values.
    void copyingTwiceKeepsEachPartOnceWithItsEdits()
    {
        Installation inst;
        QVERIFY(inst.connect());
        // Both tables are built from the same version, so their columns line up for copying.
        const int version = inst.data->DbVersion();
        TMemTable search;
        TMemTable list;
        DefineSearchTable(search, DbFeatures(version));
        DefineExportList(list, DbFeatures(version));
        TImageIndexCache images;
        NoProgress none;
        int asked = 0;
        // The delete confirmation counts its calls and refuses any delete, so emptying the search
        // while copying must not go through it.
        search.SetBeforeDelete([&](TMemTable&) {
            ++asked;
            throw EAbort();
        });

        RunSearch(*inst.data, QStringLiteral("(lager_nr <= 1040)"), search, {}, images, none, QString());
        const QList<int> first = numbers(search);
        RecordingProgress progress;
        // Returns the number of rows copied and leaves the search table empty.
        QCOMPARE(CopySearchResult(search, list, progress, inst.msg("msgCopySearchResult")), first.size());
        QCOMPARE(search.RecordCount(), 0);
        QCOMPARE(numbers(list), first);
        QCOMPARE(progress.calls.first().text, inst.msg("msgCopySearchResult"));
        // The bar's total is set to the number of rows up front.
        QCOMPARE(progress.calls.first().total, first.size());
        QCOMPARE(progress.steps, 0); // the bar stands still while copying
        QVERIFY(progress.ended());

        // The export list stores what the search computed.
        const int edited = first.last();
        QVERIFY(list.Locate(kNo, edited));
        QVERIFY(!list.FieldByName(QStringLiteral("LAST_MODIFIED")).Calculated());
        QVERIFY(!list.FieldByName(QStringLiteral("LAST_MODIFIED")).IsNull());
        list.Edit();
        list.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Geänderte Bezeichnung"));
        list.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(12.34);
        list.Post();

        RunSearch(
            *inst.data, QStringLiteral("(lager_nr >= 1030) and (lager_nr <= 1060)"), search, {}, images, none, {});
        const QList<int> second = numbers(search);
        QVERIFY(second.contains(edited)); // the two searches overlap
        int fresh = 0;
        for (const int no : second) {
            fresh += first.contains(no) ? 0 : 1;
        }
        // Only stock numbers not yet listed are added; a row already in the list is kept as
        // edited.
        QCOMPARE(CopySearchResult(search, list, none, QString()), fresh);
        QCOMPARE(search.RecordCount(), 0);
        const QList<int> listed = numbers(list);
        // A set of the same size as the list proves that no stock number appears twice.
        QCOMPARE(QSet<int>(listed.begin(), listed.end()).size(), listed.size());
        QCOMPARE(listed.size(), first.size() + fresh);
        QCOMPARE(value(list, edited, "ETEIL_BEZ").toString(), QStringLiteral("Geänderte Bezeichnung"));
        QCOMPARE(value(list, edited, "VKPREIS").toDouble(), 12.34);

        // The search result's delete confirmation never ran and is attached again.
        QCOMPARE(asked, 0);
        // The handler is attached to the search table again after the copy.
        QVERIFY(search.BeforeDelete());
        QVERIFY(!search.ControlsDisabled() && !list.ControlsDisabled());
    }

    void deletingAsksOnceForTheWholeSelection_data()
    {
        QTest::addColumn<bool>("confirm");
        // With 0 no answer is queued, so a question would be left without an answer.
        QTest::addColumn<int>("answer"); // DialogResult; 0 when no question is expected
        QTest::addColumn<int>("deleted");
        // clang-format off
        QTest::newRow("yes deletes all five")    << true  << int(DialogResult::Yes)    << 5;
        QTest::newRow("no deletes none")         << true  << int(DialogResult::No)     << 0;
        QTest::newRow("cancel deletes none")     << true  << int(DialogResult::Cancel) << 0;
        QTest::newRow("switch off: no question") << false << 0                         << 5;
        // clang-format on
    }

    void deletingAsksOnceForTheWholeSelection()
    {
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(int, deleted);
        // Exactly one question is expected whenever an answer is queued.
        const int questions = answer != 0 ? 1 : 0;
        TMemTable search;
        TMemTable list;
        DefineSearchTable(search, DbFeatures(300));
        DefineExportList(list, DbFeatures(300));
        // Both tables get stock numbers 1 to 10, filling only the first column of each row.
        for (TMemTable* t : {&search, &list}) {
            t->Open();
            for (int no = 1; no <= 10; ++no) {
                t->AppendRecord({no});
            }
        }
        ScriptedUserInteraction ui;
        if (answer != 0) {
            ui.queueAnswer(static_cast<DialogResult>(answer));
        }
        const QString question = QStringLiteral("Wirklich löschen?");
        // The selection holds zero-based row positions. Deleting positions 1, 3, 5, 7 and 9
        // removes stock numbers 2, 4, 6, 8 and 10 and leaves 1, 3, 5, 7 and 9.
        QCOMPARE(DeleteRows(search, {1, 3, 5, 7, 9}, confirm, ui, question), deleted);
        QCOMPARE(ui.questions().size(), questions);
        // Every queued answer was used, so no second question was asked for the same selection.
        QCOMPARE(ui.unanswered(), 0);
        QCOMPARE(search.RecordCount(), 10 - deleted);
        if (deleted == 0) {
            QCOMPARE(numbers(search), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        } else {
            QCOMPARE(numbers(search), QList<int>({1, 3, 5, 7, 9}));
        }

        // Nothing carries over: the next deletion, here or in the other table, asks again.
        ui.clear();
        ui.queueAnswer(DialogResult::No);
        ui.queueAnswer(DialogResult::No);
        // Position 0 is the first row. Each call asks on its own and gets its own No, so nothing
        // is deleted in either table.
        QCOMPARE(DeleteRows(list, {0}, true, ui, question), 0);
        QCOMPARE(DeleteRows(search, {0}, true, ui, question), 0);
        QCOMPARE(ui.questions(), QStringList({question, question}));
        // No selection: no question.
        QCOMPARE(DeleteRows(search, {}, true, ui, question), 0);
        QCOMPARE(ui.questions().size(), 2);
    }

    void clearingTheExportListAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("cleared");
        // clang-format off
        QTest::newRow("yes")        << true  << true  << true;
        QTest::newRow("no")         << true  << false << false;
        QTest::newRow("switch off") << false << false << true;
        // clang-format on
    }

    void clearingTheExportListAsksFirst()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, yes);
        QFETCH(bool, cleared);
        TMemTable list;
        DefineExportList(list, DbFeatures(300));
        list.Open();
        list.AppendRecord({1});
        list.AppendRecord({2});
        ScriptedUserInteraction ui;
        if (confirm) {
            ui.queueAnswer(yes ? DialogResult::Yes : DialogResult::No);
        }
        // Returns whether the list was emptied.
        QCOMPARE(ClearExportTable(list, confirm, ui, QStringLiteral("Leeren?")), cleared);
        QCOMPARE(ui.questions().size(), confirm ? 1 : 0);
        QCOMPARE(list.RecordCount(), cleared ? 0 : 2);
        // The list stays open whether it was cleared or not.
        QVERIFY(list.Active());
    }

    void olderDatabasesGiveNarrowerTables_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("ebay");
        QTest::addColumn<bool>("sonderversand");
        QTest::addColumn<int>("motartbez");
        // clang-format off
        QTest::newRow("212") << 212 << false << false << 15;
        QTest::newRow("214") << 214 << true  << false << 15;
        QTest::newRow("215") << 215 << true  << false << 30;
        QTest::newRow("225") << 225 << true  << true  << 30;
        // clang-format on
    }

    void olderDatabasesGiveNarrowerTables()
    {
        QFETCH(int, version);
        QFETCH(bool, ebay);
        QFETCH(bool, sonderversand);
        QFETCH(int, motartbez);
        TMemTable search;
        TMemTable list;
        DefineSearchTable(search, DbFeatures(version));
        DefineExportList(list, DbFeatures(version));
        for (TMemTable* t : {&search, &list}) {
            QCOMPARE(t->FindField(QStringLiteral("EBAY")) != nullptr, ebay);
            QCOMPARE(t->FindField(QStringLiteral("SONDERVERSAND")) != nullptr, sonderversand);
            QCOMPARE(t->FieldByName(QStringLiteral("MOTARTBEZ")).Size(), motartbez);
        }
        // Same columns in the same order; only LAST_MODIFIED differs in kind.
        QCOMPARE(search.FieldCount(), list.FieldCount());
        for (int i = 0; i < list.FieldCount(); ++i) {
            QCOMPARE(search.Fields(i).FieldName(), list.Fields(i).FieldName());
        }
        QVERIFY(search.FieldByName(QStringLiteral("LAST_MODIFIED")).Calculated());
        QVERIFY(!list.FieldByName(QStringLiteral("LAST_MODIFIED")).Calculated());
    }
};

QTEST_GUILESS_MAIN(TestSearchTables)
#include "tst_search_tables.moc"

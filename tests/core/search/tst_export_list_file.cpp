/*
 * Tests SaveExportList and OpenExportList against a fixture stock database. Installation::collect
 * builds an export list the way the application does, by running a search filter and copying the
 * result into the list. A list is saved to a file and later reopened. OpenExportList checks each
 * row against current stock, reports through a ProgressSink, drops rows no longer in stock and
 * returns how many it dropped. RecordingProgress records those progress calls and can throw EAbort
 * at a chosen step, and ResetCounter counts list resets. Further tests cover damaged or missing
 * files, the overwrite question and empty lists.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/progress_sink.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "fixture_db.h"
#include "images/image_index_cache.h"
#include "scripted_user_interaction.h"
#include "search/export_list_file.h"
#include "search/search_tables.h"
#include "table/mem_table.h"
#include "test_installation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The key column that numbers() reads to identify rows.
const QString kNo = QStringLiteral("LAGER_NR");

class RecordingProgress : public ProgressSink
{
public:
    void SetProgress(const QString& text, bool show, int total) override
    {
        texts << text;
        totals << total;
        shown = show;
    }
    void StepProgress() override
    {
        // steps counts from 1, so with stopAtStep 5 the fifth call throws.
        if (++steps == stopAtStep) {
            throw EAbort();
        }
    }
    QStringList texts;
    QList<int> totals;
    bool shown = false;
    int steps = 0;
    // The default of -1 is never reached by the pre-incremented counter, so no abort happens
    // unless a test sets this.
    int stopAtStep = -1;
};

/** Counts the resets a table's listeners get. */
class ResetCounter : public TMemTableListener
{
public:
    void rowsAboutToBeInserted(int, int) override {}
    void rowsInserted() override {}
    void rowsAboutToBeRemoved(int, int) override {}
    void rowsRemoved() override {}
    void rowChanged(int) override {}
    void aboutToReset() override {}
    // Only full resets are counted; the other notifications are ignored.
    void reset() override { ++resets; }
    int resets = 0;
};

struct Installation : TestInstallation
{
    /** An export list of the parts the filter finds, as "Übernehmen" makes it. */
    void collect(const QString& filter, TMemTable& list)
    {
        TMemTable search;
        DefineSearchTable(search, data->Features());
        // Columns are defined only for a list that has none yet, so a list that is already defined
        // keeps its definition.
        if (list.FieldCount() == 0) {
            DefineExportList(list, data->Features());
        }
        TImageIndexCache images;
        NoProgress none;
        RunSearch(*data, filter, search, {db + QStringLiteral("Bilder/"), false, false}, images, none, QString());
        CopySearchResult(search, list, none, QString());
    }
};

QList<int> numbers(TMemTable& t)
{
    QList<int> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.append(t.FieldByName(kNo).AsInteger());
    }
    return out;
}

/** Every stored value of every row, as text, null marked apart from empty. */
QStringList content(TMemTable& t)
{
    QStringList rows;
    const QList<Field*> stored = t.StoredFields();
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (const Field* f : stored) {
            // A null cell is written without its field name, so it can never equal an empty value,
            // which gives "NAME=".
            cells << (f->IsNull() ? QStringLiteral("<null>") : f->FieldName() + QLatin1Char('=') + f->AsString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file gives an empty array, so a file that is still absent after the
    // call compares equal to its earlier state.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

} // namespace

class TestExportListFile : public QObject
{
    Q_OBJECT

private slots:
    // Without the fixture generator the whole class is skipped, because every database test needs
    // it.
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // Saving and reopening restores every stored value, edits included, as
    // long as all the parts are still in stock.
    void saveAndReopenRestoresEveryValue()
    {
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable list;
        inst.collect(QStringLiteral("(lager_nr <= 1050)"), list);
        QVERIFY(list.RecordCount() > 20);
        // Several columns of one row are edited, including two image names in one field, so that
        // edits must survive the round trip as well as fetched values.
        QVERIFY(list.SetRecNo(2));
        list.Edit();
        list.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Tür vorn links – geändert"));
        list.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(99.95);
        list.FieldByName(QStringLiteral("VKPREIS_GEW")).SetAsFloat(80.5);
        list.FieldByName(QStringLiteral("VERSANDKOSTEN")).SetAsFloat(13);
        list.FieldByName(QStringLiteral("ImageFileName")).SetAsString(QStringLiteral("eigenes.jpg;zweites.jpg"));
        list.Post();
        const QStringList before = content(list);

        const QString file = inst.dir.filePath(QStringLiteral("lager.dat"));
        QVERIFY(SaveExportList(list, file, true, inst.ui, inst.msg("msgFileOwerWrite")));
        // No question text is recorded at all.
        QCOMPARE(inst.ui.questions().size(), 0); // a new file needs no question

        // Opened into a list that holds other rows: they are replaced.
        TMemTable reopened;
        DefineExportList(reopened, inst.data->Features());
        reopened.Open();
        // The stray row must disappear. The delete hook counts its calls and throws, so the row
        // can only go without that hook, by replacement, which the reset counter detects.
        reopened.AppendRecord({999999});
        ResetCounter listener;
        reopened.AddListener(&listener);
        int asked = 0;
        reopened.SetBeforeDelete([&](TMemTable&) {
            ++asked;
            throw EAbort();
        });
        RecordingProgress progress;
        // Every part is still in stock, so the return value, the number of removed rows, is 0.
        QCOMPARE(OpenExportList(*inst.data, file, reopened, progress, inst.msg("msgLagerCheck")), 0);
        QCOMPARE(content(reopened), before);
        QCOMPARE(progress.texts.first(), inst.msg("msgLagerCheck"));
        // One total and one step for each saved row: for example 25 rows give a total of 25 and 25
        // steps.
        QCOMPARE(progress.totals.first(), before.size());
        QCOMPARE(progress.steps, before.size());
        QVERIFY(!progress.shown);
        QVERIFY(listener.resets >= 1);
        QCOMPARE(asked, 0);
        // After opening, the list still has its delete hook, and its controls are enabled again.
        QVERIFY(reopened.BeforeDelete());
        QVERIFY(!reopened.ControlsDisabled());
        reopened.RemoveListener(&listener);
    }

    // Parts sold or booked out meanwhile leave the list; a negative quantity counts as in stock.
    void openingRemovesPartsNoLongerInStock()
    {
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable list;
        inst.collect(QStringLiteral("(lager_nr <= 1040)"), list);
        const QList<int> saved = numbers(list);
        QVERIFY(saved.size() > 10);
        const QString file = inst.dir.filePath(QStringLiteral("lager.dat"));
        QVERIFY(SaveExportList(list, file, false, inst.ui, QString()));

        // Rows 1, 5 and 7 of the saved list get sold, booked out and a negative quantity
        // respectively.
        const int sold = saved.at(1);
        const int bookedOut = saved.at(5);
        const int negative = saved.at(7);
        inst.execute(QStringLiteral("update lager set anzahl = 0 where lager_nr = %1").arg(sold));
        inst.execute(QStringLiteral("update lager set ausgebucht = 1 where lager_nr = %1").arg(bookedOut));
        inst.execute(QStringLiteral("update lager set anzahl = -1 where lager_nr = %1").arg(negative));
        // The connection is opened again after the direct updates, before the list is reopened.
        QVERIFY(inst.connect());

        NoProgress none;
        // Only the sold and the booked-out row are removed, so the result is 2 while the row with
        // quantity -1 stays.
        QCOMPARE(OpenExportList(*inst.data, file, list, none, QString()), 2);
        QList<int> expected = saved;
        expected.removeOne(sold);
        expected.removeOne(bookedOut);
        // The cursor is left on the first row after the check.
        QCOMPARE(list.RecNo(), 1);
        QCOMPARE(numbers(list), expected);
        QCOMPARE(inst.ui.messages(), QStringList()); // no message about the removed rows

        // All gone: an empty list, still without a message.
        inst.execute(QStringLiteral("update lager set ausgebucht = 1"));
        QVERIFY(inst.connect());
        // With everything booked out, every saved row is removed, so the count equals the saved
        // size and the list ends empty.
        QCOMPARE(OpenExportList(*inst.data, file, list, none, QString()), saved.size());
        QCOMPARE(list.RecordCount(), 0);
        QCOMPARE(inst.ui.messages(), QStringList());
    }

    void anInterruptedCheckRemovesOnlyWhatItCompared()
    {
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable list;
        inst.collect(QStringLiteral("(lager_nr <= 1030)"), list);
        const QList<int> saved = numbers(list);
        const QString file = inst.dir.filePath(QStringLiteral("lager.dat"));
        QVERIFY(SaveExportList(list, file, false, inst.ui, QString()));
        inst.execute(QStringLiteral("update lager set ausgebucht = 1"));
        QVERIFY(inst.connect());

        RecordingProgress progress;
        progress.stopAtStep = 5;
        // The abort is not caught inside OpenExportList; it reaches the caller.
        QVERIFY_THROWS_EXCEPTION(EAbort, OpenExportList(*inst.data, file, list, progress, QString()));
        QCOMPARE(numbers(list), saved.mid(5)); // the five compared rows went, the rest stay
        QVERIFY(!progress.shown);
        QVERIFY(!list.ControlsDisabled());
    }

    // A file that cannot be read leaves the list on the screen as it was, and the error names the file.
    void aDamagedFileKeepsTheCurrentList_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault");
        // clang-format off
        QTest::newRow("cut in the last row")   << "truncate"  << "Dateiende";
        QTest::newRow("column name too long")  << "longname"  << "The data is incorrect";
        QTest::newRow("not a list")            << "garbage"   << "keine Exportliste";
        QTest::newRow("missing")               << "missing"   << "kann nicht geöffnet werden";
        // clang-format on
    }

    void aDamagedFileKeepsTheCurrentList()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        Installation inst;
        QVERIFY(inst.connect());
        TMemTable list;
        inst.collect(QStringLiteral("(lager_nr <= 1030)"), list);
        const QString file = inst.dir.filePath(QStringLiteral("kaputt.dat"));
        QVERIFY(SaveExportList(list, file, false, inst.ui, QString()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        if (damage == QLatin1String("truncate")) {
            bytes.chop(2); // the last row's LAST_MODIFIED loses two of its eight bytes
        } else if (damage == QLatin1String("longname")) {
            // The first descriptor's name length (offset 15 + 4 + 2) says 300 bytes.
            bytes[21] = static_cast<char>(300 & 0xFF);
            bytes[22] = static_cast<char>(300 >> 8);
        } else {
            // The "missing" case also gets this text, but its file is deleted below, so the open
            // fails on a missing file instead.
            bytes = "XYZ this is no list";
        }
        f.resize(0);
        f.write(bytes);
        f.close();
        if (damage == QLatin1String("missing")) {
            QFile::remove(file);
        }

        // The current list: other parts, one of them edited.
        TMemTable current;
        // A different lager_nr range makes a replaced list easy to tell from the one before.
        inst.collect(QStringLiteral("(lager_nr >= 1100) and (lager_nr <= 1110)"), current);
        const QStringList before = content(current);
        QVERIFY(!before.isEmpty());
        RecordingProgress progress;
        try {
            OpenExportList(*inst.data, file, current, progress, QString());
            QFAIL("the damaged file was accepted");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
            QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
        }
        QCOMPARE(content(current), before);
        // No SetProgress call at all shows that the file fails before the stock check begins.
        QCOMPARE(progress.texts, QStringList()); // no stock check either
    }

    void overwritingAsksWhenTheSwitchIsOn_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("answer"); // DialogResult; 0 when no question is expected
        QTest::addColumn<bool>("written");
        // clang-format off
        QTest::newRow("existing, no: untouched")   << true  << true  << int(DialogResult::No)  << false;
        QTest::newRow("existing, yes: replaced")   << true  << true  << int(DialogResult::Yes) << true;
        QTest::newRow("existing, switch off")      << true  << false << 0                      << true;
        QTest::newRow("new file: no question")     << false << true  << 0                      << true;
        // clang-format on
    }

    void overwritingAsksWhenTheSwitchIsOn()
    {
        QFETCH(bool, exists);
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lager.dat"));
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the earlier list");
        }
        // A file that does not exist yet gives an empty digest, so any write changes it.
        const QByteArray before = digest(file);
        TMemTable list;
        DefineExportList(list, DbFeatures(300));
        list.Open();
        list.AppendRecord({4711, QStringLiteral("F-1")});
        ScriptedUserInteraction ui;
        // An answer is queued only for the rows where a question is expected.
        if (answer != 0) {
            ui.queueAnswer(static_cast<DialogResult>(answer));
        }
        const QString question = QStringLiteral("Die Datei %s ist bereits vorhanden. Überschreiben?");
        QCOMPARE(SaveExportList(list, file, confirm, ui, question), written);
        // The recorded question is the format with its %s filled in by FormatText from the file
        // path.
        QCOMPARE(ui.questions(), answer != 0 ? QStringList{FormatText(question, file)} : QStringList());
        // The digest changes exactly when SaveExportList reports that it wrote the file.
        QCOMPARE(digest(file) != before, written);
        if (written) {
            TMemTable back;
            DefineExportList(back, DbFeatures(300));
            // Reading the file back shows that the single appended row was written.
            back.LoadFromBinaryFile(file);
            QCOMPARE(numbers(back), QList<int>({4711}));
        }
    }

    void anEmptyListIsNotSaved()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lager.dat"));
        TMemTable list;
        DefineExportList(list, DbFeatures(300));
        list.Open();
        ScriptedUserInteraction ui;
        // An empty list is refused before any question or write, so no file appears.
        QVERIFY(!SaveExportList(list, file, true, ui, QStringLiteral("%s?")));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(ui.questions().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestExportListFile)
#include "tst_export_list_file.moc"

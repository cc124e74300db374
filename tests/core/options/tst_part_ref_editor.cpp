/*
 * Tests TPartRefEditor, which pairs the fixture database's parts with a tab-separated mapping file
 * from part code to category id and a category tree file, shows them in views by main group,
 * sub-group and error state, and writes the mapping back. Before each test init writes fresh
 * copies of the mapping, category and reference files into a map folder and opens a new editor,
 * and cleanup destroys it, so every test starts from kMapping. The helpers switch to the view of
 * all parts and to the part's sub-group before finding its row, since rows are positions in the
 * current view. Where it matters, the editor's result is compared with what the export's
 * FindCategory finds in the same file.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/progress_sink.h"
#include "app/win1252.h"
#include "db/data_mod.h"
#include "export/export_functions.h"
#include "fixture_db.h"
#include "options/part_ref_editor.h"
#include "table/table_text_file.h"
#include "test_files.h"
#include "test_installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

// Categories the tests map to; "1234567890" is a full-width id, so its
// eleven-character extension "12345678901" would name it if it were cut.
const QString kCategories = QStringLiteral("CategoryId\tParentId\tDescr\tPATH\r\n"
                                           "9000\t-1\tMotor\tTeile > Motor\r\n"
                                           "9001\t9000\tMotor komplett\tTeile > Motor > Motor komplett\r\n"
                                           "9002\t9000\tZylinderkopf\tTeile > Motor > Zylinderkopf\r\n"
                                           "9003\t9000\tTurbolader\tTeile > Motor > Turbolader\r\n"
                                           "9004\t9000\tÖlwanne\tTeile > Motor > Ölwanne\r\n"
                                           "9005\t-1\tKarosserie\tTeile > Karosserie\r\n"
                                           "1234567890\t9005\tTüren\tTeile > Karosserie > Türen\r\n");

// 10101 "Motor" twice (the first row counts), a code the database does not
// know, a row with a qualifier for 10201 "Zylinderkopf" before its plain row
// (the lookup by part code finds the qualified one),
// an unknown category for 10202 "Turbolader" and an over-long id for 10203
// "Ölwanne".
const QByteArray kMapping = "PARTCODE\tDESTCODE\tES\r\n"
                            "10101\t9001\t\r\n"
                            "10101\t9003\t\r\n"
                            "99999\t5555\t\r\n"
                            "10201\t9003\tL\r\n"
                            "10201\t9002\t\r\n"
                            "10202\t4711\t\r\n"
                            "10203\t12345678901\t\r\n";

// The file Reset restores from: 10101 and 10204 get known categories, and 88888, which is not a
// part, carries the qualifier R and ends up among the kept rows.
const QByteArray kReference = "PARTCODE\tDESTCODE\tES\r\n"
                              "10101\t9003\t\r\n"
                              "10204\t9004\t\r\n"
                              "88888\t1\tR\r\n";

/** Records what the editor reports as progress. */
class RecordingProgress : public ProgressSink
{
public:
    // Records each call as "text|show|total" with the flag printed as 1 or 0; a call that shows
    // restarts the count, one that hides keeps it, so the steps of a finished run can still be
    // read.
    void SetProgress(const QString& text, bool show, int total) override
    {
        calls << QStringLiteral("%1|%2|%3").arg(text).arg(show).arg(total);
        steps = show ? 0 : steps;
    }
    // Counts steps since the last call that showed progress.
    void StepProgress() override { ++steps; }

    QStringList calls;
    int steps = 0;
};

// The three cells a test reads from a part's row; the defaults, an empty id and error -1, mean the
// part was not found in the view.
struct PartRow
{
    QString destCode;
    QString path;
    int error = -1;
};

} // namespace

class TestPartRefEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    // The map folder with a trailing slash, created once in initTestCase.
    QString m_folder;
    std::unique_ptr<TPartRefEditor> m_editor;
    // Passed wherever the progress a call reports is not checked.
    NoProgress m_noProgress;

    // The files are written under these cases while openEditor passes other cases, so the tests
    // cover opening and saving under the name the file has on disk.
    QString mappingFile() const { return m_folder + QStringLiteral("PARTREF.TXT"); }
    QString categoryFile() const { return m_folder + QStringLiteral("category.dat"); }
    QString referenceFile() const { return m_folder + QStringLiteral("partref_org.txt"); }

    /** A fresh editor over the files, opened as the window opens it (lower-case names on purpose). */
    void openEditor()
    {
        // Replacing the editor destroys the previous one, so no view, choice or callback carries
        // over.
        m_editor = std::make_unique<TPartRefEditor>(*m_inst->app, m_inst->ui);
        m_editor->Open(
            *m_inst->data, m_folder + QStringLiteral("partref.txt"), m_folder + QStringLiteral("CATEGORY.DAT"));
    }

    /** Opening reads the mapping while the parts load; "Neu laden" reads it into the loaded parts: both agree. */
    static void addMappingReads()
    {
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("opened") << false;
        QTest::newRow("read again") << true;
    }
    void readMappingAgainIfAsked()
    {
        QFETCH(bool, readAgain);
        if (readAgain) {
            // Reads the mapping file again into the parts already loaded, the path the window's
            // reload takes.
            m_editor->LoadMapping(m_noProgress);
        }
    }

    /** The part's row, found in the view "Alle" of its sub-group (the code's first three characters). */
    PartRow part(const QString& code)
    {
        // The view of all parts shows a part whatever its error; the sub-group is the code's first
        // three characters, e.g. 30101 gives 301.
        m_editor->SetView(TPartRefEditor::View::All);
        m_editor->SetSubGroup(code.left(3));
        const int row = m_editor->ViewRowOf(code);
        if (row < 0) {
            return {};
        }
        TMemTable& parts = m_editor->Parts();
        // Each cell is read through its field's index, so the columns' positions need not be
        // known.
        return {parts.CellText(row, parts.FieldByName(QStringLiteral("DESTCODE")).Index()),
                parts.CellText(row, parts.FieldByName(QStringLiteral("PATH")).Index()),
                parts.CellValue(row, parts.FieldByName(QStringLiteral("ERROR")).Index()).toInt()};
    }

    void setCategory(const QString& code, const QString& id)
    {
        m_editor->SetView(TPartRefEditor::View::All);
        m_editor->SetSubGroup(code.left(3));
        // On failure QVERIFY returns from this helper only; the calling test goes on and fails on
        // its own checks.
        QVERIFY(m_editor->SetCategory(m_editor->ViewRowOf(code), id));
    }

    /** The category the export finds for a part code in a mapping file, read as the export run reads it. */
    static QString exportCategory(const QString& file, const QString& code)
    {
        TMemTable mapping;
        mapping.AddField(QStringLiteral("PARTCODE"), FieldType::String, 6);
        mapping.AddField(QStringLiteral("DESTCODE"), FieldType::String, 100);
        mapping.AddField(QStringLiteral("ES"), FieldType::String, 3);
        // FindCategory looks codes up through this sort on PARTCODE.
        mapping.SetSortField(QStringLiteral("PARTCODE"));
        mapping.Open();
        LoadTableFromTextFile(mapping, file);
        // The marker stays when FindCategory finds no row for the code.
        QString category = QStringLiteral("<keine>");
        FindCategory(mapping, code, category);
        return category;
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_FIXTURE_GENERATOR();
        m_inst = std::make_unique<TestInstallation>();
        QVERIFY(m_inst->connect());
        m_folder = m_inst->dir.path() + QStringLiteral("/map/");
        QVERIFY(QDir().mkpath(m_folder));
    }

    void init()
    {
        // Rewriting all three files undoes what an earlier test saved, changed or removed.
        QVERIFY(writeFile(mappingFile(), kMapping));
        // The category file is stored in Windows-1252, so the umlauts in "Ölwanne" and "Türen"
        // pass through the editor's decoding.
        QVERIFY(writeFile(categoryFile(), encodeWin1252(kCategories)));
        QVERIFY(writeFile(referenceFile(), kReference));
        // Clears recorded messages, so message checks see only this test's output.
        m_inst->ui.clear();
        openEditor();
    }

    void cleanup() { m_editor.reset(); }

    void postingRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("path");
        // clang-format off
        QTest::newRow("empty")          << QString()                     << 2 << QStringLiteral("Kategorie fehlt");
        QTest::newRow("blanks")         << QStringLiteral("   ")         << 2 << QStringLiteral("Kategorie fehlt");
        QTest::newRow("valid")          << QStringLiteral("9002")        << 0 << QStringLiteral("Teile > Motor > Zylinderkopf");
        QTest::newRow("full width")     << QStringLiteral("1234567890")  << 0 << QStringLiteral("Teile > Karosserie > Türen");
        QTest::newRow("unknown")        << QStringLiteral("4711")        << 1 << QStringLiteral("ungültige Kategorie");
        // Eleven characters: cut to ten it would become the known 1234567890, so error 1 shows the
        // id is compared whole.
        QTest::newRow("over-long")      << QStringLiteral("12345678901") << 1 << QStringLiteral("ungültige Kategorie");
        // clang-format on
    }

    void postingRule()
    {
        QFETCH(QString, id);
        QFETCH(int, error);
        QFETCH(QString, path);
        // 30101 has no row in kMapping, so each case starts from an unmapped part.
        setCategory(QStringLiteral("30101"), id);
        const PartRow row = part(QStringLiteral("30101"));
        QCOMPARE(row.destCode.trimmed(), id.trimmed()); // never cut
        QCOMPARE(row.error, error);
        QCOMPARE(row.path, path);
        // Modified follows whether a non-empty value ended up in DESTCODE: no id given to a part
        // that had none counts as no change.
        QCOMPARE(m_editor->Modified(), !row.destCode.isEmpty());
    }

    void loadTakesTheFirstRowOfACodeAsTheExportDoes_data() { addMappingReads(); }
    void loadTakesTheFirstRowOfACodeAsTheExportDoes()
    {
        readMappingAgainIfAsked();
        // Every part shows the category the export finds for its code in the file.
        for (const char* code : {"10101", "10201", "10202", "10203"}) {
            // Covers a doubled code, a qualified row before a plain one, an unknown id and an
            // over-long id.
            QCOMPARE(part(QLatin1String(code)).destCode, exportCategory(mappingFile(), QLatin1String(code)));
        }
        // The first row, 9001, wins over the second, 9003.
        QCOMPARE(part(QStringLiteral("10101")).destCode, QStringLiteral("9001"));
        // The qualified row of 10201 comes first: the lookup by part code finds it.
        const PartRow head = part(QStringLiteral("10201"));
        QCOMPARE(head.destCode, QStringLiteral("9003"));
        QCOMPARE(head.error, 0);
        QCOMPARE(head.path, QStringLiteral("Teile > Motor > Turbolader"));

        const PartRow unknown = part(QStringLiteral("10202"));
        QCOMPARE(unknown.error, 1);
        QCOMPARE(unknown.path, QStringLiteral("ungültige Kategorie"));
        const PartRow overLong = part(QStringLiteral("10203"));
        QCOMPARE(overLong.destCode, QStringLiteral("12345678901"));
        QCOMPARE(overLong.error, 1);

        // 10204 has no row in the file; reading the mapping alone leaves the editor unmodified.
        const PartRow unmapped = part(QStringLiteral("10204"));
        QCOMPARE(unmapped.destCode, QString());
        QCOMPARE(unmapped.error, 2);
        QCOMPARE(unmapped.path, QStringLiteral("Kategorie fehlt"));
        QVERIFY(!m_editor->Modified());
    }

    void loadReportsProgressAndFailsOnAMissingFile()
    {
        RecordingProgress progress;
        // One call shows progress with a total of 7, the file's data rows, then seven steps and a
        // call with empty text that hides it.
        m_editor->LoadMapping(progress);
        QCOMPARE(progress.calls,
                 QStringList({m_inst->msg("msgLoadInfo") + QStringLiteral("|1|7"), QStringLiteral("|0|0")}));
        QCOMPARE(progress.steps, 7);

        QVERIFY(QFile::remove(mappingFile()));
        // A missing file throws and leaves the categories already loaded in place.
        QVERIFY_THROWS_EXCEPTION(AppError, m_editor->LoadMapping(m_noProgress));
        QCOMPARE(part(QStringLiteral("10101")).destCode, QStringLiteral("9001")); // nothing changed

        // Opening fails on either file, also while the other one is still being read.
        TPartRefEditor other(*m_inst->app, m_inst->ui);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 other.Open(*m_inst->data, mappingFile(), m_folder + QStringLiteral("fehlt.dat")));
        QVERIFY(writeFile(mappingFile(), kMapping));
        QVERIFY(QFile::remove(categoryFile()));
        QVERIFY_THROWS_EXCEPTION(AppError, other.Open(*m_inst->data, mappingFile(), categoryFile()));
        QVERIFY(writeFile(categoryFile(), encodeWin1252(kCategories)));
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 other.Open(*m_inst->data, m_folder + QStringLiteral("fehlt.txt"), categoryFile()));
    }

    void saveKeepsQualifiedRowsAndForeignCodes_data() { addMappingReads(); }
    void saveKeepsQualifiedRowsAndForeignCodes()
    {
        readMappingAgainIfAsked();
        RecordingProgress progress;
        // Only valid parts are written, 10101 and 10201; the second 10101 row, the plain 10201 row
        // and the rows of 10202 and 10203 are dropped, while the unknown code 99999 and the
        // qualified 10201 row are kept.
        m_editor->Save(progress);
        // Valid parts in the part table's order (by name), then the kept rows as read.
        QCOMPARE(readFile(mappingFile()),
                 QByteArray("PARTCODE\tDESTCODE\tES\r\n"
                            "10101\t9001\t\r\n"
                            "10201\t9003\t\r\n"
                            "99999\t5555\t\r\n"
                            "10201\t9003\tL\r\n"));
        QVERIFY2(!QFile::exists(m_folder + QStringLiteral("partref.txt")), "written under the name the file has");
        QCOMPARE(
            m_inst->ui.messages(),
            QStringList{m_inst->app->MessageWithValue("msgMapFileSaved", QDir::toNativeSeparators(mappingFile()))});
        const int parts = m_editor->Parts().RecordCount();
        // The total and the steps are 88, one per part of the database.
        QCOMPARE(progress.calls.first(), m_inst->msg("msgSaveInfo") + QStringLiteral("|1|88"));
        QCOMPARE(progress.steps, 88);
        QVERIFY(parts > 0);
        // After the save the export still finds 9003 for 10201.
        QCOMPARE(exportCategory(mappingFile(), QStringLiteral("10201")), QStringLiteral("9003"));
    }

    void saveWritesChangedCategories()
    {
        setCategory(QStringLiteral("10101"), QString()); // cleared: dropped from the file
        // With 10101 cleared, the newly valid 10202 (Turbolader) heads the file, before 10201
        // (Zylinderkopf).
        setCategory(QStringLiteral("10202"), QStringLiteral("9003"));
        QVERIFY(m_editor->Modified());
        m_editor->Save(m_noProgress);
        // Saving clears the modified state.
        QVERIFY(!m_editor->Modified());
        QCOMPARE(readFile(mappingFile()),
                 QByteArray("PARTCODE\tDESTCODE\tES\r\n"
                            "10202\t9003\t\r\n"
                            "10201\t9003\t\r\n"
                            "99999\t5555\t\r\n"
                            "10201\t9003\tL\r\n"));
    }

    void resetLoadsTheReferenceAndKeepsUnlistedChoices()
    {
        setCategory(QStringLiteral("30101"), QStringLiteral("1234567890")); // not in the reference file
        // Reset returns true, reports msgMapFileRestored, takes each listed part's category from
        // the reference, writes the file and clears Modified; 10201 is not listed and keeps 9003.
        QVERIFY(m_editor->Reset(m_noProgress));
        QCOMPARE(m_inst->ui.messages().last(), m_inst->msg("msgMapFileRestored"));
        QVERIFY(!m_editor->Modified());
        QCOMPARE(part(QStringLiteral("10101")).destCode, QStringLiteral("9003"));
        QCOMPARE(part(QStringLiteral("10204")).destCode, QStringLiteral("9004"));
        // Rows the reference does not list keep what they had; the kept rows are the reference's.
        QCOMPARE(readFile(mappingFile()),
                 QByteArray("PARTCODE\tDESTCODE\tES\r\n"
                            "10101\t9003\t\r\n"
                            "30101\t1234567890\t\r\n"
                            "10204\t9004\t\r\n"
                            "10201\t9003\t\r\n"
                            "88888\t1\tR\r\n"));
    }

    void resetWithoutReferenceChangesNothing()
    {
        QVERIFY(QFile::remove(referenceFile()));
        setCategory(QStringLiteral("30101"), QStringLiteral("9005"));
        // Without the reference Reset returns false and shows exactly one error naming the
        // reference path; the file stays as written and the unsaved choice stays.
        QVERIFY(!m_editor->Reset(m_noProgress));
        QCOMPARE(m_inst->ui.shown().size(), 1);
        QCOMPARE(m_inst->ui.shown().first().kind, ScriptedUserInteraction::Shown::Error);
        QCOMPARE(m_inst->ui.shown().first().text,
                 m_inst->app->MessageWithValue("msgOrgMapFileFailed", QDir::toNativeSeparators(referenceFile())));
        QCOMPARE(readFile(mappingFile()), kMapping);
        QCOMPARE(part(QStringLiteral("30101")).destCode, QStringLiteral("9005"));
        QVERIFY(m_editor->Modified());
    }

    void errorViewListsEveryPartWithoutValidCategory()
    {
        // The error view holds only parts whose category is missing or invalid.
        m_editor->SetView(TPartRefEditor::View::Errors);
        TMemTable& parts = m_editor->Parts();
        // 88 parts, two of them valid (10101, 10201).
        QCOMPARE(parts.RecordCount(), 86);
        const int row = m_editor->ViewRowOf(QStringLiteral("60101"));
        QVERIFY(row >= 0);
        QVERIFY(m_editor->ViewRowOf(QStringLiteral("10101")) < 0);
        // A valid category takes the part out of the view at once, 86 rows becoming 85.
        QVERIFY(m_editor->SetCategory(row, QStringLiteral("9005")));
        QCOMPARE(parts.RecordCount(), 85);
        QVERIFY(m_editor->ViewRowOf(QStringLiteral("60101")) < 0);
        // An invalid choice stays in the view.
        QVERIFY(m_editor->SetCategory(m_editor->ViewRowOf(QStringLiteral("60102")), QStringLiteral("4711")));
        QCOMPARE(parts.RecordCount(), 85);
    }

    void groupsFollowTheMainGroup()
    {
        // Ten main groups; after opening, main group 1 is current.
        QCOMPARE(m_editor->MainGroups().RecordCount(), 10);
        // Main group 1, its sub-groups by name; the first of them is current.
        QStringList subGroups;
        TMemTable& sub = m_editor->SubGroups();
        for (sub.First(); !sub.Eof(); sub.Next()) {
            subGroups << sub.FieldByName(QStringLiteral("UGRPCODE")).AsString();
        }
        // The sub-groups' codes as listed in name order; 103 comes first and is current, and the
        // parts below are those of 103, by name.
        QCOMPARE(
            subGroups,
            QStringList({QStringLiteral("103"), QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104")}));
        QCOMPARE(m_editor->CurrentSubGroup(), QStringLiteral("103"));
        QCOMPARE(m_editor->CurrentMainGroup(), std::optional<int>(1));
        m_editor->SetView(TPartRefEditor::View::All);
        TMemTable& parts = m_editor->Parts();
        QStringList names;
        for (parts.First(); !parts.Eof(); parts.Next()) {
            names << parts.FieldByName(QStringLiteral("PART_TEXT")).AsString();
        }
        QCOMPARE(names,
                 QStringList({QStringLiteral("Einspritzdüse"),
                              QStringLiteral("Einspritzpumpe"),
                              QStringLiteral("Kraftstoffpumpe")}));

        // Main group 10 has one sub-group, X01, which becomes current; the same part table is
        // refilled with its two parts.
        m_editor->SetMainGroup(10);
        QCOMPARE(m_editor->CurrentMainGroup(), std::optional<int>(10));
        QCOMPARE(m_editor->SubGroups().RecordCount(), 1);
        QCOMPARE(m_editor->CurrentSubGroup(), QStringLiteral("X01"));
        QCOMPARE(parts.RecordCount(), 2);
    }

    void formatsFindTheirMappingFiles_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("mappingName");
        QTest::addColumn<bool>("usable");
        // clang-format off
        QTest::newRow("eBay: both files")         << QStringLiteral("EBay")   << QStringLiteral("partref.txt") << true;
        QTest::newRow("Motoso: upper-case name")  << QStringLiteral("Motoso") << QStringLiteral("PARTREF.TXT") << true;
        QTest::newRow("section case")             << QStringLiteral("ebay")   << QStringLiteral("partref.txt") << true;
        QTest::newRow("ATM: no mapping")          << QStringLiteral("ATM")    << QStringLiteral("partref.txt") << false;
        // clang-format on
    }

    void formatsFindTheirMappingFiles()
    {
        QFETCH(QString, section);
        QFETCH(QString, mappingName);
        QFETCH(bool, usable);
        // SysFolder holds the installed sample files for each section.
        const PartRefFiles files = FindPartRefFiles(m_inst->app->SysFolder(), section);
        QCOMPARE(QFileInfo(files.mappingFile).fileName(), mappingName);
        QCOMPARE(files.Usable(), usable);
    }

    void installedSampleMapsTheFixturesParts_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("unmapped");
        // The eBay working copy leaves two parts unmapped, so the view "Fehler" shows something.
        QTest::newRow("EBay") << QStringLiteral("EBay")
                              << QStringList{QStringLiteral("39901"), QStringLiteral("60503")};
        QTest::newRow("Motoso") << QStringLiteral("Motoso") << QStringList();
        QTest::newRow("Zedor") << QStringLiteral("Zedor") << QStringList();
        QTest::newRow("AutoteilePlus") << QStringLiteral("AutoteilePlus") << QStringList();
    }
    void installedSampleMapsTheFixturesParts()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, unmapped);
        // Opens the installed files, not the test copies, to check them against the fixture's
        // parts.
        const PartRefFiles files = FindPartRefFiles(m_inst->app->SysFolder(), section);
        QVERIFY(files.Usable());
        TPartRefEditor editor(*m_inst->app, m_inst->ui);
        editor.Open(*m_inst->data, files.mappingFile, files.categoryFile);
        editor.SetView(TPartRefEditor::View::Errors);
        // Every id the mapping names is in the tree.
        QStringList withoutCategory;
        TMemTable& parts = editor.Parts();
        for (parts.First(); !parts.Eof(); parts.Next()) {
            // Error 2 for every row means no installed id is missing from the tree; the sorted
            // codes must be exactly the expected unmapped ones.
            QCOMPARE(parts.FieldByName(QStringLiteral("ERROR")).AsInteger(), 2);
            withoutCategory << parts.FieldByName(QStringLiteral("PART_CODE")).AsString();
        }
        withoutCategory.sort();
        QCOMPARE(withoutCategory, unmapped);

        // The reference maps every part.
        TPartRefEditor reference(*m_inst->app, m_inst->ui);
        // The reference lives next to the installed mapping; with every part mapped its error view
        // is empty.
        reference.Open(*m_inst->data, editor.ReferenceFile(), files.categoryFile);
        reference.SetView(TPartRefEditor::View::Errors);
        QCOMPARE(reference.Parts().RecordCount(), 0);
    }

    void changedAssignmentsComeBackAsUnsavedChanges()
    {
        setCategory(QStringLiteral("30101"), QStringLiteral("9005"));
        setCategory(QStringLiteral("10101"), QString()); // a cleared category is a change too
        setCategory(QStringLiteral("10202"), QStringLiteral("9003"));
        setCategory(QStringLiteral("10202"), QStringLiteral("9004")); // the last choice counts
        // In the part table's order (by name): Motor, Turbolader, Tür vorne links.
        const QList<PartAssignment> changed{{QStringLiteral("10101"), QString()},
                                            {QStringLiteral("10202"), QStringLiteral("9004")},
                                            {QStringLiteral("30101"), QStringLiteral("9005")}};
        // Each part whose category differs appears once with its last value, in the part table's
        // order.
        QCOMPARE(m_editor->ChangedAssignments(), changed);

        // Reopening drops unsaved changes.
        openEditor();
        QVERIFY(m_editor->ChangedAssignments().isEmpty());
        int notified = 0;
        m_editor->SetOnChanged([&notified] { ++notified; });
        // 99999 is not a part of this database; 10201 takes the category the file gives it, and still counts.
        QList<PartAssignment> restoring = changed;
        restoring.append({QStringLiteral("99999"), QStringLiteral("9001")});
        restoring.append({QStringLiteral("10201"), QStringLiteral("9003")});
        // Four assignments are taken: the three changes and 10201, with 99999 skipped; the whole
        // batch notifies once.
        QCOMPARE(m_editor->RestoreAssignments(restoring), 4);
        QCOMPARE(notified, 1);
        QVERIFY(m_editor->Modified());
        QList<PartAssignment> restored = changed;
        restored.append({QStringLiteral("10201"), QStringLiteral("9003")}); // Zylinderkopf comes last
        QCOMPARE(m_editor->ChangedAssignments(), restored);
        // The cleared 10101 is missing its category again, and 10202 shows the path of 9004.
        QCOMPARE(part(QStringLiteral("10101")).error, 2);
        QCOMPARE(part(QStringLiteral("10202")).path, QStringLiteral("Teile > Motor > Ölwanne"));
        QCOMPARE(part(QStringLiteral("30101")).destCode, QStringLiteral("9005"));

        // Saving writes what was restored and leaves nothing unsaved.
        m_editor->Save(m_noProgress);
        // Saving notifies a second time.
        QCOMPARE(notified, 2);
        QVERIFY(!m_editor->Modified());
        QCOMPARE(exportCategory(mappingFile(), QStringLiteral("10202")), QStringLiteral("9004"));
    }

    void reloadKeepsChangesOfUnlistedParts()
    {
        setCategory(QStringLiteral("10101"), QStringLiteral("9005"));
        // A reload sets a part listed in the file back to the file's category, so the change to
        // 10101 is lost and nothing is unsaved.
        m_editor->LoadMapping(m_noProgress);
        QVERIFY2(!m_editor->Modified(), "the listed part took the file's category again");
        QCOMPARE(part(QStringLiteral("10101")).destCode, QStringLiteral("9001"));

        setCategory(QStringLiteral("30101"), QStringLiteral("9005"));
        // 30101 is not in the file, so the reload keeps its unsaved choice and the editor stays
        // modified.
        m_editor->LoadMapping(m_noProgress);
        QVERIFY(m_editor->Modified());
        QCOMPARE(part(QStringLiteral("30101")).destCode, QStringLiteral("9005"));
    }
};

QTEST_GUILESS_MAIN(TestPartRefEditor)
#include "tst_part_ref_editor.moc"

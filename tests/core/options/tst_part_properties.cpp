/*
 * Tests that TPartProperties loads the fixture database's active criteria together with a choice
 * read from a comma-separated id list under the key KritList, and writes that choice back. Each
 * test stores a list through the installation's settings, loads it with the helper load, may
 * change the choice, and then checks KritList() or saves through a TIniBatch and reads the stored
 * string again. One TestInstallation is created in initTestCase and shared by all tests, so each
 * test first sets the KritList value it relies on.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "options/general_settings.h"
#include "options/part_properties.h"
#include "test_files.h"
#include "test_installation.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// The section all tests read and write, except the one that loads a section with no keys.
const QString kSection = QStringLiteral("Motoso");

// The fixture's active criteria by name (byte order of ISO8859_1), with their ids.
const QStringList kNames = {QStringLiteral("Einbauposition"),
                            QStringLiteral("Ersatzteilhersteller"),
                            QStringLiteral("Farbe"),
                            QStringLiteral("Getriebecode"),
                            QStringLiteral("Größe"),
                            QStringLiteral("Laufleistung des Teils"),
                            QStringLiteral("Motorcode"),
                            QStringLiteral("OE-Nummer"),
                            QStringLiteral("Prüfzeichen"),
                            QStringLiteral("Steuergerätecode"),
                            QStringLiteral("Zustand")};
// Ids in the same order as kNames, so row i of a loaded object has name kNames[i] and id kIds[i];
// a list written in name order is a subsequence of this one, e.g. ticking 7,1,5 gives 5,1,7.
const QList<int> kIds = {8, 5, 6, 2, 11, 10, 1, 4, 9, 3, 7};

} // namespace

class TestPartProperties : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;

    QString settingsFile() const { return m_inst->app->SettingsFile(); }

    // Reads the key straight from the file; the default "<fehlt>" lets a test tell a missing key
    // from an empty value.
    QString storedKritList() const
    {
        return TIniFile(settingsFile()).ReadString(kSection, QStringLiteral("KritList"), QStringLiteral("<fehlt>"));
    }

    // The value is written before the TIniFile is opened, so Load reads the new list.
    void load(TPartProperties& p, const QString& kritList) const
    {
        m_inst->setting(kSection, QStringLiteral("KritList"), kritList);
        p.Load(*m_inst->data, TIniFile(settingsFile()), kSection);
    }

    // Save only queues entries in the batch; nothing reaches the file before Commit, which is
    // where a failed write throws AppError.
    void save(const TPartProperties& p) const
    {
        TIniBatch batch(settingsFile());
        p.Save(batch, kSection);
        batch.Commit();
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_FIXTURE_GENERATOR();
        m_inst = std::make_unique<TestInstallation>();
        QVERIFY(m_inst->connect());
    }

    // A section without a KritList key still yields every active criterion with none chosen and an
    // empty list, and the criteria table has three fields, the third named MARKIERT.
    void emptySectionListsEveryActiveCriterionUnchosen()
    {
        TPartProperties p;
        p.Load(*m_inst->data, TIniFile(settingsFile()), QStringLiteral("NoSuchSection"));
        QVERIFY(p.Loaded());
        QStringList names;
        QList<int> ids;
        for (int row = 0; row < p.Count(); ++row) {
            names << p.Name(row);
            ids << p.Id(row);
            QVERIFY2(!p.Chosen(row), qPrintable(p.Name(row)));
        }
        QCOMPARE(names, kNames);
        QCOMPARE(ids, kIds);
        QCOMPARE(p.KritList(), QString());
        QCOMPARE(p.Criteria().FieldCount(), 3);
        QCOMPARE(p.Criteria().Fields(2).FieldName(), QStringLiteral("MARKIERT"));
    }

    // The settings dialog reads the criteria once and hands them to every page.
    void criteriaReadBeforeGiveTheSameTableAndChoice()
    {
        // 99 is not an active id, so only 1 and 7 stay chosen; in name order Motorcode (1) comes
        // before Zustand (7), hence "1,7".
        m_inst->setting(kSection, QStringLiteral("KritList"), QStringLiteral("7,99,1"));
        TPartProperties fromDb;
        fromDb.Load(*m_inst->data, TIniFile(settingsFile()), kSection);
        TPartProperties fromList;
        // This Load takes a criteria table already read by LoadCriteria instead of the database,
        // and must give the same rows and choice.
        fromList.Load(LoadCriteria(*m_inst->data), TIniFile(settingsFile()), kSection);
        QVERIFY(fromList.Loaded());
        QCOMPARE(fromList.Count(), fromDb.Count());
        for (int row = 0; row < fromDb.Count(); ++row) {
            QCOMPARE(fromList.Id(row), fromDb.Id(row));
            QCOMPARE(fromList.Name(row), fromDb.Name(row));
            QCOMPARE(fromList.Chosen(row), fromDb.Chosen(row));
        }
        QCOMPARE(fromList.KritList(), QStringLiteral("1,7"));
        QCOMPARE(fromList.Criteria().RecNo(), 1);
    }

    void kritListIsWrittenInNameOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");

        // clang-format off
        QTest::newRow("order of ticking")          << QStringLiteral("7,1,5")        << QStringLiteral("5,1,7");
        // 99 and 15 are not among the fixture's ids 1 to 11, so only 1 and 7 are written.
        QTest::newRow("vanished ids are dropped")  << QStringLiteral("99,7,15,1")    << QStringLiteral("1,7");
        // Blanks around ids are trimmed, "x" and empty entries are ignored and the second 4 counts
        // once; OE-Nummer (4) sorts before Steuergerätecode (3).
        QTest::newRow("blanks, doubles, rubbish")  << QStringLiteral(" 4,x,,4,3 ,")  << QStringLiteral("4,3");
        QTest::newRow("nothing chosen")            << QString()                      << QString();
        QTest::newRow("every criterion")           << QStringLiteral("1,2,3,4,5,6,7,8,9,10,11") << QStringLiteral("8,5,6,2,11,10,1,4,9,3,7");
        // clang-format on
    }

    void kritListIsWrittenInNameOrder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        TPartProperties p;
        load(p, stored);
        save(p);
        QCOMPARE(storedKritList(), written);
    }

    void choosingAllThenNoneWritesAnEmptyList()
    {
        TPartProperties p;
        load(p, QStringLiteral("1"));
        p.SetAllChosen(true);
        // Every criterion chosen gives kIds exactly, and building the list leaves the criteria
        // cursor on record 1.
        QCOMPARE(p.KritList(), QStringLiteral("8,5,6,2,11,10,1,4,9,3,7"));
        QCOMPARE(p.Criteria().RecNo(), 1);
        p.SetAllChosen(false);
        save(p);
        // The key is written as an empty string rather than left out, since the read does not
        // return the default "<fehlt>".
        QCOMPARE(storedKritList(), QString());

        // Zustand and Farbe ticked, then Zustand unticked, leaves Farbe alone, id 6.
        p.SetChosen(kNames.indexOf(QStringLiteral("Zustand")), true);
        p.SetChosen(kNames.indexOf(QStringLiteral("Farbe")), true);
        p.SetChosen(kNames.indexOf(QStringLiteral("Zustand")), false);
        QCOMPARE(p.KritList(), QStringLiteral("6"));
    }

    void secondSaveAfterAFailedOneStillWritesTheList()
    {
        TPartProperties p;
        load(p, QStringLiteral("3,9"));

        // A settings file that cannot be written: a file stands where its folder should be.
        const QString blocker = m_inst->dir.filePath(QStringLiteral("kein-ordner"));
        // A plain file takes the place of the folder, so the ini file beneath it cannot be created
        // and Commit throws.
        QVERIFY(writeFile(blocker, "x"));
        TIniBatch failing(blocker + QStringLiteral("/hvPTL.ini"));
        p.Save(failing, kSection);
        QVERIFY_THROWS_EXCEPTION(AppError, failing.Commit());

        // A marker the next save must overwrite; the earlier failure must not keep it from writing
        // "9,3", which is 3,9 in name order.
        m_inst->setting(kSection, QStringLiteral("KritList"), QStringLiteral("alt"));
        save(p);
        QCOMPARE(storedKritList(), QStringLiteral("9,3"));

        // Released, the choice is gone and a save leaves the stored list alone.
        p.Release();
        QVERIFY(!p.Loaded());
        QCOMPARE(p.Count(), 0);
        m_inst->setting(kSection, QStringLiteral("KritList"), QStringLiteral("4"));
        save(p);
        QCOMPARE(storedKritList(), QStringLiteral("4"));
    }

    void loadingAgainStartsFromTheStoredList()
    {
        TPartProperties p;
        load(p, QStringLiteral("1"));
        p.SetAllChosen(true);
        // A second Load replaces the all-chosen state with the stored list instead of merging, and
        // the rows are not added twice.
        load(p, QStringLiteral("2"));
        QCOMPARE(p.KritList(), QStringLiteral("2"));
        QCOMPARE(p.Count(), kNames.size());
    }
};

QTEST_GUILESS_MAIN(TestPartProperties)
#include "tst_part_properties.moc"

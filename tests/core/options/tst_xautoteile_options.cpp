/*
 * Tests how the XAutoteile options page is loaded, saved and defaulted, with a fresh OptionInstall
 * fixture for each test. LoadXAutoteileOptions reads the section and reports through a
 * ScriptedUserInteraction, whose recorded messages the tests check. SaveXAutoteileOptions only
 * queues writes in a TIniBatch, and they reach the settings file when Commit is called. The tests
 * cover the defaults, the upper-casing of line identifiers on load and save, and a save that fails
 * when the default export folder cannot be created.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "option_install.h"
#include "options/xautoteile_options.h"
#include "scripted_user_interaction.h"
#include "test_files.h"

#include <QDir>
#include <QTest>

namespace {

// The one section key that every load, save and stored-value lookup in these tests uses.
const QString kSection = QStringLiteral("XAutoteile");

} // namespace

class TestXAutoteileOptions : public QObject
{
    Q_OBJECT

private slots:
    void emptySectionGivesTheDefaults()
    {
        OptionInstall install;
        ScriptedUserInteraction ui;
        const TXAutoteileOptions o = LoadXAutoteileOptions(*install.app, kSection, ui);
        QCOMPARE(o.fieldDelimiter, QStringLiteral(";"));
        QCOMPARE(o.fieldQualifier, QStringLiteral("\""));
        QCOMPARE(o.headerFieldCount, 15);
        QCOMPARE(o.carFieldCount, 21);
        QCOMPARE(o.partFieldCount, 12);
        QCOMPARE(o.lineIndifierA, QStringLiteral("A"));
        QCOMPARE(o.lineIndifierB, QStringLiteral("B"));
        QCOMPARE(o.lineIndifierC, QStringLiteral("C"));
        QCOMPARE(o.exportPath, install.defaultExportFolder(kSection));
        QVERIFY(ui.messages().isEmpty());
    }

    void saveThenLoadUpperCasesTheIdentifiers()
    {
        OptionInstall install;
        // The lowercase value is stored before the first load, so the load itself must upper-case
        // it, not only the save.
        install.setting(kSection, QStringLiteral("LineIndifierB"), QStringLiteral("fz"));
        ScriptedUserInteraction ui;
        TXAutoteileOptions o = LoadXAutoteileOptions(*install.app, kSection, ui);
        QCOMPARE(o.lineIndifierB, QStringLiteral("FZ"));

        o.fieldDelimiter = QStringLiteral("|");
        o.headerFieldCount = 3;
        // Zero and 40 come back unchanged after the round trip.
        o.carFieldCount = 0;
        o.partFieldCount = 40;
        // A lowercase umlaut is stored as "KÄ", so the upper-casing also covers non-ASCII letters.
        o.lineIndifierA = QStringLiteral("kä");
        TIniBatch batch(install.settingsFile());
        SaveXAutoteileOptions(batch, *install.app, kSection, o);
        // stored() reads the settings file, so the batch has to be committed before anything can
        // be compared.
        batch.Commit();
        QCOMPARE(install.stored(kSection, QStringLiteral("LineIndifierA")), QStringLiteral("KÄ"));
        // The qualifier was never changed, so the save writes it with its default value.
        QCOMPARE(install.stored(kSection, QStringLiteral("FieldQualifier")), QStringLiteral("\""));

        // Clearing the recorded interaction keeps the first load's output out of the second check.
        ui.clear();
        const TXAutoteileOptions back = LoadXAutoteileOptions(*install.app, kSection, ui);
        QCOMPARE(back.fieldDelimiter, QStringLiteral("|"));
        QCOMPARE(back.fieldQualifier, QStringLiteral("\""));
        QCOMPARE(back.headerFieldCount, 3);
        QCOMPARE(back.carFieldCount, 0);
        QCOMPARE(back.partFieldCount, 40);
        QCOMPARE(back.lineIndifierA, QStringLiteral("KÄ"));
        QCOMPARE(back.lineIndifierB, QStringLiteral("FZ"));
        QCOMPARE(back.exportPath, install.defaultExportFolder(kSection));
        QVERIFY(ui.shown().isEmpty()); // the default folder was made by the save
    }

    // This page alone reports a default export folder that cannot be made.
    void uncreatableDefaultFolderFailsTheSave()
    {
        OptionInstall install;
        // A plain file named Export takes the place of the default folder, so that folder cannot
        // be created; the chosen export path points somewhere else, so the error must come from
        // the default folder.
        QVERIFY(writeFile(install.prog + QStringLiteral("Export"), "a file where the folder belongs"));
        TXAutoteileOptions o;
        o.exportPath = install.dir.path() + QStringLiteral("/weg");
        TIniBatch batch(install.settingsFile());
        try {
            SaveXAutoteileOptions(batch, *install.app, kSection, o);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Export")), qPrintable(e.message()));
        }
        // A failed save leaves nothing queued, so a later Commit would write nothing from this
        // page.
        QVERIFY(batch.IsEmpty());
    }
};

QTEST_GUILESS_MAIN(TestXAutoteileOptions)
#include "tst_xautoteile_options.moc"

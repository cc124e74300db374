/*
 * Tests the option frames of the BMEcat-based export formats against one OptionPageInstallation,
 * which initTestCase opens once for all tests. It checks which frame class CreateOptionFrame
 * builds for a format number, and how a frame loads a settings section and saves it through a
 * TIniBatch. It also covers how a frame rejects a typed export folder that does not exist and when
 * it offers the category mapping editor. All frames read and write the same settings file, so
 * values stored by one test are still there in later ones. Each frame is loaded before it saves,
 * and ReleaseOptions empties the criteria list that loading filled.
 */
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "mapping_editor_probe.h"
#include "option_page_installation.h"
#include "options/bmecat_option_frame.h"
#include "options/format_registry.h"
#include "options/ftp_option_frame.h"
#include "options/option_frames.h"
#include "options/part_properties_frame.h"
#include "options/shipping_frame.h"
#include "scripted_user_interaction.h"
#include "test_files.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestBmeCatOptionFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<OptionPageInstallation> m_inst;

private slots:
    // m_inst is shared by all tests, and its scripted user interaction collects the messages a
    // frame shows.
    void initTestCase() { OPEN_OPTION_PAGE_INSTALLATION(m_inst); }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void framesByFormatNumber_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("pages");
        // Whether the gbRegistration group is shown for the format.
        QTest::addColumn<bool>("registration");

        // clang-format off
        QTest::newRow("1 AutoScout")      << int(FormatAutoScout)     << QStringLiteral("TAS24OptionFrame")   << QStringList{"Allgemein", "FTP-Transfer"}                              << true;
        QTest::newRow("2 Motoso")         << int(FormatMotoso)        << QStringLiteral("TMotosoOptionFrame") << QStringList{"Allgemein", "FTP-Transfer", "Kriterien", "Versandkosten"} << true;
        QTest::newRow("6 Zedor")          << int(FormatZedor)         << QStringLiteral("TZedorOptionFrame")  << QStringList{"Allgemein", "FTP-Transfer", "Kriterien", "Versandkosten"} << false;
        QTest::newRow("7 Autoteile Plus") << int(FormatAutoteilePlus) << QStringLiteral("TATPOptionFrame")    << QStringList{"Allgemein", "FTP-Transfer", "Versandkosten"}             << true;
        // clang-format on
    }

    void framesByFormatNumber()
    {
        QFETCH(int, format);
        QFETCH(QString, className);
        QFETCH(QStringList, pages);
        QFETCH(bool, registration);

        // Created without a parent; the unique_ptr owns the frame.
        std::unique_ptr<TOptionFrame> frame = CreateOptionFrame(format, *m_inst->context, nullptr);
        QVERIFY(frame);
        QCOMPARE(QString::fromLatin1(frame->metaObject()->className()), className);
        QCOMPARE(frame->Tag(), format);
        QCOMPARE(tabTexts(child<QTabWidget>(*frame, "pcOptions")), pages);
        // isHidden is used because the frame is never shown, so isVisible would be false for every
        // child.
        QCOMPARE(!child<QGroupBox>(*frame, "gbRegistration")->isHidden(), registration);
    }

    void motosoLoadsEditsAndSavesEveryPage()
    {
        const QString section = QStringLiteral("Motoso");
        // The section is erased so every key falls back to its default, except the two set next.
        TIniFile(m_inst->settingsFile()).EraseSection(section);
        m_inst->setting(section, QStringLiteral("KritList"), QStringLiteral("7"));
        const QString folder = m_inst->dir.filePath(QStringLiteral("Ausgabe/"));
        QVERIFY(QDir().mkpath(folder));
        m_inst->setting(section, QStringLiteral("ExportPath"), folder);

        TMotosoOptionFrame frame(*m_inst->context);
        // The third tab is selected before loading, to show that LoadOptions switches back to the
        // first tab.
        child<QTabWidget>(frame, "pcOptions")->setCurrentIndex(2);
        frame.LoadOptions(section);
        QCOMPARE(frame.Section(), section);
        QCOMPARE(child<QTabWidget>(frame, "pcOptions")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(frame, "edtXML")->text(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        QCOMPARE(child<QLineEdit>(frame, "edtBmeCatVersion")->text(), QStringLiteral("1.2"));
        QCOMPARE(child<QLineEdit>(frame, "edtCatalogId")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(frame, "edtCatalogVersion")->text(), QStringLiteral("1.0"));
        QCOMPARE(child<QLineEdit>(frame, "edtExportPath")->text(), folder);
        // No message is expected, because the export folder exists.
        QVERIFY(m_inst->ui.shown().isEmpty());
        QCOMPARE(child<QListWidget>(frame, "criteriaListWidget")->count(), 11);

        // Typed key by key like user input, so the edit's own signals fire, unlike setText.
        QTest::keyClicks(child<QLineEdit>(frame, "edtSupplierId"), QStringLiteral("H-4711"));
        child<QLineEdit>(frame, "edtCatalogVersion")->setText(QStringLiteral("2.0"));
        child<QCheckBox>(frame, "cbWebImages")->setChecked(true);
        child<QLineEdit>(frame, "edtFTPServer")->setText(QStringLiteral("ftp.motoso.example"));

        TIniBatch batch(m_inst->settingsFile());
        frame.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(m_inst->stored(section, "SupplierId"), QStringLiteral("H-4711"));
        QCOMPARE(m_inst->stored(section, "CatalogVersion"), QStringLiteral("2.0"));
        QCOMPARE(m_inst->stored(section, "WebImages"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(section, "ExportPath"), folder);
        // Never set by the test: a save with defaults stores 1.
        QCOMPARE(m_inst->stored(section, "OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(section, "KritList"), QStringLiteral("7"));
        QCOMPARE(m_inst->stored(section, "ftpServer"), QStringLiteral("ftp.motoso.example"));

        // A second save after the first (say, one whose batch could not be written) keeps the criteria.
        TIniBatch second(m_inst->settingsFile());
        frame.SaveOptions(second);
        m_inst->setting(section, QStringLiteral("KritList"), QStringLiteral("alt"));
        second.Commit();
        QCOMPARE(m_inst->stored(section, "KritList"), QStringLiteral("7"));

        frame.ReleaseOptions();
        // Releasing empties the criteria list that LoadOptions filled.
        QCOMPARE(child<QListWidget>(frame, "criteriaListWidget")->count(), 0);

        // Reopened: the stored catalogue version, not the default.
        TMotosoOptionFrame again(*m_inst->context);
        again.LoadOptions(section);
        QCOMPARE(child<QLineEdit>(again, "edtCatalogVersion")->text(), QStringLiteral("2.0"));
        again.ReleaseOptions();
    }

    void autoScoutEmptiesKritListAndZedorLeavesTheSupplierAlone()
    {
        // AutoScout has no Kriterien page, so saving must empty its KritList, here "1,2".
        m_inst->setting(QStringLiteral("AutoScout"), QStringLiteral("KritList"), QStringLiteral("1,2"));
        m_inst->setting(QStringLiteral("Zedor"), QStringLiteral("SupplierId"), QStringLiteral("bleibt"));
        m_inst->ui.clear();

        TAS24OptionFrame autoScout(*m_inst->context);
        autoScout.LoadOptions(QStringLiteral("AutoScout"));
        TZedorOptionFrame zedor(*m_inst->context);
        zedor.LoadOptions(QStringLiteral("Zedor"));
        // Zedor's registration group is hidden, so text typed into its supplier field must not be
        // saved.
        child<QLineEdit>(zedor, "edtSupplierId")->setText(QStringLiteral("versteckt"));

        TIniBatch batch(m_inst->settingsFile());
        autoScout.SaveOptions(batch);
        zedor.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(m_inst->stored(QStringLiteral("AutoScout"), "KritList"), QString());
        QCOMPARE(m_inst->stored(QStringLiteral("Zedor"), "SupplierId"), QStringLiteral("bleibt"));
        QCOMPARE(m_inst->stored(QStringLiteral("Zedor"), "SupplierName"), QStringLiteral("<fehlt>"));
        zedor.ReleaseOptions();
    }

    void typedFolderMustExist()
    {
        TATPOptionFrame frame(*m_inst->context);
        frame.LoadOptions(QStringLiteral("ATP"));
        m_inst->ui.clear();
        auto* path = child<QLineEdit>(frame, "edtExportPath");
        const QString before = path->text();
        path->setText(QStringLiteral("/gibt/es/nicht"));
        // Emitted directly, so the folder check runs without any focus change.
        emit path->editingFinished();
        // A folder that does not exist is rejected: the previous text comes back, and one message
        // names the typed path.
        QCOMPARE(path->text(), before);
        QCOMPARE(m_inst->ui.messages().size(), 1);
        QVERIFY2(m_inst->ui.messages().first().contains(QStringLiteral("/gibt/es/nicht")),
                 qPrintable(m_inst->ui.messages().first()));

        const QString chosen = m_inst->dir.filePath(QStringLiteral("gewählt"));
        QVERIFY(QDir().mkpath(chosen));
        // The queued folder answers the folder dialog that the button opens.
        m_inst->ui.queueChoice(chosen);
        QTest::mouseClick(child<QToolButton>(frame, "btnExportPath"), Qt::LeftButton);
        // The chosen folder is stored with a trailing slash.
        QCOMPARE(path->text(), chosen + QLatin1Char('/'));
    }

    void categoriesButtonNeedsMappingAndCategoryTree()
    {
        TMotosoOptionFrame frame(*m_inst->context);
        frame.LoadOptions(QStringLiteral("Motoso"));
        auto* categories = child<QPushButton>(frame, "btnCategories");
        QVERIFY2(!categories->isHidden(), "the installed Motoso folder holds its mapping and its category tree");
        // The editor opens over Motoso's own mapping file; it is closed as soon as it shows.
        const EditorShown shown = mappingEditorOpenedBy([categories] { categories->click(); });
        QCOMPARE(QFileInfo(shown.mappingFile).fileName(), QStringLiteral("PARTREF.TXT"));
        QCOMPARE(shown.title, QStringLiteral("Motoso-Kategorien"));

        // Without a category tree the ids cannot be checked: no editor.
        const QString tree = m_inst->app->SysFolder() + QStringLiteral("Motoso/category.dat");
        // The installed tree is kept in memory, so it can be written back into the shared
        // installation.
        const QByteArray installed = readFile(tree);
        QVERIFY(QFile::remove(tree));
        frame.LoadOptions(QStringLiteral("Motoso"));
        // The state is read first and the file is restored before the check, so a failing QVERIFY
        // cannot leave the tree missing for later tests.
        const bool hiddenWithoutTree = categories->isHidden();
        QVERIFY(writeFile(tree, installed));
        QVERIFY(hiddenWithoutTree);
        frame.ReleaseOptions();

        // AutoScout has no mapping file at all.
        TAS24OptionFrame autoScout(*m_inst->context);
        autoScout.LoadOptions(QStringLiteral("AutoScout"));
        // The button stays hidden for AutoScout.
        QVERIFY(child<QPushButton>(autoScout, "btnCategories")->isHidden());
        autoScout.ReleaseOptions();
    }
};

QTEST_MAIN(TestBmeCatOptionFrame)
#include "tst_bmecat_option_frame.moc"

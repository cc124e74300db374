/*
 * Tests the option pages for the CSV-style export formats. It covers which frame class
 * CreateOptionFrame builds for each format number, how the shipping tab switches between the
 * shipping sub-frame and the sales-price group, and whether the page saves the same keys as the
 * core SaveCsvOptions. It also covers which visible control decides OnlyPartsWithShippingCosts,
 * the error when a title list is missing, and upper-case identifiers on the XAutoteile page. One
 * OptionPageInstallation is opened in initTestCase and shared by every test. Each test loads a
 * section, drives widgets found by object name, saves through a TIniBatch and then reads the
 * stored values back.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "options/csv_option_frame.h"
#include "options/csv_options.h"
#include "options/option_frames.h"
#include "options/xautoteile_option_frame.h"
#include "option_page_installation.h"
#include "scripted_user_interaction.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

class TestCsvOptionFrame : public QObject
{
    Q_OBJECT

    // The criteria page reads the parts database: one installation with its own fixture copy.
    std::unique_ptr<OptionPageInstallation> m_inst;

    // Reads every key/value pair of one section from an ini file in the installation's prog
    // folder, so the outputs of the page and the core can be compared entry by entry.
    QList<QPair<QString, QString>> written(const QString& file, const QString& section) const
    {
        return TIniFile(m_inst->prog + file).ReadSectionValues(section);
    }

private slots:
    void initTestCase()
    {
        OPEN_OPTION_PAGE_INSTALLATION(m_inst);
    }

    // Forgets whatever the installation's ui recorded in the previous test, so each test sees only
    // its own messages.
    void init() { m_inst->ui.clear(); }
    // Each test must close or destroy every window it opened; QTRY_VERIFY keeps polling so that
    // windows deleted later still count as gone.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Format 8 yields TthOptionFrame, 9 yields TATMOptionFrame tagged 9, and 3 yields the
    // XAutoteile frame, while 4 yields a null pointer. The frames for 8 and 3 are temporaries that
    // die at the end of their statement, so only the ATM frame is kept for the tab and label
    // checks.
    void pagesByFormatNumber()
    {
        QVERIFY(qobject_cast<TthOptionFrame*>(CreateOptionFrame(8, *m_inst->context, nullptr).get()));
        const auto atm = CreateOptionFrame(9, *m_inst->context, nullptr);
        QVERIFY(qobject_cast<TATMOptionFrame*>(atm.get()));
        QCOMPARE(atm->Tag(), 9);
        QVERIFY(qobject_cast<TXAutoteileOptionFrame*>(CreateOptionFrame(3, *m_inst->context, nullptr).get()));
        QVERIFY(!CreateOptionFrame(4, *m_inst->context, nullptr));
        QCOMPARE(tabTexts(child<QTabWidget>(*atm, "pcOptions")), (QStringList{"Algemein", "FTP-Transfer", "Kriterien", "Versand", "Titelzeile"}));
        QVERIFY(!child<QLabel>(*atm, "lblCarReferenceInfo")->text().isEmpty());
    }

    // The shipping frame goes with shipping costs, the price group with free shipping.
    void shippingPageShowsOneChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("freeShipping");
        // clang-format off
        QTest::newRow("missing")    << QString()         << false;
        QTest::newRow("with costs") << QStringLiteral("0") << false;
        QTest::newRow("free")       << QStringLiteral("1") << true;
        // clang-format on
    }
    void shippingPageShowsOneChoice()
    {
        QFETCH(QString, stored);
        QFETCH(bool, freeShipping);
        // A null QString row deletes the key instead of writing an empty value, so the "missing"
        // row checks the default, which is expected to behave like "0" (with costs).
        if (stored.isNull()) {
            TIniFile(m_inst->settingsFile()).DeleteKey(QStringLiteral("ATM"), QStringLiteral("FreeShipping"));
        } else {
            m_inst->setting(QStringLiteral("ATM"), QStringLiteral("FreeShipping"), stored);
        }
        TATMOptionFrame frame(*m_inst->context);
        frame.LoadOptions(QStringLiteral("ATM"));
        frame.show();
        auto* tabs = child<QTabWidget>(frame, "pcOptions");
        QCOMPARE(tabs->currentIndex(), 0);
        // Index 3 is the "Versand" tab, which holds both the shipping frame host and the
        // sales-price group.
        tabs->setCurrentIndex(3);
        auto* host = child<QWidget>(frame, "shippingFrameHost");
        auto* price = child<QGroupBox>(frame, "gbSalesPrice");
        // isVisibleTo(&frame) tests visibility relative to the shown frame. That way the result
        // depends only on the shipping choice and not on which tab is current.
        QCOMPARE(host->isVisibleTo(&frame), !freeShipping);
        QCOMPARE(price->isVisibleTo(&frame), freeShipping);

        // Clicks the radio for the opposite choice, so the host and the price group must swap
        // visibility.
        child<QRadioButton>(frame, freeShipping ? "rbWithShippingCosts" : "rbFreeShipping")->click();
        QCOMPARE(host->isVisibleTo(&frame), freeShipping);
        QCOMPARE(price->isVisibleTo(&frame), !freeShipping);
    }

    // What the page stores after edits is what the core stores for the same values, and the sub-frames' keys.
    void saveWritesWhatTheCoreWrites()
    {
        const QString section = QStringLiteral("Teilehaber");
        // Both flags start at 0, so after loading the checkbox is unchecked and rbKeepPrice is
        // checked, as the next two checks confirm.
        m_inst->setting(section, QStringLiteral("TitleFields"), QStringLiteral("eteil_bez;weg"));
        m_inst->setting(section, QStringLiteral("AddShippingCostToPrice"), QStringLiteral("0"));
        m_inst->setting(section, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        TthOptionFrame frame(*m_inst->context);
        frame.LoadOptions(section);
        QVERIFY(!child<QCheckBox>(frame, "cbOnlyPartsWithShippingCosts")->isChecked());
        QVERIFY(child<QRadioButton>(frame, "rbKeepPrice")->isChecked());

        child<QLineEdit>(frame, "edtTraderId")->setText(QStringLiteral("4711"));
        child<QLineEdit>(frame, "edtImageUrl")->setText(QStringLiteral("https://example.de/b/"));
        child<QCheckBox>(frame, "cbCarReference")->setChecked(true);
        child<QRadioButton>(frame, "rbFreeShipping")->click();
        child<QComboBox>(frame, "cbField")->setEditText(QStringLiteral("Türen"));
        child<QPushButton>(frame, "btnAdd")->click();

        // The page writes into page.ini and the core into core.ini, so neither output can
        // overwrite the other before they are compared.
        TIniBatch pageBatch(m_inst->prog + QStringLiteral("page.ini"));
        frame.SaveOptions(pageBatch);
        pageBatch.Commit();
        frame.ReleaseOptions();

        // expected mirrors the edits made on the page, so the core writes what the page should
        // have written for the same values.
        TCsvOptions expected;
        expected.exportPath = m_inst->defaultExportFolder(section);
        expected.imageUrl = QStringLiteral("https://example.de/b/");
        expected.traderId = QStringLiteral("4711");
        expected.carReference = true;
        expected.titleFields = QStringLiteral("ETEIL_BEZ;TUEREN");
        expected.freeShipping = 1;
        expected.addShippingCostToPrice = false;
        expected.onlyPartsWithShippingCosts = false;
        TIniBatch coreBatch(m_inst->prog + QStringLiteral("core.ini"));
        SaveCsvOptions(coreBatch, *m_inst->app, section, expected);
        coreBatch.Commit();

        const auto page = written(QStringLiteral("page.ini"), section);
        const auto core = written(QStringLiteral("core.ini"), section);
        // The core writes 8 keys, and each key/value pair must appear unchanged in the page's
        // output. The page may write more, namely the keys of its sub-frames checked below.
        QCOMPARE(core.size(), 8);
        for (const auto& entry : core) {
            QVERIFY2(page.contains(entry), qPrintable(entry.first));
        }
        QStringList keys;
        for (const auto& entry : page) {
            keys << entry.first;
        }
        QVERIFY(keys.contains(QStringLiteral("KritList")));
        QVERIFY(keys.contains(QStringLiteral("ftpServer")));
        // With free shipping the shipping frame is hidden and writes nothing of its own.
        QVERIFY(!keys.contains(QStringLiteral("NoShippingCosts")));
    }

    // OnlyPartsWithShippingCosts comes from the control that is shown.
    void shownControlDecidesOnlyPartsWithShippingCosts_data()
    {
        QTest::addColumn<bool>("freeShipping");
        QTest::addColumn<bool>("frameOnlyWithCosts");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("with costs, frame: all parts")  << false << false << true  << QStringLiteral("0");
        QTest::newRow("with costs, frame: only")       << false << true  << false << QStringLiteral("1");
        QTest::newRow("free, box unchecked")           << true  << true  << false << QStringLiteral("0");
        QTest::newRow("free, box checked")             << true  << false << true  << QStringLiteral("1");
        // clang-format on
    }
    void shownControlDecidesOnlyPartsWithShippingCosts()
    {
        QFETCH(bool, freeShipping);
        QFETCH(bool, frameOnlyWithCosts);
        QFETCH(bool, checkBox);
        QFETCH(QString, expected);
        const QString section = QStringLiteral("ATM");
        TATMOptionFrame frame(*m_inst->context);
        frame.LoadOptions(section);
        child<QRadioButton>(frame, freeShipping ? "rbFreeShipping" : "rbWithShippingCosts")->click();
        child<QRadioButton>(frame, frameOnlyWithCosts ? "rbOnlyPartsWithShippingCosts" : "rbAllParts")->click();
        child<QCheckBox>(frame, "cbOnlyPartsWithShippingCosts")->setChecked(checkBox);
        // Saving straight into the settings file lets stored() read back the value the page wrote.
        TIniBatch batch(m_inst->settingsFile());
        frame.SaveOptions(batch);
        batch.Commit();
        frame.ReleaseOptions();
        QCOMPARE(m_inst->stored(section, "OnlyPartsWithShippingCosts"), expected);
    }

    void missingTitleListFailsTheLoad()
    {
        TthOptionFrame frame(*m_inst->context);
        // LoadOptions must throw an AppError naming titlefields.dat for this section; reaching
        // QFAIL means no exception was thrown.
        try {
            frame.LoadOptions(QStringLiteral("OhneListe"));
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("titlefields.dat")), qPrintable(e.message()));
        }
    }

    void xautoteileTypesIdentifiersInUpperCase()
    {
        const QString section = QStringLiteral("XAutoteile");
        TXAutoteileOptionFrame frame(*m_inst->context);
        frame.LoadOptions(section);
        frame.show();
        auto* tabs = child<QTabWidget>(frame, "pcOptions");
        // Only the first tab of this page is visible; the second is hidden.
        QVERIFY(tabs->isTabVisible(0));
        QVERIFY(!tabs->isTabVisible(1));
        QCOMPARE(child<QGroupBox>(frame, "gbFormat")->title(), QStringLiteral(" Formatierung  "));
        auto* a = child<QLineEdit>(frame, "edtLineIndifierA");
        QCOMPARE(a->text(), QStringLiteral("A"));
        a->clear();
        // The edit starts at "A". Typing lower-case "kz" after clearing it must show "KZ", and the
        // same upper-case text is saved.
        QTest::keyClicks(a, QStringLiteral("kz"));
        QCOMPARE(a->text(), QStringLiteral("KZ"));

        TIniBatch batch(m_inst->settingsFile());
        frame.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(m_inst->stored(section, "LineIndifierA"), QStringLiteral("KZ"));
        // HeaderFieldCount and ExportPath are never edited here; they are the values the page
        // saves on its own after a plain load.
        QCOMPARE(m_inst->stored(section, "HeaderFieldCount"), QStringLiteral("15"));
        QCOMPARE(m_inst->stored(section, "ExportPath"), m_inst->defaultExportFolder(section));
    }
};

QTEST_MAIN(TestCsvOptionFrame)
#include "tst_csv_option_frame.moc"

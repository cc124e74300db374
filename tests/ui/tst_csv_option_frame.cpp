#include "app/app_error.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "option_install.h"
#include "options/csv_option_frame.h"
#include "options/csv_options.h"
#include "options/option_frames.h"
#include "options/xautoteile_option_frame.h"
#include "scripted_user_interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// A program without database: the CSV pages need none of their own.
struct Page
{
    OptionInstall install;
    ScriptedUserInteraction ui;
    TDataMod data;
    OptionContext context;

    explicit Page(const QStringList& sections)
        : install(sections)
        , data(*install.app, ui)
        , context{*install.app, data, ui}
    {
    }

    QList<QPair<QString, QString>> written(const QString& file, const QString& section) const
    {
        return TIniFile(install.prog + file).ReadSectionValues(section);
    }
};

template <typename T> T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}

} // namespace

class TestCsvOptionFrame : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void pagesByFormatNumber()
    {
        Page p({});
        QVERIFY(qobject_cast<TthOptionFrame*>(CreateOptionFrame(8, p.context, nullptr).get()));
        const auto atm = CreateOptionFrame(9, p.context, nullptr);
        QVERIFY(qobject_cast<TATMOptionFrame*>(atm.get()));
        QCOMPARE(atm->Tag(), 9);
        QVERIFY(qobject_cast<TXAutoteileOptionFrame*>(CreateOptionFrame(3, p.context, nullptr).get()));
        QVERIFY(!CreateOptionFrame(4, p.context, nullptr));
        auto* tabs = child<QTabWidget>(*atm, "pcOptions");
        QStringList pages;
        for (int i = 0; i < tabs->count(); ++i) {
            pages.append(tabs->tabText(i));
        }
        QCOMPARE(pages, (QStringList{"Algemein", "FTP-Transfer", "Kriterien", "Versand", "Titelzeile"}));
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
        Page p({QStringLiteral("ATM")});
        if (!stored.isNull()) {
            p.install.setting(QStringLiteral("ATM"), QStringLiteral("FreeShipping"), stored);
        }
        TATMOptionFrame frame(p.context);
        frame.LoadOptions(QStringLiteral("ATM"));
        frame.show();
        auto* tabs = child<QTabWidget>(frame, "pcOptions");
        QCOMPARE(tabs->currentIndex(), 0);
        tabs->setCurrentIndex(3);
        auto* host = child<QWidget>(frame, "shippingFrameHost");
        auto* price = child<QGroupBox>(frame, "gbSalesPrice");
        QCOMPARE(host->isVisibleTo(&frame), !freeShipping);
        QCOMPARE(price->isVisibleTo(&frame), freeShipping);

        child<QRadioButton>(frame, freeShipping ? "rbWithShippingCosts" : "rbFreeShipping")->click();
        QCOMPARE(host->isVisibleTo(&frame), freeShipping);
        QCOMPARE(price->isVisibleTo(&frame), !freeShipping);
    }

    // What the page stores after edits is what the core stores for the same values.
    void saveWritesWhatTheCoreWrites()
    {
        const QString section = QStringLiteral("Teilehaber");
        Page p({section});
        p.install.setting(section, QStringLiteral("TitleFields"), QStringLiteral("eteil_bez;weg"));
        p.install.setting(section, QStringLiteral("AddShippingCostToPrice"), QStringLiteral("0"));
        p.install.setting(section, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        TthOptionFrame frame(p.context);
        frame.LoadOptions(section);
        QCOMPARE(p.ui.messages().size(), 1); // the default export folder does not exist yet
        QVERIFY(!child<QCheckBox>(frame, "cbOnlyPartsWithShippingCosts")->isChecked());
        QVERIFY(child<QRadioButton>(frame, "rbKeepPrice")->isChecked());

        child<QLineEdit>(frame, "edtTraderId")->setText(QStringLiteral("4711"));
        child<QLineEdit>(frame, "edtImageUrl")->setText(QStringLiteral("https://example.de/b/"));
        child<QCheckBox>(frame, "cbCarReference")->setChecked(true);
        child<QRadioButton>(frame, "rbFreeShipping")->click();
        child<QComboBox>(frame, "cbField")->setEditText(QStringLiteral("Türen"));
        child<QPushButton>(frame, "btnAdd")->click();

        TIniBatch pageBatch(p.install.prog + QStringLiteral("page.ini"));
        frame.SaveOptions(pageBatch);
        pageBatch.Commit();

        TCsvOptions expected;
        expected.exportPath = p.install.defaultExportFolder(section);
        expected.imageUrl = QStringLiteral("https://example.de/b/");
        expected.traderId = QStringLiteral("4711");
        expected.carReference = true;
        expected.titleFields = QStringLiteral("ETEIL_BEZ;TUEREN");
        expected.freeShipping = 1;
        expected.addShippingCostToPrice = false;
        expected.onlyPartsWithShippingCosts = false;
        TIniBatch coreBatch(p.install.prog + QStringLiteral("core.ini"));
        SaveCsvOptions(coreBatch, *p.install.app, section, expected);
        coreBatch.Commit();

        QCOMPARE(p.written(QStringLiteral("page.ini"), section), p.written(QStringLiteral("core.ini"), section));
        QCOMPARE(p.written(QStringLiteral("page.ini"), section).size(), 8);
        frame.ReleaseOptions();
    }

    void missingTitleListFailsTheLoad()
    {
        Page p({});
        TthOptionFrame frame(p.context);
        try {
            frame.LoadOptions(QStringLiteral("Teilehaber"));
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("titlefields.dat")), qPrintable(e.message()));
        }
    }

    void xautoteileTypesIdentifiersInUpperCase()
    {
        const QString section = QStringLiteral("XAutoteile");
        Page p({});
        TXAutoteileOptionFrame frame(p.context);
        frame.LoadOptions(section);
        frame.show();
        auto* tabs = child<QTabWidget>(frame, "pcOptions");
        QVERIFY(tabs->isTabVisible(0));
        QVERIFY(!tabs->isTabVisible(1));
        QCOMPARE(child<QGroupBox>(frame, "gbFormat")->title(), QStringLiteral(" Formatierung  "));
        auto* a = child<QLineEdit>(frame, "edtLineIndifierA");
        QCOMPARE(a->text(), QStringLiteral("A"));
        a->clear();
        QTest::keyClicks(a, QStringLiteral("kz"));
        QCOMPARE(a->text(), QStringLiteral("KZ"));

        TIniBatch batch(p.install.settingsFile());
        frame.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(p.install.stored(section, QStringLiteral("LineIndifierA")), QStringLiteral("KZ"));
        QCOMPARE(p.install.stored(section, QStringLiteral("HeaderFieldCount")), QStringLiteral("15"));
        QCOMPARE(p.install.stored(section, QStringLiteral("ExportPath")), p.install.defaultExportFolder(section));
    }
};

QTEST_MAIN(TestCsvOptionFrame)
#include "tst_csv_option_frame.moc"

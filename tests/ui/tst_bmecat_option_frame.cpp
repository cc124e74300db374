#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "options/bmecat_option_frame.h"
#include "options/format_registry.h"
#include "options/ftp_option_frame.h"
#include "options/option_frames.h"
#include "options/part_properties_frame.h"
#include "options/shipping_frame.h"
#include "scripted_user_interaction.h"
#include "test_installation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

template <typename T> T* child(QWidget& frame, const char* name)
{
    T* widget = frame.findChild<T*>(QLatin1String(name));
    if (widget == nullptr) {
        qFatal("no %s", name);
    }
    return widget;
}

QStringList pages(QWidget& frame)
{
    auto* tabs = child<QTabWidget>(frame, "pcOptions");
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i) {
        out << tabs->tabText(i);
    }
    return out;
}

} // namespace

class TestBmeCatOptionFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<OptionContext> m_context;

    QString stored(const QString& section, const char* key) const
    {
        return TIniFile(m_inst->app->SettingsFile()).ReadString(section, QLatin1String(key), QStringLiteral("<fehlt>"));
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(FixtureDb::generatorPath())) {
            QSKIP("the fixture generator is not built");
        }
        m_inst = std::make_unique<TestInstallation>();
        QVERIFY(m_inst->connect());
        m_context = std::make_unique<OptionContext>(OptionContext{*m_inst->app, *m_inst->data, m_inst->ui});
    }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void framesByFormatNumber_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("pages");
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

        std::unique_ptr<TOptionFrame> frame = CreateOptionFrame(format, *m_context, nullptr);
        QVERIFY(frame);
        QCOMPARE(QString::fromLatin1(frame->metaObject()->className()), className);
        QCOMPARE(frame->Tag(), format);
        QCOMPARE(::pages(*frame), pages);
        QCOMPARE(!child<QGroupBox>(*frame, "gbRegistration")->isHidden(), registration);
    }

    void motosoLoadsEditsAndSavesEveryPage()
    {
        const QString section = QStringLiteral("Motoso");
        TIniFile(m_inst->app->SettingsFile()).EraseSection(section);
        m_inst->setting(section, QStringLiteral("KritList"), QStringLiteral("7"));
        const QString folder = m_inst->dir.filePath(QStringLiteral("Ausgabe/"));
        QVERIFY(QDir().mkpath(folder));
        m_inst->setting(section, QStringLiteral("ExportPath"), folder);

        TMotosoOptionFrame frame(*m_context);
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
        QVERIFY(m_inst->ui.shown().isEmpty());
        QCOMPARE(child<QListWidget>(frame, "criteriaListWidget")->count(), 11);

        QTest::keyClicks(child<QLineEdit>(frame, "edtSupplierId"), QStringLiteral("H-4711"));
        child<QLineEdit>(frame, "edtCatalogVersion")->setText(QStringLiteral("2.0"));
        child<QCheckBox>(frame, "cbWebImages")->setChecked(true);
        child<QLineEdit>(frame, "edtFTPServer")->setText(QStringLiteral("ftp.motoso.example"));

        TIniBatch batch(m_inst->app->SettingsFile());
        frame.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(stored(section, "SupplierId"), QStringLiteral("H-4711"));
        QCOMPARE(stored(section, "CatalogVersion"), QStringLiteral("2.0"));
        QCOMPARE(stored(section, "WebImages"), QStringLiteral("1"));
        QCOMPARE(stored(section, "ExportPath"), folder);
        QCOMPARE(stored(section, "OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        QCOMPARE(stored(section, "KritList"), QStringLiteral("7"));
        QCOMPARE(stored(section, "ftpServer"), QStringLiteral("ftp.motoso.example"));

        // A second save after the first (say, one whose batch could not be written) keeps the criteria.
        TIniBatch second(m_inst->app->SettingsFile());
        frame.SaveOptions(second);
        m_inst->setting(section, QStringLiteral("KritList"), QStringLiteral("alt"));
        second.Commit();
        QCOMPARE(stored(section, "KritList"), QStringLiteral("7"));

        frame.ReleaseOptions();
        QCOMPARE(child<QListWidget>(frame, "criteriaListWidget")->count(), 0);

        // Reopened: the stored catalogue version, not the default.
        TMotosoOptionFrame again(*m_context);
        again.LoadOptions(section);
        QCOMPARE(child<QLineEdit>(again, "edtCatalogVersion")->text(), QStringLiteral("2.0"));
        again.ReleaseOptions();
    }

    void autoScoutEmptiesKritListAndZedorLeavesTheSupplierAlone()
    {
        m_inst->setting(QStringLiteral("AutoScout"), QStringLiteral("KritList"), QStringLiteral("1,2"));
        m_inst->setting(QStringLiteral("Zedor"), QStringLiteral("SupplierId"), QStringLiteral("bleibt"));
        m_inst->ui.clear();

        TAS24OptionFrame autoScout(*m_context);
        autoScout.LoadOptions(QStringLiteral("AutoScout"));
        TZedorOptionFrame zedor(*m_context);
        zedor.LoadOptions(QStringLiteral("Zedor"));
        child<QLineEdit>(zedor, "edtSupplierId")->setText(QStringLiteral("versteckt"));

        TIniBatch batch(m_inst->app->SettingsFile());
        autoScout.SaveOptions(batch);
        zedor.SaveOptions(batch);
        batch.Commit();
        QCOMPARE(stored(QStringLiteral("AutoScout"), "KritList"), QString());
        QCOMPARE(stored(QStringLiteral("Zedor"), "SupplierId"), QStringLiteral("bleibt"));
        QCOMPARE(stored(QStringLiteral("Zedor"), "SupplierName"), QStringLiteral("<fehlt>"));
        zedor.ReleaseOptions();
    }

    void typedFolderMustExist()
    {
        TATPOptionFrame frame(*m_context);
        frame.LoadOptions(QStringLiteral("ATP"));
        m_inst->ui.clear();
        auto* path = child<QLineEdit>(frame, "edtExportPath");
        const QString before = path->text();
        path->setText(QStringLiteral("/gibt/es/nicht"));
        emit path->editingFinished();
        QCOMPARE(path->text(), before);
        QCOMPARE(m_inst->ui.messages().size(), 1);
        QVERIFY2(m_inst->ui.messages().first().contains(QStringLiteral("/gibt/es/nicht")),
                 qPrintable(m_inst->ui.messages().first()));

        const QString chosen = m_inst->dir.filePath(QStringLiteral("gewählt"));
        QVERIFY(QDir().mkpath(chosen));
        m_inst->ui.queueChoice(chosen);
        QTest::mouseClick(child<QToolButton>(frame, "btnExportPath"), Qt::LeftButton);
        QCOMPARE(path->text(), chosen + QLatin1Char('/'));
    }
};

QTEST_MAIN(TestBmeCatOptionFrame)
#include "tst_bmecat_option_frame.moc"

/*
 * Tests loading and saving of the general settings page against a test installation with a parts
 * database. Installation extends TestInstallation with helpers that read the settings file, load
 * GeneralSettings with the criteria from the database, and save through a committed TIniBatch. The
 * tests cover where the address comes from before and after the first save, how the proxy port and
 * password are stored, and how folder fields fall back to defaults and report missing folders.
 * They also cover how unknown criterion ids are dropped, and that each confirm switch is stored
 * under its own key. Each test builds its own Installation.
 */
#include "app/app_mod.h"
#include "app/confirm_keys.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "options/general_settings.h"
#include "test_installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The fixture's "mandant" row 1.
const QString kMandantName = QStringLiteral("Autoverwertung Müller GmbH");

// Adds to TestInstallation the reads and writes the tests repeat; the inherited constructor takes
// optional SQL statements run against the fixture database.
struct Installation : TestInstallation
{
    using TestInstallation::TestInstallation;

    QString settingsFile() const { return app->SettingsFile(); }
    QString stored(const TextKey& key) const
    {
        return TIniFile(settingsFile()).ReadString(kSettingsSection, key.Name(), QStringLiteral("<none>"));
    }
    QByteArray fileBytes() const
    {
        QFile file(settingsFile());
        // Returns empty bytes when the file cannot be opened, so contains checks then find
        // nothing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Criteria are read from the database on every load and passed in alongside the app, data and
    // UI.
    GeneralSettings load() { return LoadGeneralSettings(*app, *data, ui, LoadCriteria(*data)); }
    void save(GeneralSettings& s)
    {
        // Only the commit writes the batch to the file; later loads read it from there.
        TIniBatch batch(settingsFile());
        SaveGeneralSettings(*app, s, batch);
        batch.Commit();
    }
};

} // namespace

class TestGeneralSettings : public QObject
{
    Q_OBJECT

private slots:
    // A fresh installation: defaults everywhere, the address from the parts database,
    // the default folders created.
    void freshInstallation()
    {
        Installation inst;
        QVERIFY(inst.connect());
        // Clears earlier messages so the final check sees only messages raised by this load.
        inst.ui.clear();
        const GeneralSettings s = inst.load();

        // With nothing saved yet, every address field is taken from the database.
        QCOMPARE(s.name, kMandantName);
        QCOMPARE(s.zusatz, QStringLiteral("Gebrauchtteile & Recycling"));
        QCOMPARE(s.street, QStringLiteral("Industriestraße 12a"));
        QCOMPARE(s.country, QStringLiteral("Deutschland"));
        QCOMPARE(s.zip, QStringLiteral("34123"));
        QCOMPARE(s.city, QStringLiteral("Kassel"));
        QCOMPARE(s.tel, QStringLiteral("0561 123456-0"));
        QCOMPARE(s.fax, QStringLiteral("0561 123456-99"));
        QCOMPARE(s.mail, QStringLiteral("info@autoverwertung-mueller.de"));

        QCOMPARE(s.language, QStringLiteral("deu"));
        QCOMPARE(s.currency, QStringLiteral("eur"));
        // proxyPort is text on the page and shows 21 when nothing is stored.
        QCOMPARE(s.proxyPort, QStringLiteral("21"));
        QCOMPARE(s.minPrice, 0);
        QVERIFY(!s.proxy && !s.imagesFromDb && !s.showImageInfo && !s.forceWrite && !s.bruttoPrice);
        QVERIFY(s.exportFormat.isEmpty() && s.proxyPassword.isEmpty());
        for (const QString& criterion : s.criteria) {
            QVERIFY(criterion.isEmpty());
        }
        for (bool on : s.confirm) {
            QVERIFY(on);
        }
        // Default folders are Daten/ and Daten/Bilder/ under the program folder, and this load
        // leaves the image folder existing on disk.
        QCOMPARE(s.dataPath, inst.prog + QStringLiteral("Daten/"));
        QCOMPARE(s.imagePath, inst.prog + QStringLiteral("Daten/Bilder/"));
        QVERIFY(QFileInfo(s.imagePath).isDir());
        QVERIFY2(inst.ui.messages().isEmpty(), qPrintable(inst.ui.messages().join(QLatin1Char('\n'))));
        // Loading writes nothing: the folders are stored on Ok only.
        QCOMPARE(inst.stored(SettingsKey::DataPath), QStringLiteral("<none>"));
    }

    // After the first save the address is the stored one, whatever the database holds.
    void afterSaveAddressFromSettings()
    {
        Installation inst;
        QVERIFY(inst.connect());
        GeneralSettings s = inst.load();
        s.name = QStringLiteral("Teile Schmidt");
        s.street = QString();
        // The first save also stores FirstStart as 0, after which the address comes from the
        // settings file.
        inst.save(s);

        QCOMPARE(TIniFile(inst.settingsFile()).ReadString(kSettingsSection, SettingsKey::FirstStart.Name(), {}),
                 QStringLiteral("0"));
        const GeneralSettings again = inst.load();
        QCOMPARE(again.name, QStringLiteral("Teile Schmidt"));
        // The emptied street stays empty, and the city keeps the value saved from the earlier
        // load.
        QCOMPARE(again.street, QString());
        QCOMPARE(again.city, QStringLiteral("Kassel"));
    }

    void mandantWithoutRow1()
    {
        // With row 1 deleted, every address field must load empty.
        Installation inst({QStringLiteral("delete from mandant where id = 1")});
        QVERIFY(inst.connect());
        const GeneralSettings s = inst.load();
        for (const QString& field : {s.name, s.zusatz, s.street, s.country, s.zip, s.city, s.tel, s.fax, s.mail}) {
            QVERIFY2(field.isEmpty(), qPrintable(field));
        }
    }

    // On save the port text is stored as a number: blanks are trimmed, and no number, zero or a
    // value past 65535 becomes 21, while " 3128 " is stored and shown as 3128.
    void proxyPort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("stored");
        // clang-format off
        QTest::newRow("no number")    << "abc"    << 21;
        QTest::newRow("empty")        << ""       << 21;
        QTest::newRow("zero")         << "0"      << 21;
        QTest::newRow("beyond 65535") << "70000"  << 21;
        QTest::newRow("port")         << "8080"   << 8080;
        QTest::newRow("blanks")       << " 3128 " << 3128;
        // clang-format on
    }

    void proxyPort()
    {
        QFETCH(QString, field);
        QFETCH(int, stored);
        Installation inst;
        QVERIFY(inst.connect());
        GeneralSettings s = inst.load();
        s.proxyPort = field;
        inst.save(s);
        QCOMPARE(s.proxyPort, QString::number(stored)); // the field shows what was written
        // -1 as the default shows that the key was really written.
        QCOMPARE(TIniFile(inst.settingsFile()).ReadInteger(kSettingsSection, SettingsKey::ProxyPort.Name(), -1),
                 stored);
        QCOMPARE(inst.load().proxyPort, QString::number(stored));
    }

    void passwordNeverInClear()
    {
        Installation inst;
        QVERIFY(inst.connect());
        GeneralSettings s = inst.load();
        s.proxyPassword = QStringLiteral("Geheim-2024");
        s.proxyUserName = QStringLiteral("proxyuser");
        inst.save(s);
        // The user name lies in the raw bytes in clear, while neither the password nor a piece of
        // it does, yet loading returns it whole.
        const QByteArray bytes = inst.fileBytes();
        QVERIFY(bytes.contains("proxyuser"));
        QVERIFY(!bytes.contains("Geheim"));
        QVERIFY(!bytes.contains("2024"));
        QCOMPARE(inst.load().proxyPassword, QStringLiteral("Geheim-2024"));
    }

    // Emptied folder fields become the defaults, created and stored; a stored folder that is gone
    // is reported on loading and replaced by the default.
    void folders()
    {
        Installation inst;
        QVERIFY(inst.connect());
        GeneralSettings s = inst.load();
        // Deleting the default folders first shows that saving recreates them.
        QVERIFY(QDir(inst.prog + QStringLiteral("Daten")).removeRecursively());
        s.dataPath.clear();
        // A field of blanks counts as empty.
        s.imagePath = QStringLiteral("  ");
        inst.save(s);
        QCOMPARE(inst.stored(SettingsKey::DataPath), inst.prog + QStringLiteral("Daten/"));
        QCOMPARE(inst.stored(SettingsKey::ImagePath), inst.prog + QStringLiteral("Daten/Bilder/"));
        QVERIFY(QFileInfo(inst.prog + QStringLiteral("Daten/Bilder")).isDir());

        // A path inside the temporary directory that is never created.
        const QString gone = inst.dir.filePath(QStringLiteral("weg"));
        inst.setting(kSettingsSection, SettingsKey::ImagePath.Name(), gone);
        inst.ui.clear();
        const GeneralSettings again = inst.load();
        QCOMPARE(again.imagePath, inst.prog + QStringLiteral("Daten/Bilder/"));
        // One message: the not-found text filled with the stored path, a space, then the text
        // about falling back to the default.
        QCOMPARE(inst.ui.messages(),
                 QStringList{FormatText(inst.msg("msgFolderNotFound"), gone) + QLatin1Char(' ')
                             + inst.msg("msgFolderToDefault")});
        QCOMPARE(inst.stored(SettingsKey::ImagePath), gone); // written back on Ok only

        // Empty text and an existing folder give no error; a missing folder is reported with a
        // trailing slash appended to its path.
        QVERIFY(FolderFieldError(*inst.app, QString()).isEmpty());
        QVERIFY(FolderFieldError(*inst.app, inst.prog).isEmpty());
        QCOMPARE(FolderFieldError(*inst.app, gone), FormatText(inst.msg("msgFolderNotFound"), gone + QLatin1Char('/')));
    }

    // A stored id that names no criterion shows no choice.
    void criteria()
    {
        Installation inst;
        QVERIFY(inst.connect());
        const QList<Criterion> criteria = LoadCriteria(*inst.data);
        // The fixture must hold at least three criteria, each with a positive id and a name.
        QVERIFY(criteria.size() > 2);
        for (const Criterion& c : criteria) {
            QVERIFY(c.id > 0 && !c.name.isEmpty());
        }
        const QString known = QString::number(criteria.first().id);
        // One known id, one numeric id naming no criterion and one non-number; both unknown ones
        // load as no choice.
        inst.setting(kSettingsSection, SettingsKey::MotorCode.Name(), known);
        inst.setting(kSettingsSection, SettingsKey::OENr.Name(), QStringLiteral("999999"));
        inst.setting(kSettingsSection, SettingsKey::GetriebeCode.Name(), QStringLiteral("abc"));
        GeneralSettings s = inst.load();
        QCOMPARE(s.criteria[0], known);
        QCOMPARE(s.criteria[1], QString());
        QCOMPARE(s.criteria[2], QString());
        // Saving writes the unknown choice back as empty, so the stale id leaves the file.
        inst.save(s);
        QCOMPARE(inst.stored(SettingsKey::MotorCode), known);
        QCOMPARE(inst.stored(SettingsKey::OENr), QString());
    }

    // Every switch is written under its own key.
    void confirmSwitches()
    {
        Installation inst;
        QVERIFY(inst.connect());
        // Each switch in turn is the only one off, and ConfirmEnabled must be false for exactly
        // that key; two switches sharing a key would fail here.
        for (std::size_t off = 0; off < kConfirmSwitches.size(); ++off) {
            GeneralSettings s = inst.load();
            s.confirm.fill(true);
            s.confirm[off] = false;
            inst.save(s);
            for (std::size_t i = 0; i < kConfirmSwitches.size(); ++i) {
                QCOMPARE(inst.app->ConfirmEnabled(kConfirmSwitches[i].key), i != off);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGeneralSettings)
#include "tst_general_settings.moc"

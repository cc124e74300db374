/*
 * Tests ReadMainSettings, which reads the data and image folders, a minimum price and five flags
 * from the settings file of a TAppMod built over a temporary program folder. Messages are shown
 * through a scripted user interaction. The folder tests check how a stored folder that has
 * vanished falls back to a default under the program folder, and that this default is created and
 * written back. Folders that cannot be created and a settings file that cannot be written are each
 * checked to give exactly one report. The value tests check how numbers and flags are parsed.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "scripted_user_interaction.h"
#include "search/main_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A program folder with the installed message file; no sys.ini, so the data folder is the program folder.
struct Installation
{
    // dir is declared before prog because prog's initializer uses it, and members are initialized
    // in declaration order.
    QTemporaryDir dir;
    // The trailing slash lets the tests append default folder names such as "Daten/" directly.
    QString prog = dir.filePath(QStringLiteral("prog/"));
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;

    Installation()
    {
        QDir().mkpath(prog);
        // Copies the message file that sits next to the test binary, so the message texts the
        // tests expect come from the installed file.
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                    prog + QStringLiteral("hvPTLStr.ini"));
        // The application object is built only after the program folder and its message file
        // exist.
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
    }
    TIniFile ini() const { return TIniFile(app->SettingsFile()); }
    QString stored(const QString& key) const
    {
        return ini().ReadString(kSettingsSection, key, QStringLiteral("<none>"));
    }
    QString msg(const char* key) const { return app->GetMessageText(QLatin1String(key)); }
};

} // namespace

class TestMainSettings : public QObject
{
    Q_OBJECT

private slots:
    void folder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultFolder");
        // The told column is true only in the rows where a non-empty stored folder does not exist.
        QTest::addColumn<QString>("stored"); // relative to the temporary folder; "" stores nothing
        QTest::addColumn<bool>("exists");    // the stored folder is made first
        QTest::addColumn<bool>("told");
        // clang-format off
        QTest::newRow("data folder vanished")    << "DataPath"  << "Daten/"        << "weg/daten/" << false << true;
        QTest::newRow("image folder vanished")   << "ImagePath" << "Daten/Bilder/" << "weg/bilder" << false << true;
        QTest::newRow("data folder empty")       << "DataPath"  << "Daten/"        << ""           << false << false;
        QTest::newRow("image folder empty")      << "ImagePath" << "Daten/Bilder/" << ""           << false << false;
        QTest::newRow("data folder exists")      << "DataPath"  << ""              << "eigen/"     << true  << false;
        QTest::newRow("image folder, no slash")  << "ImagePath" << ""              << "eigen"      << true  << false;
        // clang-format on
    }

    void folder()
    {
        QFETCH(QString, key);
        QFETCH(QString, defaultFolder);
        QFETCH(QString, stored);
        QFETCH(bool, exists);
        QFETCH(bool, told);
        Installation inst;
        // Stored folders are absolute paths inside the temporary folder, so they never collide
        // with the program folder's defaults.
        const QString storedPath = stored.isEmpty() ? QString() : inst.dir.filePath(stored);
        if (!stored.isEmpty()) {
            inst.ini().WriteString(kSettingsSection, key, storedPath);
        }
        if (exists) {
            QVERIFY(QDir().mkpath(storedPath));
        }

        const MainSettings s = ReadMainSettings(*inst.app, inst.ui);
        const QString got = key == QLatin1String("DataPath") ? s.dataPath : s.imagePath;

        if (exists) {
            // A folder that exists is returned with a trailing slash added when missing: "eigen"
            // becomes ".../eigen/".
            QCOMPARE(got, storedPath.endsWith(QLatin1Char('/')) ? storedPath : storedPath + QLatin1Char('/'));
            QCOMPARE(inst.stored(key), storedPath); // left as the user wrote it
        } else {
            // A missing or empty stored folder falls back to the default under the program folder.
            // The default is created as a folder and written to the settings file in place of the
            // stored value.
            const QString expected = inst.prog + defaultFolder;
            QCOMPARE(got, expected);
            QVERIFY(QFileInfo(expected).isDir());
            QCOMPARE(inst.stored(key), expected);
        }
        // The message joins two texts with a blank; the first has the vanished path filled in.
        const QStringList expectedMessages = told ? QStringList{FormatText(inst.msg("msgFolderNotFound"), storedPath)
                                                                + QLatin1Char(' ') + inst.msg("msgFolderToDefault")}
                                                  : QStringList();
        QCOMPARE(inst.ui.messages(), expectedMessages);
    }

    // A default that cannot be made (a file stands where the folder belongs) is reported once for
    // both folders, and reading goes on with the defaults.
    void uncreatableDefaultReportedOnce()
    {
        Installation inst;
        // A file named Daten blocks creating both Daten/ and Daten/Bilder/.
        QFile blocker(inst.prog + QStringLiteral("Daten"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        inst.ini().WriteString(
            kSettingsSection, SettingsKey::DataPath.Name(), inst.dir.filePath(QStringLiteral("weg")));
        // The minimum price is read even after the folder errors, so reading goes on after the
        // folder step.
        inst.ini().WriteInteger(kSettingsSection, SettingsKey::MinPrice.Name(), 50);

        const MainSettings s = ReadMainSettings(*inst.app, inst.ui);
        QCOMPARE(s.dataPath, inst.prog + QStringLiteral("Daten/"));
        QCOMPARE(s.imagePath, inst.prog + QStringLiteral("Daten/Bilder/"));
        QCOMPARE(s.minPrice, 50);
        QCOMPARE(inst.ui.shown().size(), 2); // the vanished folder, then the one report
        QCOMPARE(inst.ui.shown().at(0).kind, ScriptedUserInteraction::Shown::Info);
        QCOMPARE(inst.ui.shown().at(1).kind, ScriptedUserInteraction::Shown::Error);
        // The single error names both default paths.
        QVERIFY(inst.ui.shown().at(1).text.contains(s.dataPath));
        QVERIFY(inst.ui.shown().at(1).text.contains(s.imagePath));
    }

    // A settings file that cannot be written (a folder stands in its place): the defaults are created
    // and used, and the failed write-back is reported once.
    void unwritableSettingsReportedOnce()
    {
        Installation inst;
        // A folder in place of the settings file makes every write-back fail.
        QVERIFY(QDir().mkpath(inst.app->SettingsFile()));
        const MainSettings s = ReadMainSettings(*inst.app, inst.ui);
        QCOMPARE(s.dataPath, inst.prog + QStringLiteral("Daten/"));
        // The image default is still created on disk even though it cannot be stored.
        QVERIFY(QFileInfo(s.imagePath).isDir());
        QCOMPARE(inst.ui.shown().size(), 1);
        QCOMPARE(inst.ui.shown().at(0).kind, ScriptedUserInteraction::Shown::Error);
    }

    void values_data()
    {
        // An empty minPrice or flag means the key is not written at all.
        QTest::addColumn<QString>("minPrice");
        QTest::addColumn<QString>("flag"); // written to every boolean key
        QTest::addColumn<int>("expectedMinPrice");
        QTest::addColumn<bool>("expectedFlag");
        // clang-format off
        QTest::newRow("absent")        << ""     << ""     << 0  << false;
        QTest::newRow("set")           << "25"   << "1"    << 25 << true;
        // "0x1A" gives 26, so a hex prefix is accepted, while "abc" and "12€" give 0: the whole
        // value has to be a number.
        QTest::newRow("hexadecimal")   << "0x1A" << "0"    << 26 << false;
        // Only "1" counts as true; "ja", "1x" and "0" all read as false.
        QTest::newRow("damaged")       << "abc"  << "ja"   << 0  << false;
        QTest::newRow("half a number") << "12€"  << "1x"   << 0  << false;
        // clang-format on
    }

    void values()
    {
        QFETCH(QString, minPrice);
        QFETCH(QString, flag);
        QFETCH(int, expectedMinPrice);
        QFETCH(bool, expectedFlag);
        Installation inst;
        TIniFile ini = inst.ini();
        if (!minPrice.isEmpty()) {
            ini.WriteString(kSettingsSection, SettingsKey::MinPrice.Name(), minPrice);
        }
        if (!flag.isEmpty()) {
            // The same text goes to all five flag keys, so one row checks how each of them is
            // parsed.
            for (const FlagKey& key : {SettingsKey::BruttoPrice,
                                       SettingsKey::InStockOnly,
                                       SettingsKey::ImagesFromDB,
                                       SettingsKey::ForceWrite,
                                       SettingsKey::ShowImageInfo}) {
                ini.WriteString(kSettingsSection, key.Name(), flag);
            }
        }
        const MainSettings s = ReadMainSettings(*inst.app, inst.ui);
        QCOMPARE(s.minPrice, expectedMinPrice);
        for (bool value : {s.bruttoPrice, s.inStockOnly, s.imagesFromDb, s.forceWrite, s.showImageInfo}) {
            QCOMPARE(value, expectedFlag);
        }
    }
};

QTEST_GUILESS_MAIN(TestMainSettings)
#include "tst_main_settings.moc"

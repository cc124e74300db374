#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "export/image_packer.h"
#include "fixture_db.h"
#include "ftp_server_facts.h"
#include "scripted_user_interaction.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QXmlStreamReader>

namespace {

QString installedProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/portelo-export");
}

// What one run of the exporter left behind.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The stock numbers of the articles of a BMEcat file, empty when the file is not well-formed XML.
struct Articles
{
    bool wellFormed = false;
    QString error;
    QSet<int> stockNumbers;
    int pictures = 0;
};

Articles readArticles(const QString& file)
{
    Articles a;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        a.error = QStringLiteral("cannot open ") + file;
        return a;
    }
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("SUPPLIER_AID")) {
            a.stockNumbers.insert(xml.readElementText().toInt());
        } else if (xml.name() == QLatin1String("MIME_SOURCE")) {
            ++a.pictures;
        }
    }
    a.wellFormed = !xml.hasError();
    a.error = xml.errorString();
    return a;
}

// An installation of the exporter in its own program folder (the executable,
// the installed tree, a client-library file so local mode applies) with a copy
// of the parts-database fixture.
struct Installation
{
    QTemporaryDir dir;
    QString prog;
    QString db;
    QString out;

    Installation()
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        db = dir.filePath(QStringLiteral("db/"));
        out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        FixtureDb::copyTo(installed + QStringLiteral("Sys"), prog + QStringLiteral("Sys"));
        QFile::copy(installed + QStringLiteral("hvPTLStr.ini"), prog + QStringLiteral("hvPTLStr.ini"));
        QFile::copy(installed + QStringLiteral("hvPTL.ini"), prog + QStringLiteral("hvPTL.ini"));
        QFile::setPermissions(prog + QStringLiteral("hvPTL.ini"), QFile::ReadOwner | QFile::WriteOwner);
        QFile::copy(installedProgram(), prog + QStringLiteral("portelo-export"));
        QFile lib(prog + QStringLiteral("libfbclient.so"));
        lib.open(QIODevice::WriteOnly);
        FixtureDb::copyTo(FixtureDb::make(QStringLiteral("current")), db);
        setting(QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), db);
        setting(QStringLiteral("Settings"), QStringLiteral("ImagePath"), db + QStringLiteral("Bilder/"));
        setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        // Parts without shipping costs are exported too, so every listed part shows in the file.
        setting(QStringLiteral("Motoso"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
    }

    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
    }
    QString msg(const char* key) const
    {
        return GetMessageText(prog + QStringLiteral("hvPTLStr.ini"), QLatin1String(key));
    }
    QString value(const QString& section, const QString& key) const
    {
        return TIniFile(prog + QStringLiteral("hvPTL.ini")).ReadString(section, key, QString());
    }
    QByteArray passwordKey() const { return TAppMod(prog, dir.filePath(QStringLiteral("common"))).PasswordKey(); }

    Result run(const QStringList& args, const QByteArray& input = QByteArray()) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PORTELO_COMMON_DATA"), dir.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(prog + QStringLiteral("portelo-export"), args);
        // Standard input ends after input, so a program that reads it never waits for more.
        p.write(input);
        p.closeWriteChannel();
        Result r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("timed out");
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    /** Runs SQL on the parts database while no exporter has it open. */
    void execute(const QString& sql) const
    {
        TFbDatabase database;
        database.SetDatabaseName(db + QStringLiteral("hv.fdb"));
        database.SetEmbedded(true);
        database.SetReadOnly(false);
        database.Connect();
        database.ExecuteImmediate(sql);
        database.Commit();
    }
};

} // namespace

class TestPorteloExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(installedProgram())) {
            QSKIP("portelo-export is not built");
        }
        if (!QFile::exists(FixtureDb::generatorPath())) {
            QSKIP("the fixture generator is not built");
        }
    }

    void wholeStockExport()
    {
        Installation inst;
        const QString file = inst.out + QStringLiteral("lager.xml");
        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const Articles a = readArticles(file);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        QVERIFY(a.stockNumbers.size() > 100);
        QVERIFY2(a.pictures > 0, "picture names are found in the image folder per row");
        QVERIFY(r.out.contains(inst.msg("msgFileCreated").replace(QLatin1String("%s"), file)));
        QVERIFY2(r.err.contains(QLatin1String("100 %")), qPrintable(r.err));

        // The settings filter the whole stock: fewer parts above a price limit.
        inst.setting(QStringLiteral("Settings"), QStringLiteral("minPrice"), QStringLiteral("100"));
        const Result again = inst.run({QStringLiteral("--section=Motoso"),
                                       QStringLiteral("--output"),
                                       file,
                                       QStringLiteral("--mode"),
                                       QStringLiteral("2")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.err.contains(QStringLiteral("%1 wird ersetzt").arg(file)), qPrintable(again.err));
        const Articles dearer = readArticles(file);
        QVERIFY(dearer.wellFormed);
        QVERIFY(!dearer.stockNumbers.isEmpty());
        QVERIFY(dearer.stockNumbers.size() < a.stockNumbers.size());
        QVERIFY(a.stockNumbers.contains(dearer.stockNumbers));
    }

    void defaultOutputIsTheProposalOfTheExportDialog()
    {
        Installation inst;
        inst.setting(QStringLiteral("Teilehaber"), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        const Result r = inst.run({QStringLiteral("--section"), QStringLiteral("Teilehaber")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString folder = inst.prog + QStringLiteral("Export/Teilehaber/");
        QVERIFY(QFileInfo(folder + QStringLiteral("unbenannt.csv")).size() > 0);
        const QString zip = TImagePacker::ZipFileName(folder + QStringLiteral("unbenannt.csv"));
        QVERIFY2(QFile::exists(zip), qPrintable(zip));
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // clang-format off
        QTest::newRow("no arguments")        << QStringList{};
        QTest::newRow("unknown section")     << QStringList{"--section", "Gibtsnicht"};
        QTest::newRow("format without writer") << QStringList{"--section", "EBay"};
        QTest::newRow("mode 3")              << QStringList{"--section", "Motoso", "--mode", "3"};
        QTest::newRow("mode not a number")   << QStringList{"--section", "Motoso", "--mode", "x"};
        QTest::newRow("value missing")       << QStringList{"--section", "Motoso", "--output"};
        QTest::newRow("unknown option")      << QStringList{"--section", "Motoso", "--schnell"};
        QTest::newRow("list does not exist") << QStringList{"--section", "Motoso", "--list", "/nirgends/lager.dat"};
        QTest::newRow("FTP password without section") << QStringList{"--set-ftp-password"};
        QTest::newRow("FTP password of unknown section") << QStringList{"--section", "Gibtsnicht", "--set-ftp-password"};
        QTest::newRow("password with export option") << QStringList{"--section", "Motoso", "--set-ftp-password", "--upload"};
        QTest::newRow("proxy password with section") << QStringList{"--section", "Motoso", "--set-proxy-password"};
        QTest::newRow("both passwords")      << QStringList{"--section", "Motoso", "--set-ftp-password", "--set-proxy-password"};
        // clang-format on
    }

    void wrongArguments()
    {
        QFETCH(QStringList, args);
        Installation inst;
        const Result r = inst.run(args);
        QCOMPARE(r.exitCode, 64);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!QDir(inst.prog + QStringLiteral("Export")).exists());
    }

    void helpIsGerman()
    {
        Installation inst;
        const Result r = inst.run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("Rückgabewerte")));
        for (const char* option :
             {"--section", "--output", "--list", "--mode", "--upload", "--set-ftp-password", "--set-proxy-password"}) {
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
        }
    }

    void databaseNotReachable()
    {
        Installation inst;
        inst.setting(
            QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), inst.dir.filePath(QStringLiteral("fehlt/")));
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   inst.out + QStringLiteral("x.xml")});
        QCOMPARE(r.exitCode, 5);
        QVERIFY(!QFile::exists(inst.out + QStringLiteral("x.xml")));
    }

    void uploadWithoutFtpSettingsFails()
    {
        Installation inst;
        const QString file = inst.out + QStringLiteral("x.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   file,
                                   QStringLiteral("--upload")});
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.out.contains(inst.msg("msgFTPServerFailed")), qPrintable(r.out + r.err));
        QVERIFY2(QFile::exists(file), "the file is made before the upload is attempted");
    }

    void uploadToTheServer_data()
    {
        QTest::addColumn<bool>("zip");
        // clang-format off
        QTest::newRow("export file") << false;
        QTest::newRow("ZIP archive") << true;
        // clang-format on
    }

    void uploadToTheServer()
    {
        QFETCH(bool, zip);
        const FtpServer server = FtpServer::fromEnvironment();
        if (!server.valid()) {
            QSKIP("no FTP test server (PORTELO_FTP_HOST is not set; scripts/test starts one)");
        }
        const QString& root = server.root;
        const QString& password = server.password;
        const QString folder = QStringLiteral("x") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QVERIFY(QDir(root).mkdir(folder));
        QFile::setPermissions(root + QLatin1Char('/') + folder, QFile::Permissions(0x7777));

        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpServer"), server.host);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpPort"), QString::number(server.port));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpUserName"), server.user);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpFolder"), QStringLiteral("/") + folder);
        // The password is stored the way an administrator stores it: through the program.
        const Result stored =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--set-ftp-password")},
                     password.toUtf8() + "\n");
        QVERIFY2(stored.exitCode == 0, qPrintable(stored.err));

        const QString file = inst.out + QStringLiteral("katalog.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   file,
                                   QStringLiteral("--upload")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString sent = zip ? TImagePacker::ZipFileName(file) : file;
        const QString name = QFileInfo(sent).fileName();
        QFile local(sent);
        QVERIFY(local.open(QIODevice::ReadOnly));
        QFile remote(root + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        QVERIFY2(remote.open(QIODevice::ReadOnly), qPrintable(remote.fileName()));
        QVERIFY(local.size() > 0);
        QVERIFY(remote.readAll() == local.readAll());
        QVERIFY2(r.out.contains(inst.msg("msgTransferComplete").replace(QLatin1String("%s"), name)), qPrintable(r.out));
        QVERIFY2(r.err.contains(inst.msg("msgConnectionClosed")), qPrintable(r.err));
        QVERIFY(!(r.out + r.err).contains(password));
    }

    void setPassword_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");

        // clang-format off
        QTest::newRow("FTP password")          << QStringList{"--section", "Motoso", "--set-ftp-password"} << QStringLiteral("Motoso")   << QStringLiteral("ftpPassword")   << QByteArray("Geheim 42!\n")          << QStringLiteral("Geheim 42!");
        QTest::newRow("CR LF and umlauts")     << QStringList{"--set-ftp-password", "--section=Teilehaber"} << QStringLiteral("Teilehaber") << QStringLiteral("ftpPassword") << QByteArray("Gr\xc3\xbc\xc3\x9f Gott\r\n") << QStringLiteral("Grüß Gott");
        QTest::newRow("no line end")           << QStringList{"--section", "Motoso", "--set-ftp-password"} << QStringLiteral("Motoso")   << QStringLiteral("ftpPassword")   << QByteArray("ohne-ende")            << QStringLiteral("ohne-ende");
        QTest::newRow("proxy password")        << QStringList{"--set-proxy-password"}                      << QStringLiteral("Settings") << QStringLiteral("ProxyPassword") << QByteArray("proxy pw\n")           << QStringLiteral("proxy pw");
        // clang-format on
    }

    void setPassword()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);

        Installation inst;
        const Result r = inst.run(args, input);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString stored = inst.value(section, key);
        QVERIFY(!stored.isEmpty());
        QVERIFY2(!stored.contains(password), "the password is not stored in the clear");
        QCOMPARE(UnscramblePassword(stored, inst.passwordKey()), password);
        QVERIFY(!(r.out + r.err).contains(password));
    }

    void setPasswordRefusesWhatItCannotStore_data()
    {
        QTest::addColumn<QByteArray>("input");
        // clang-format off
        QTest::newRow("empty line")       << QByteArray("\n");
        QTest::newRow("no input")         << QByteArray();
        QTest::newRow("not Windows-1252") << QByteArray("\xe2\x82\xac\xe2\x98\x83\n"); // "€" is fine, the snowman is not
        // clang-format on
    }

    void setPasswordRefusesWhatItCannotStore()
    {
        QFETCH(QByteArray, input);
        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpPassword"), QStringLiteral("vorher"));
        const Result r = inst.run(
            {QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--set-ftp-password")}, input);
        QCOMPARE(r.exitCode, 64);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(inst.value(QStringLiteral("Motoso"), QStringLiteral("ftpPassword")), QStringLiteral("vorher"));
    }

    void savedListExportsOnlyWhatIsStillInStock()
    {
        Installation inst;
        const QString listFile = inst.out + QStringLiteral("lager.dat");
        QList<int> saved;
        {
            ScriptedUserInteraction ui;
            TAppMod app(inst.prog, inst.dir.filePath(QStringLiteral("common")));
            TDataMod data(app, ui);
            QVERIFY(data.DataModuleCreate());
            TMemTable list;
            DefineExportTable(list);
            data.LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
            // A short list, as users collect one over a few searches.
            while (list.RecordCount() > 20) {
                list.Last();
                list.Delete();
            }
            for (list.First(); !list.Eof(); list.Next()) {
                saved << list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
            }
            list.SaveToBinaryFile(listFile);
        }
        QVERIFY(saved.size() >= 5);
        inst.execute(QStringLiteral("update lager set ausgebucht = 1 where lager_nr = %1").arg(saved[0]));
        inst.execute(QStringLiteral("update lager set anzahl = 0 where lager_nr = %1").arg(saved[1]));
        inst.execute(QStringLiteral("update lager set anzahl = -1 where lager_nr = %1").arg(saved[2]));

        const QString file = inst.out + QStringLiteral("liste.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--list"),
                                   listFile,
                                   QStringLiteral("--output"),
                                   file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.err.contains(inst.msg("msgLagerCheck")));
        const Articles a = readArticles(file);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        QSet<int> expected(saved.begin() + 2, saved.end());
        QCOMPARE(a.stockNumbers, expected);
    }

    void listWhosePartsAreAllGoneExportsNothing()
    {
        Installation inst;
        const QString listFile = inst.out + QStringLiteral("lager.dat");
        {
            TMemTable list;
            DefineExportTable(list);
            list.Open();
            list.AppendRecord({QVariant(999999999)});
            list.SaveToBinaryFile(listFile);
        }
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--list"),
                                   listFile,
                                   QStringLiteral("--output"),
                                   inst.out + QStringLiteral("leer.xml")});
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains(inst.msg("msgEmptyFile")));
    }
    void aFailedRunKeepsThePreviousFile()
    {
        Installation inst;
        // The template cut in the middle, as a copy broken off or a full disk leaves it.
        QFile templ(inst.prog + QStringLiteral("Sys/Motoso/BMECatSpez.ini"));
        QVERIFY(templ.open(QIODevice::ReadWrite));
        QVERIFY(templ.resize(templ.size() / 2));
        templ.close();
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QByteArray older("<catalogue of yesterday/>\r\n");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(older);
        old.close();

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.err.contains(QStringLiteral("In der Vorlagendatei %1 ").arg(templ.fileName())), qPrintable(r.err));
        QVERIFY(r.err.contains(inst.msg("msgExportError")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
    }

    void anOutputLinkReplacesTheFileItPointsTo()
    {
        Installation inst;
        const QString target = inst.dir.filePath(QStringLiteral("ziel/katalog.xml"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<catalogue of yesterday/>\r\n");
        old.close();
        const QString link = inst.out + QStringLiteral("katalog.xml");
        QVERIFY(QFile::link(target, link));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), link});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        const Articles a = readArticles(target);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        QVERIFY(!a.stockNumbers.isEmpty());
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
    }

    void aFolderInTheWayIsRefused_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("export file") << false;
        QTest::newRow("ZIP archive") << true;
    }

    void aFolderInTheWayIsRefused()
    {
        QFETCH(bool, zip);
        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QString folder = zip ? TImagePacker::ZipFileName(file) : file;
        QVERIFY(QDir().mkpath(folder));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.err.contains(QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(folder)), qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1String("wird ersetzt")));
        // Refused before the run: nothing was written.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(folder).fileName()});
        QVERIFY(QDir(folder).isEmpty());
    }

    void aDeviceOrPipeIsWrittenInto_data()
    {
        QTest::addColumn<QString>("device");
        // Links in the test folder: a fault could only ever replace the link, never the system's node.
        QTest::newRow("null device") << "/dev/null";
        QTest::newRow("standard output") << "/proc/self/fd/1";
    }

    void aDeviceOrPipeIsWrittenInto()
    {
        QFETCH(QString, device);
        if (!QFileInfo::exists(device)) {
            QSKIP("the system has no such device");
        }
        Installation inst;
        const QString link = inst.out + QStringLiteral("katalog.xml");
        QVERIFY(QFile::link(device, link));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), link});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), device);
        QVERIFY(!r.err.contains(QLatin1String("wird ersetzt")));
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
        if (device.startsWith(QLatin1String("/proc"))) {
            // The catalogue came through the pipe of standard output, the message after it.
            QVERIFY2(r.out.startsWith(QLatin1String("<?xml ")), qPrintable(r.out.left(200)));
            QVERIFY(r.out.contains(QLatin1String("</BMECAT>\r\n")));
            QVERIFY(r.out.contains(QLatin1String("<ARTICLE ")));
        }
    }

    void aFailedPackNamesTheCause()
    {
        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("1"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QString zip = TImagePacker::ZipFileName(file);
        // The archive's name leads into a folder that does not exist: only writing the archive fails.
        QVERIFY(QFile::link(inst.dir.filePath(QStringLiteral("fehlt/archiv.zip")), zip));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QCOMPARE(r.exitCode, 6);
        const qsizetype cause = r.err.indexOf(QStringLiteral("Die ZIP-Datei %1 kann nicht erstellt werden: ").arg(zip));
        QVERIFY2(cause >= 0, qPrintable(r.err));
        QVERIFY2(cause < r.err.indexOf(inst.msg("msgExportError")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(inst.dir.filePath(QStringLiteral("fehlt"))));
    }
};

QTEST_GUILESS_MAIN(TestPorteloExport)
#include "tst_portelo_export.moc"

/*
 * Checks that failed Firebird connections are sorted by ClassifyDbFailure and described by
 * DescribeConnectFailure. Each case provokes a real failure: a missing, shortened, overwritten or
 * version-patched file, a file held open by a second process, a port with no listener, or a wrong
 * password. The user text must start with the sentence for the failure's message key, naming the
 * file or server, and end with Firebird's own text wrapped in msgDbErrorDetail. The test binary
 * also acts as the holding process: main runs holdDatabase when started with --hold and a file.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "db/db_error.h"
#include "db/db_failure.h"
#include "db/fb_database.h"
#include "db/fb_environment.h"
#include "fixture_db.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The header page: its page size at byte 16, the on-disk structure version at byte 18 (little-endian words).
constexpr qint64 kPageSizeOffset = 16;
constexpr qint64 kOdsOffset = 18;

// Opens file with the embedded engine; the DbError it fails with (an empty one when it opens).
DbError openFails(TFbDatabase& db, const QString& file)
{
    // Returns the caught DbError; on success it disconnects and returns one with an empty message,
    // which callers treat as "opened".
    db.SetDatabaseName(file);
    db.SetEmbedded(true);
    try {
        db.Connect();
    } catch (const DbError& e) {
        return e;
    }
    db.Disconnect();
    return DbError(QString());
}

// Overwrites bytes in place at offset; the file keeps its size unless the write runs past the end.
void patch(const QString& file, qint64 offset, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Another process that opens the database with its own embedded engine and keeps it open.
const char kHoldArgument[] = "--hold";

// Connects, prints HELD, then keeps the connection open while reading stdin until end of file; the
// parent closes its write channel to end it.
int holdDatabase(const QString& file)
{
    PrepareEmbeddedEngine();
    TFbDatabase db;
    db.SetDatabaseName(file);
    db.SetEmbedded(true);
    db.Connect();
    std::printf("HELD\n");
    // Flushed at once, because piped stdout is buffered and the parent waits for this line.
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
    }
    return 0;
}

} // namespace

class TestDbFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Prepares the embedded engine once for the whole case before any connect.
        PrepareEmbeddedEngine();
        // messageFolder is the binary's folder, so the message file must be installed there.
        QVERIFY2(QFile::exists(messageFolder() + QStringLiteral("hvPTLStr.ini")), "the installed message file");
    }

    void damagedFiles_data();
    void damagedFiles();
    void fileHeldByAnotherProcess();
    void unreachableServer();
    void refusedLogin();

private:
    static QString messageFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }
    // Messages come from the binary's folder; the common folder sits in m_dir.
    TAppMod app() const { return TAppMod(messageFolder(), m_dir.filePath(QStringLiteral("common"))); }
    // The German sentence of key naming value, as the user reads it first.
    QString sentence(const char* key, const QString& value) const
    {
        // The message text with its placeholder filled by value.
        return FormatText(app().GetMessageText(QLatin1String(key)), value);
    }
    // The sentence first, Firebird's own text after it.
    void checkText(const TFbDatabase& db, const DbError& e, const char* key, const QString& named) const
    {
        // The text must start with the sentence and a newline, and end with the detail line built
        // from e.message().
        const QString text = DescribeConnectFailure(app(), db, e);
        QVERIFY2(text.startsWith(sentence(key, named) + QLatin1Char('\n')), qPrintable(text));
        QVERIFY2(text.endsWith(FormatText(app().GetMessageText(QStringLiteral("msgDbErrorDetail")), e.message())),
                 qPrintable(text));
    }

    QTemporaryDir m_dir;
};

void TestDbFailure::damagedFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("key");
    // clang-format off
    QTest::newRow("file missing")           << "missing"  << int(DbFailure::FileMissing)      << "msgDbFileMissing";
    QTest::newRow("cut to half its size")   << "cut"      << int(DbFailure::FileCut)          << "msgDbFileCut";
    QTest::newRow("cut to nothing")         << "empty"    << int(DbFailure::FileCut)          << "msgDbFileCut";
    QTest::newRow("page of the wrong type") << "zeroed"   << int(DbFailure::FileDamaged)      << "msgDbFileDamaged";
    QTest::newRow("garbage, no database")   << "garbage"  << int(DbFailure::FileDamaged)      << "msgDbFileDamaged";
    QTest::newRow("other Firebird version") << "ods"      << int(DbFailure::FileOtherVersion) << "msgDbFileOtherVersion";
    // clang-format on
}

void TestDbFailure::damagedFiles()
{
    QFETCH(QString, damage);
    QFETCH(int, failure);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hv.fdb"));
    // A missing file needs no fixture, so only the other rows may be skipped.
    if (damage != QLatin1String("missing")) {
        SKIP_WITHOUT_FIXTURE_GENERATOR();
        QVERIFY(QFile::copy(FixtureDb::make(QStringLiteral("current")) + QStringLiteral("/hv.fdb"), file));
        // Owner read and write, so the copy can be patched and opened for writing.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile f(file);
    if (damage == QLatin1String("cut")) {
        QVERIFY(f.resize(f.size() / 2));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(f.resize(0));
    } else if (damage == QLatin1String("zeroed")) {
        // Page 3 is the first pointer page of every database: zeros make it a page of no type.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(kPageSizeOffset + 2);
        f.close();
        // Low byte first: bytes 0x00 and 0x20 give 0x00 | 0x20 << 8 = 8192.
        const int pageSize =
            static_cast<uchar>(header[kPageSizeOffset]) | static_cast<uchar>(header[kPageSizeOffset + 1]) << 8;
        QVERIFY(pageSize >= 1024);
        // Page 3 starts at 3 * pageSize, for example byte 24576 at 8192 bytes a page.
        patch(file, 3 * pageSize, QByteArray(pageSize, '\0'));
    } else if (damage == QLatin1String("garbage")) {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 64 KiB of one character, with no database header at all.
        f.write(QByteArray(64 * 1024, 'x'));
        f.close();
    } else if (damage == QLatin1String("ods")) {
        // Version 13, as a newer Firebird writes it.
        patch(file, kOdsOffset, QByteArray("\x0d\x80", 2));
    }

    TFbDatabase db;
    const DbError e = openFails(db, file);
    // An empty message means the damaged file opened.
    QVERIFY2(!e.message().isEmpty(), "the damaged file opened");
    QCOMPARE(int(ClassifyDbFailure(e)), failure);
    checkText(db, e, qPrintable(key), QDir::toNativeSeparators(file));
}

void TestDbFailure::fileHeldByAnotherProcess()
{
    SKIP_WITHOUT_FIXTURE_GENERATOR();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hv.fdb"));
    QVERIFY(QFile::copy(FixtureDb::make(QStringLiteral("current")) + QStringLiteral("/hv.fdb"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same binary in hold mode on the copied file.
    holder.start(QCoreApplication::applicationFilePath(), {QLatin1String(kHoldArgument), file});
    QVERIFY(holder.waitForStarted());
    while (!holder.canReadLine()) {
        // Waits up to 60 seconds for each read until the holder's first line arrives.
        QVERIFY2(holder.waitForReadyRead(60000), "the other process did not open the database");
    }
    QCOMPARE(holder.readLine().trimmed(), QByteArray("HELD"));

    TFbDatabase db;
    const DbError e = openFails(db, file);
    // Ending the holder's stdin ends its read loop, releasing the file once the connect attempt is
    // over.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QVERIFY2(!e.message().isEmpty(), "the file opened while another process held it");
    QCOMPARE(int(ClassifyDbFailure(e)), int(DbFailure::FileInUse));
    checkText(db, e, "msgDbFileInUse", QDir::toNativeSeparators(file));
}

void TestDbFailure::unreachableServer()
{
    // Nothing listens on port 1: refused at once.
    const QString server = QStringLiteral("127.0.0.1/1");
    TFbDatabase db;
    db.SetServer(server);
    db.SetDatabaseName(QStringLiteral("hv"));
    try {
        db.Connect();
        QFAIL("connected to a port where nothing listens");
    } catch (const DbError& e) {
        QCOMPARE(int(ClassifyDbFailure(e)), int(DbFailure::ServerUnreachable));
        checkText(db, e, "msgDbServerUnreachable", server);
    }
}

void TestDbFailure::refusedLogin()
{
    const QString server = qEnvironmentVariable("PORTELO_FB_SERVER");
    if (server.isEmpty()) {
        QSKIP("no Firebird server started for the tests (PORTELO_FB_SERVER)");
    }
    TFbDatabase db;
    db.SetServer(server);
    db.SetDatabaseName(QStringLiteral("hv"));
    db.SetUserName(qEnvironmentVariable("PORTELO_FB_USER", QStringLiteral("SYSDBA")));
    // The prefix makes the password wrong whatever the variable holds.
    db.SetPassword(QStringLiteral("falsch-") + qEnvironmentVariable("PORTELO_FB_PASSWORD"));
    try {
        db.Connect();
        QFAIL("the server took a wrong password");
    } catch (const DbError& e) {
        QCOMPARE(int(ClassifyDbFailure(e)), int(DbFailure::LoginRefused));
        checkText(db, e, "msgDbLoginRefused", server);
    }
}

// The test program doubles as the other process that holds a database open.
int main(int argc, char* argv[])
{
    // Exactly two arguments after the program name, the first being --hold, select the holding
    // role.
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0) {
        QCoreApplication app(argc, argv);
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestDbFailure test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_failure.moc"

/*
 * Tests RecoveryCopy, which keeps one recovery copy in a folder as an index file and two data
 * files used in turn, and RecoveryFolderFor, which builds that folder from a data root, an
 * installation path and a user name. Each test makes a copy in a temporary folder and writes
 * through a callback that fills a QIODevice. It then checks what Find reports: None, Present with
 * the data file and stored info, or Unreadable with a fault text. Other tests damage files by
 * hand, leave cut-off writes behind, take the copy's lock with Claim, move unreadable copies aside
 * with KeepAside, and fill a small disk to show that a failed write keeps the previous copy.
 */
#include "app/recovery_copy.h"
#include "app/write_error.h"
#include "small_disk.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Base name and extension for every copy in these tests. The names KeepAside makes and the lock
// file that survives Remove are checked against them.
const QString kName = QStringLiteral("Exportliste");
const QString kExt = QStringLiteral("dat");

// The timestamp is fixed and carries milliseconds, so a later compare can show that changed
// survives a write and a Find to the millisecond. Only items and belongsTo vary between calls.
RecoveryCopyInfo infoOf(qint64 items, const QString& belongsTo = QString())
{
    return {QDateTime(QDate(2026, 12, 14), QTime(20, 46, 15, 123)), items, belongsTo};
}

// Write takes the content as a callback that writes into the device it is handed, not as a ready
// buffer. This helper only writes one fixed byte array.
void writeBytes(RecoveryCopy& copy, const QByteArray& bytes, const RecoveryCopyInfo& info)
{
    copy.Write([&bytes](QIODevice& device) { device.write(bytes); }, info);
}

// Lists plain files, hidden ones included, sorted by name. Exact list compares then do not depend
// on directory order, and dot files count too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestRecoveryCopy : public QObject
{
    Q_OBJECT

private slots:
    void folderBelongsToOneInstallationAndUser();
    void oddUserNamesGiveAPlainFolderName_data();
    void oddUserNamesGiveAPlainFolderName();
    void writtenCopyIsFoundWithWhatItHolds();
    void aWriteCutOffLeavesThePreviousCopy();
    void damagedCopiesAreNeverTakenForWhole_data();
    void damagedCopiesAreNeverTakenForWhole();
    void leftoversThatAreNoCopyGoQuietly_data();
    void leftoversThatAreNoCopyGoQuietly();
    void unreadableCopyIsKeptAsideUnderItsOwnName();
    void removeLeavesNothingBehind();
    void aCopyIsClaimedByOneProgramAtATime();
    void fullDiskKeepsThePreviousCopy();
};

// The folder depends on all three inputs: a different user or a different installation path must
// give a different folder. The part of the leaf after the user prefix is not checked, only that it
// differs.
void TestRecoveryCopy::folderBelongsToOneInstallationAndUser()
{
    const QString data = QStringLiteral("/srv/portelo/");
    const QString mine = RecoveryFolderFor(data, QStringLiteral("/opt/portelo"), QStringLiteral("anna"));
    QVERIFY(mine.startsWith(QStringLiteral("/srv/portelo/Wiederherstellung/anna-")));
    QVERIFY(mine.endsWith(QLatin1Char('/')));
    // A trailing slash on the installation path must not change the folder, so that path is taken
    // the same way with or without it.
    QCOMPARE(RecoveryFolderFor(data, QStringLiteral("/opt/portelo/"), QStringLiteral("anna")), mine);
    QVERIFY(RecoveryFolderFor(data, QStringLiteral("/opt/portelo"), QStringLiteral("bernd")) != mine);
    QVERIFY(RecoveryFolderFor(data, QStringLiteral("/opt/portelo-test"), QStringLiteral("anna")) != mine);
}

// Each row pairs a user name with the prefix its leaf must start with. A backslash and the
// non-ASCII ö become underscores, "../x" gets "benutzer" in front with its slash turned to an
// underscore, and an empty name becomes "benutzer" alone.
void TestRecoveryCopy::oddUserNamesGiveAPlainFolderName_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("prefix");
    // clang-format off
    QTest::newRow("plain")          << "anna"        << "anna-";
    QTest::newRow("domain user")    << "FIRMA\\anna" << "FIRMA_anna-";
    QTest::newRow("folder parts")   << "../x"        << "benutzer.._x-";
    QTest::newRow("umlaut")         << "jörg"        << "j_rg-";
    QTest::newRow("none")           << ""            << "benutzer-";
    // clang-format on
}

void TestRecoveryCopy::oddUserNamesGiveAPlainFolderName()
{
    QFETCH(QString, user);
    QFETCH(QString, prefix);
    const QString folder = RecoveryFolderFor(QStringLiteral("/d/"), QStringLiteral("/p"), user);
    // The folder ends in '/', so its last section is empty and section -2 is the leaf, e.g.
    // "j_rg-…" for "/d/Wiederherstellung/j_rg-…/".
    const QString leaf = folder.section(QLatin1Char('/'), -2, -2);
    QVERIFY2(leaf.startsWith(prefix), qPrintable(leaf));
    // The whole path must be root, Wiederherstellung, one leaf and a slash. No user name, "../x"
    // included, may add or climb folder levels.
    QCOMPARE(folder, QStringLiteral("/d/Wiederherstellung/") + leaf + QLatin1Char('/'));
}

void TestRecoveryCopy::writtenCopyIsFoundWithWhatItHolds()
{
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path() + QStringLiteral("/r"), kName, kExt);
    QVERIFY(copy.Claim());
    // Before any write Find reports None.
    QCOMPARE(copy.Find().state, RecoveryCopy::State::None);

    writeBytes(copy, "erste", infoOf(3, QStringLiteral("/home/anna/lager.dat")));
    writeBytes(copy, "zweite Fassung", infoOf(7, QStringLiteral("/home/anna/lager.dat")));
    // A second RecoveryCopy on the same folder finds the later write. What Find reports therefore
    // comes from the files on disk, not from the object that wrote them.
    RecoveryCopy again(dir.path() + QStringLiteral("/r"), kName, kExt);
    const RecoveryCopy::Found found = again.Find();
    QCOMPARE(found.state, RecoveryCopy::State::Present);
    QCOMPARE(readFile(found.dataFile), QByteArray("zweite Fassung"));
    QCOMPARE(found.info.items, 7);
    QCOMPARE(found.info.belongsTo, QStringLiteral("/home/anna/lager.dat"));
    // infoOf(0) carries the same fixed timestamp, so this checks the stored time exactly,
    // milliseconds included.
    QCOMPARE(found.info.changed, infoOf(0).changed);
}

void TestRecoveryCopy::aWriteCutOffLeavesThePreviousCopy()
{
    // A write fills the data file the index does not name; cut off before
    // the index moves on, the copy is still the previous one, whole.
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path(), kName, kExt);
    writeBytes(copy, "erste", infoOf(1));
    const QString current = copy.Find().dataFile;
    // Which of the two data files holds the copy is Write's choice, so the unused one is picked by
    // comparing with DataFile(1) and DataFile(2).
    const QString other = current == copy.DataFile(1) ? copy.DataFile(2) : copy.DataFile(1);
    QVERIFY(writeFile(other, "halb geschrie"));
    // A file with a random suffix beside the data file stands for a write that was still running.
    // Find must take it away.
    QVERIFY(writeFile(other + QStringLiteral(".Xy12ab"), "noch halber"));

    const RecoveryCopy::Found found = copy.Find();
    QCOMPARE(found.state, RecoveryCopy::State::Present);
    QCOMPARE(readFile(found.dataFile), QByteArray("erste"));
    QVERIFY2(!QFile::exists(other + QStringLiteral(".Xy12ab")), "the cut-off write's file is left behind");
    // The next write takes the other data file again and leaves this one alone.
    writeBytes(copy, "dritte", infoOf(2));
    QCOMPARE(readFile(copy.Find().dataFile), QByteArray("dritte"));
    // The third write lands in the file that held the half-written bytes, so the two data files
    // keep taking turns.
    QCOMPARE(copy.Find().dataFile, other);
}

// Each row damages a whole copy one way: data shortened, one byte changed at the same length, data
// lengthened, index cut off mid-JSON, index naming a path outside the folder, index of another
// kind. The same-length row means Find checks the content against the index, not only the size.
void TestRecoveryCopy::damagedCopiesAreNeverTakenForWhole_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("data cut short") << "cut";
    QTest::newRow("one byte changed") << "byte";
    QTest::newRow("data longer") << "longer";
    QTest::newRow("index not JSON") << "index garbage";
    QTest::newRow("index names another file") << "index file";
    QTest::newRow("index of another kind") << "index kind";
}

void TestRecoveryCopy::damagedCopiesAreNeverTakenForWhole()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path(), kName, kExt);
    writeBytes(copy, "Eine ganze Liste", infoOf(4));
    const QString data = copy.Find().dataFile;
    // The index is read before any damage so that the last two rows change one field and write
    // back JSON that still parses.
    QJsonObject index = QJsonDocument::fromJson(readFile(copy.IndexFile())).object();
    if (damage == QLatin1String("cut")) {
        QVERIFY(writeFile(data, "Eine ganze"));
    } else if (damage == QLatin1String("byte")) {
        QVERIFY(writeFile(data, "Eine ganze Lisse"));
    } else if (damage == QLatin1String("longer")) {
        QVERIFY(writeFile(data, "Eine ganze Liste und mehr"));
    } else if (damage == QLatin1String("index garbage")) {
        QVERIFY(writeFile(copy.IndexFile(), "{\"kind\": \"Portelo-Wiederh"));
    } else if (damage == QLatin1String("index file")) {
        // A data entry that climbs out of the folder must make the copy Unreadable and not be
        // followed.
        index.insert(QStringLiteral("data"), QStringLiteral("../../etc/passwd"));
        QVERIFY(writeFile(copy.IndexFile(), QJsonDocument(index).toJson()));
    } else {
        index.insert(QStringLiteral("kind"), QStringLiteral("etwas anderes"));
        QVERIFY(writeFile(copy.IndexFile(), QJsonDocument(index).toJson()));
    }
    const RecoveryCopy::Found found = copy.Find();
    QCOMPARE(found.state, RecoveryCopy::State::Unreadable);
    QVERIFY(!found.fault.isEmpty());
    // Find only reports damage. The files stay until KeepAside or Remove deals with them.
    QVERIFY2(copy.Exists(), "an unreadable copy is not deleted by looking at it");
}

// The two half-finished states: a data file that no index names, and an index whose data file is
// gone. Find must treat both as no copy at all.
void TestRecoveryCopy::leftoversThatAreNoCopyGoQuietly_data()
{
    QTest::addColumn<bool>("dataWithoutIndex");
    QTest::newRow("data file no index names (first write cut off)") << true;
    QTest::newRow("index whose data went (removal cut off)") << false;
}

void TestRecoveryCopy::leftoversThatAreNoCopyGoQuietly()
{
    QFETCH(bool, dataWithoutIndex);
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path(), kName, kExt);
    writeBytes(copy, "Liste", infoOf(1));
    if (dataWithoutIndex) {
        QVERIFY(QFile::remove(copy.IndexFile()));
    } else {
        QVERIFY(QFile::remove(copy.Find().dataFile));
    }
    QCOMPARE(copy.Find().state, RecoveryCopy::State::None);
    // Exists being false shows that Find removed the leftover, not just ignored it.
    QVERIFY(!copy.Exists());
}

void TestRecoveryCopy::unreadableCopyIsKeptAsideUnderItsOwnName()
{
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path(), kName, kExt);
    writeBytes(copy, "Eine ganze Liste", infoOf(4));
    QVERIFY(writeFile(copy.Find().dataFile, "Eine"));
    QCOMPARE(copy.Find().state, RecoveryCopy::State::Unreadable);

    // KeepAside returns the path it moved the damaged data to. The name starts with the copy's
    // base name and "-unlesbar-" and keeps the extension.
    const QString kept = copy.KeepAside();
    QVERIFY2(QFileInfo(kept).fileName().startsWith(QStringLiteral("Exportliste-unlesbar-")), qPrintable(kept));
    QVERIFY(kept.endsWith(QStringLiteral(".dat")));
    QCOMPARE(readFile(kept), QByteArray("Eine"));
    // Files kept aside no longer count as the copy, so the slot is free for the next write.
    QVERIFY(!copy.Exists());
    QCOMPARE(copy.Find().state, RecoveryCopy::State::None);
    // Kept beside its index, and a second one in the same second gets a name of its own.
    writeBytes(copy, "Noch eine", infoOf(1));
    // A second damaged copy kept aside within the same second must still get a name of its own.
    QVERIFY(writeFile(copy.Find().dataFile, "No"));
    const QString second = copy.KeepAside();
    QVERIFY(second != kept);
    QCOMPARE(readFile(second), QByteArray("No"));
    // Four names: the two kept data files and their two indexes, each index kept beside its data.
    QCOMPARE(entries(dir.path()).filter(QStringLiteral("-unlesbar-")).size(), 4);
}

void TestRecoveryCopy::removeLeavesNothingBehind()
{
    QTemporaryDir dir;
    RecoveryCopy copy(dir.path(), kName, kExt);
    QVERIFY(copy.Claim());
    writeBytes(copy, "a", infoOf(1));
    writeBytes(copy, "b", infoOf(1));
    // Random-suffix files beside a data file and beside the index stand for cut-off writes. Remove
    // must take these as well as the current files.
    QVERIFY(writeFile(copy.DataFile(1) + QStringLiteral(".aB3xYz"), "cut off"));
    QVERIFY(writeFile(copy.IndexFile() + QStringLiteral(".q1W2e3"), "cut off"));
    // A file of another copy in the same folder must survive Remove.
    QVERIFY(writeFile(dir.path() + QStringLiteral("/Zuordnung-1.txt"), "another copy"));
    copy.Remove();
    // Only the lock file from Claim and the other copy's file are left, so Remove does not release
    // the claim.
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("Exportliste.lock"), QStringLiteral("Zuordnung-1.txt")}));
}

void TestRecoveryCopy::aCopyIsClaimedByOneProgramAtATime()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Wiederherstellung/anna-1234abcd/");
    auto first = std::make_unique<RecoveryCopy>(folder, kName, kExt);
    QVERIFY(first->Claim());
    // After Claim the folder gives group and others no read permission.
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    RecoveryCopy second(folder, kName, kExt);
    QString why;
    // A second object on the same copy is refused, and why gets a reason text.
    QVERIFY(!second.Claim(&why));
    QVERIFY2(why.contains(QStringLiteral("anderes laufendes Portelo")), qPrintable(why));
    // Another copy in the same folder is a claim of its own.
    RecoveryCopy mapping(folder, QStringLiteral("Zuordnung-1"), QStringLiteral("txt"));
    // The claim belongs to one name and extension, not to the folder, so another copy in the same
    // folder can still be claimed.
    QVERIFY(mapping.Claim());

    first.reset();
    // Destroying the first object releases its claim, and a claim that failed earlier can then
    // succeed.
    QVERIFY(second.Claim());
}

void TestRecoveryCopy::fullDiskKeepsThePreviousCopy()
{
    // A 256 KiB disk; the test is skipped where such a disk cannot be made.
    SmallDisk disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    RecoveryCopy copy(disk.path(), kName, kExt);
    writeBytes(copy, "die letzte ganze Liste", infoOf(2));
    QVERIFY(disk.fill());
    try {
        // 200 KiB cannot fit on the filled disk. Write must throw a WriteError that reports a full
        // disk.
        writeBytes(copy, QByteArray(200 * 1024, 'x'), infoOf(9));
        QFAIL("a write onto a full disk succeeded");
    } catch (const WriteError& e) {
        QVERIFY2(e.diskFull(), qPrintable(e.message()));
    }
    const RecoveryCopy::Found found = copy.Find();
    // The failed write must leave the last whole copy, content and info, as Find's result.
    QCOMPARE(found.state, RecoveryCopy::State::Present);
    QCOMPARE(readFile(found.dataFile), QByteArray("die letzte ganze Liste"));
    QCOMPARE(found.info.items, 2);
}

QTEST_GUILESS_MAIN(TestRecoveryCopy)
#include "tst_recovery_copy.moc"

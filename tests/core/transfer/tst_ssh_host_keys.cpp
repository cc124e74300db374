/*
 * Checks SshHostKey parsing from base64 text or a raw blob, its type, fingerprint and description,
 * the known_hosts name and line formats, and AddKnownHost writing entries to a file. Each
 * data-driven slot pairs with the _data function of the same name, and QFETCH reads the columns
 * that function added. The file tests work only inside a QTemporaryDir and read back through the
 * readFile and writeFile helpers.
 */
#include "app/app_error.h"
#include "test_files.h"
#include "transfer/ssh_host_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Public keys made with ssh-keygen; the fingerprints are what "ssh-keygen -lf" prints for them.
const QByteArray kEd25519 = "AAAAC3NzaC1lZDI1NTE5AAAAINMiQuzP2uFqB73sIz8BBsWwNzizCwQgykcoY2ZtT9YJ";
// The key text is split over adjacent string literals, which the compiler joins into one.
const QByteArray kEcdsa =
    "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBK+ZTriA+UE6AX1i67UMBpf2SVKJBrxpiYrKRGsNxev/"
    "UpgVu6FR0DVa9JNW9RvTJGBB+WdsBYphdXXjzBNeIZ0=";

} // namespace

class TestSshHostKeys : public QObject
{
    Q_OBJECT

private slots:
    void typeAndFingerprintAsOpenSshShowsThem_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("fingerprint");

        QTest::newRow("ed25519") << kEd25519 << QByteArray("ssh-ed25519")
                                 << QStringLiteral("SHA256:S1bvS8zbGy86MyreGUrKoyu0HM/6KlEqneEn1jlAqXI");
        QTest::newRow("ecdsa") << kEcdsa << QByteArray("ecdsa-sha2-nistp256")
                               << QStringLiteral("SHA256:X6E2D+cuxbFBXOkyT+hk/iDqvGjKQpM4bQZwhiJY+0I");
    }

    void typeAndFingerprintAsOpenSshShowsThem()
    {
        QFETCH(QByteArray, base64);
        QFETCH(QByteArray, type);
        QFETCH(QString, fingerprint);
        // FromBase64 gives a null key on bad input, so isNull is checked before the fields are
        // compared.
        const SshHostKey key = SshHostKey::FromBase64(base64);
        QVERIFY(!key.isNull());
        QCOMPARE(key.type, type);
        QCOMPARE(key.Fingerprint(), fingerprint);
        // Description must be the type, one space, then the fingerprint, e.g. "ssh-ed25519
        // SHA256:...".
        QCOMPARE(key.Description(), QString::fromLatin1(type) + QLatin1Char(' ') + fingerprint);
        // The raw blob gives the same key as its base64 text.
        QCOMPARE(SshHostKey::FromBlob(QByteArray::fromBase64(base64)), key);
    }

    void malformedKeysAreNull_data()
    {
        QTest::addColumn<QByteArray>("blob");

        // Each row is a blob FromBlob must reject: too few bytes for a length, a length running
        // past the end, a zero-length type, or a type holding a blank or a control character.
        QTest::newRow("empty") << QByteArray();
        // The byte count is given explicitly because the data starts with NUL bytes, which would
        // otherwise end the literal.
        QTest::newRow("shorter than a length") << QByteArray("\0\0\0", 3);
        QTest::newRow("length beyond the end") << QByteArray("\0\0\0\x20ssh-ed25519", 15);
        QTest::newRow("zero length") << QByteArray("\0\0\0\0abc", 7);
        QTest::newRow("blank in the type") << QByteArray("\0\0\0\x03\x61 b", 7);
        QTest::newRow("control character") << QByteArray("\0\0\0\x03\x61\nb", 7);
    }

    void malformedKeysAreNull()
    {
        QFETCH(QByteArray, blob);
        QVERIFY(SshHostKey::FromBlob(blob).isNull());
    }

    // "$" is not a base64 character, so decoding must fail rather than yield a key.
    void notBase64IsNull() { QVERIFY(SshHostKey::FromBase64("AAAA$$$$").isNull()); }

    void knownHostsNames()
    {
        QCOMPARE(KnownHostsName(QStringLiteral("sftp.example.org"), 22), QStringLiteral("sftp.example.org"));
        QCOMPARE(KnownHostsName(QStringLiteral("127.0.0.1"), 2222), QStringLiteral("[127.0.0.1]:2222"));
        // The line is the known_hosts name, the key type and the base64 text, separated by single
        // spaces and ended by a newline.
        QCOMPARE(KnownHostsLine(QStringLiteral("127.0.0.1"), 2222, SshHostKey::FromBase64(kEd25519)),
                 QByteArray("[127.0.0.1]:2222 ssh-ed25519 ") + kEd25519 + '\n');
    }

    void addKnownHostCreatesTheFileAndKeepsEarlierLines()
    {
        QTemporaryDir dir;
        // The two missing parent folders check that AddKnownHost creates the whole path.
        const QString path = dir.filePath(QStringLiteral("neu/tiefer/known_hosts"));
        const SshHostKey ed = SshHostKey::FromBase64(kEd25519);
        const SshHostKey ec = SshHostKey::FromBase64(kEcdsa);

        AddKnownHost(path, QStringLiteral("127.0.0.1"), 2222, ed);
        QCOMPARE(readFile(path), QByteArray("[127.0.0.1]:2222 ssh-ed25519 ") + kEd25519 + '\n');

        // An earlier last line without its line end gets one, so no two entries run together.
        QVERIFY(writeFile(path, "# eigene Einträge\nalt.example.org ssh-ed25519 " + kEd25519));
        AddKnownHost(path, QStringLiteral("sftp.example.org"), 22, ec);
        QCOMPARE(readFile(path),
                 "# eigene Einträge\nalt.example.org ssh-ed25519 " + kEd25519
                     + "\nsftp.example.org ecdsa-sha2-nistp256 " + kEcdsa + '\n');
        // Nothing is left beside the file.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"known_hosts"});
    }

    void addKnownHostFailsWithAMessage()
    {
        QTemporaryDir dir;
        // The folder's place is taken by a file, so neither folder nor file can be made.
        const QString blocker = dir.filePath(QStringLiteral("block"));
        QVERIFY(writeFile(blocker, "x"));
        try {
            AddKnownHost(blocker + QStringLiteral("/known_hosts"),
                         QStringLiteral("127.0.0.1"),
                         2222,
                         SshHostKey::FromBase64(kEd25519));
            // Reached only if AddKnownHost returned without throwing.
            QFAIL("no error");
        } catch (const AppError& e) {
            // The AppError message must contain the blocking path's name; on failure the message
            // itself is printed.
            QVERIFY2(e.message().contains(QStringLiteral("block")), qPrintable(e.message()));
        }
        // A default-constructed SshHostKey must be refused with AppError, and the next check
        // confirms no file was left at the target path.
        QVERIFY_THROWS_EXCEPTION(
            AppError, AddKnownHost(dir.filePath(QStringLiteral("kh")), QStringLiteral("h"), 22, SshHostKey()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kh"))));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSshHostKeys)
#include "tst_ssh_host_keys.moc"

/*
 * Tests the set-up of the lock folder for the embedded engine: choosing a folder, judging whether
 * a folder can be used, making a private folder with mode 0700, and prepareEmbeddedEngine, which
 * combines these and sets the FIREBIRD_LOCK variable. Every case starts with the variable unset in
 * init and gets the earlier value back in cleanup, so the cases cannot see each other's settings.
 * Modes are set with chmod and read with lstat. When the process is root, the usability check runs
 * in a forked child as "nobody" so that permissions really apply.
 */
#include "db/fb_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Names the environment variable that the code under test reads and sets; the fixture saves it and
// restores it around each case.
const char* const kLock = "FIREBIRD_LOCK";

#ifndef Q_OS_WIN
// Returns only the permission bits, including setuid, setgid and sticky (mask 07777), or -1 when
// the entry is missing; lstat reports a link itself, not its target.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Reports failure instead of failing the case, so callers wrap it in QVERIFY where it matters and
// ignore the result in cleanup.
bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// The test runs as root in CI, and root may write anywhere, which would hide
// every case of a folder the process cannot use. As root the checks therefore
// run as "nobody", on entries handed over to that user.
struct OrdinaryUser
{
    // Starts with the process's own effective ids, so without a drop the checks run as the current
    // user.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    // True only when running as root and a "nobody" entry was found; otherwise handOver and
    // usableFor take their plain paths.
    bool dropFromRoot = false;
};

OrdinaryUser ordinaryUser()
{
    OrdinaryUser user;
    // As root with no "nobody" user, dropFromRoot stays false, and the usability case then skips
    // instead of reporting results that root's rights would hide.
    if (::geteuid() == 0) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            user.uid = nobody->pw_uid;
            user.gid = nobody->pw_gid;
            user.dropFromRoot = true;
        }
    }
    return user;
}

bool handOver(const QString& path, const OrdinaryUser& user)
{
    // lchown changes a link itself rather than what it points to; without a drop there is nothing
    // to hand over, and the call reports success.
    return !user.dropFromRoot || ::lchown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// 1 usable, 0 not usable, -1 the check could not run.
int usableFor(const OrdinaryUser& user, const QString& folder)
{
    // Without a drop the check runs in this process, so -1 can only come from the forked path.
    if (!user.dropFromRoot) {
        return firebirdLockFolderUsable(folder) ? 1 : 0;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: setgroups and setgid need root, so they must come before setuid gives
        // root up. Exit code 3 marks a failed drop, and the parent turns it into -1 because only 0
        // and 1 are results.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
            ::_exit(3);
        }
        ::_exit(firebirdLockFolderUsable(folder) ? 1 : 0);
    }
    int status = 0;
    // A failed fork, a failed wait, a child ended by a signal, or an exit code above 1 all mean
    // the check did not run, not that the folder is unusable.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif

bool writeFile(const QString& path)
{
    QFile file(path);
    // Writes one byte so that the file exists with content; returns false if the file cannot be
    // created, for example below a file.
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestFbEnvironment : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture: it is made in init, deleted in cleanup, and stays null when init skips
    // on Windows.
    QTemporaryDir* m_dir = nullptr;
    QByteArray m_savedLock;
    // Kept apart from m_savedLock because a variable set to an empty value must be restored as
    // set, not removed.
    bool m_lockWasSet = false;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

private slots:
    void init()
    {
#ifdef Q_OS_WIN
        // QSKIP returns from init, so m_dir stays null, and cleanup has to cope with that.
        QSKIP("the embedded engine needs no lock folder set-up on Windows");
#endif
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_lockWasSet = qEnvironmentVariableIsSet(kLock);
        m_savedLock = qgetenv(kLock);
        // Each case starts with the variable unset, as a fresh process without it would.
        qunsetenv(kLock);
    }

    void cleanup()
    {
        if (m_lockWasSet) {
            qputenv(kLock, m_savedLock);
        } else {
            qunsetenv(kLock);
        }
        if (m_dir) {
#ifndef Q_OS_WIN
            // Read-only folders of a case would keep their entries from being removed.
            setMode(path(QStringLiteral("parent")), 0700);
            setMode(path(QStringLiteral("parent/firebird")), 0700);
#endif
        }
        delete m_dir;
        m_dir = nullptr;
    }

    void choosesTheFolderToSet_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("defaultUsable");
        QTest::addColumn<QString>("expected");

        // The expected result is empty whenever nothing should be set; only a blocked default with
        // no given folder yields the private folder.
        const QString privateFolder = QStringLiteral("/tmp/portelo-firebird-1000");
        // clang-format off
        QTest::newRow("given folder kept, default usable")    << QStringLiteral("/srv/lock") << true  << QString();
        QTest::newRow("given folder kept, default not usable") << QStringLiteral("/srv/lock") << false << QString();
        QTest::newRow("usable default kept")                  << QString()                   << true  << QString();
        QTest::newRow("private folder for a blocked default")  << QString()                   << false << privateFolder;
        // clang-format on
    }

    void choosesTheFolderToSet()
    {
        QFETCH(QString, given);
        QFETCH(bool, defaultUsable);
        QFETCH(QString, expected);

        QStringList asked;
        // Records every folder the chooser asks about, so the case can check which folders were
        // judged.
        const auto usable = [&](const QString& folder) {
            asked << folder;
            return defaultUsable;
        };
        QCOMPARE(chooseFirebirdLockFolder(
                     given, QStringLiteral("/tmp/firebird"), QStringLiteral("/tmp/portelo-firebird-1000"), usable),
                 expected);
        // Only the default folder is ever judged; a given one is the user's choice.
        QVERIFY(asked.isEmpty() || asked == QStringList{QStringLiteral("/tmp/firebird")});
    }

#ifndef Q_OS_WIN
    void judgesWhetherALockFolderIsUsable_data()
    {
        // Modes: -1 the entry is missing, -2 a file instead of a folder.
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("initMode");
        QTest::addColumn<bool>("usable");

        // clang-format off
        QTest::newRow("own writable folder")             << 0700 << 0700 << -1   << true;
        // Modes apply to the owner: 0500 lacks write and 0600 lacks search (execute), and either
        // one makes the folder unusable.
        QTest::newRow("read-only folder")                << 0700 << 0500 << -1   << false;
        QTest::newRow("folder without search right")     << 0700 << 0600 << -1   << false;
        // A folder that does not exist yet counts as usable if its parent is writable; when the
        // parent is missing too, it is not usable.
        QTest::newRow("missing folder, writable parent") << 0700 << -1   << -1   << true;
        QTest::newRow("missing folder, read-only parent")<< 0500 << -1   << -1   << false;
        QTest::newRow("missing folder and parent")       << -1   << -1   << -1   << false;
        QTest::newRow("file instead of a folder")        << 0700 << -2   << -1   << false;
        // An existing fb_init inside the folder must be readable and writable; 0400 or 0000 make
        // an otherwise usable folder fail.
        QTest::newRow("fb_init read-write")              << 0700 << 0700 << 0600 << true;
        QTest::newRow("fb_init read-only")               << 0700 << 0700 << 0400 << false;
        QTest::newRow("fb_init without any right")       << 0700 << 0700 << 0000 << false;
        // clang-format on
    }

    void judgesWhetherALockFolderIsUsable()
    {
        QFETCH(int, parentMode);
        QFETCH(int, folderMode);
        QFETCH(int, initMode);
        QFETCH(bool, usable);

        const OrdinaryUser user = ordinaryUser();
        // As root without a "nobody" user, root's rights would make every row look usable.
        if (::geteuid() == 0 && !user.dropFromRoot) {
            QSKIP("running as root without a user \"nobody\" to check as");
        }
        // The check as "nobody" must reach the entries below the temporary folder.
        QVERIFY(setMode(m_dir->path(), 0755));
        const QString parent = path(QStringLiteral("parent"));
        const QString folder = parent + QStringLiteral("/firebird");
        // Entries are made first and narrowed afterwards, from the inside out: fb_init, then the
        // folder, then the parent. Narrowing a folder before writing into it would stop a non-root
        // process from creating its contents.
        if (parentMode >= 0) {
            QVERIFY(QDir().mkdir(parent));
            QVERIFY(handOver(parent, user));
        }
        // Mode -2 puts a plain file where the folder should be.
        if (folderMode == -2) {
            QVERIFY(writeFile(folder));
            QVERIFY(handOver(folder, user));
        } else if (folderMode >= 0) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(handOver(folder, user));
            if (initMode >= 0) {
                const QString init = folder + QStringLiteral("/fb_init");
                QVERIFY(writeFile(init));
                QVERIFY(handOver(init, user));
                QVERIFY(setMode(init, initMode));
            }
            QVERIFY(setMode(folder, folderMode));
        }
        if (parentMode >= 0) {
            QVERIFY(setMode(parent, parentMode));
        }

        // Only 1 means usable; -1 fails the case through the QVERIFY2 below.
        const int result = usableFor(user, folder);
        QVERIFY2(result >= 0, "the check as an ordinary user could not run");
        QCOMPARE(result == 1, usable);
    }

    void makesTheFolderPrivateDespiteTheUmask()
    {
        const QString folder = path(QStringLiteral("private"));
        // Umask 0277 would leave 0500 on a folder made by a plain mkdir, so getting 0700 shows
        // that the mode is set explicitly. The umask is put back before any check, because a
        // failing QVERIFY returns at once.
        const mode_t previous = ::umask(0277);
        QString error;
        const bool made = makePrivateFirebirdLockFolder(folder, &error);
        ::umask(previous);
        QVERIFY2(made, qPrintable(error));
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(error.isEmpty());
    }

    void narrowsAnExistingOwnFolder()
    {
        const QString folder = path(QStringLiteral("private"));
        QVERIFY(QDir().mkdir(folder));
        // A folder that already exists with 0755 is narrowed to 0700 in place, and its contents
        // are kept.
        QVERIFY(setMode(folder, 0755));
        QVERIFY(writeFile(folder + QStringLiteral("/fb_init")));
        QString error;
        QVERIFY2(makePrivateFirebirdLockFolder(folder, &error), qPrintable(error));
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/fb_init")));
    }

    void refusesWhatIsNotItsOwnFolder_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("link to a folder")       << QStringLiteral("link");
        QTest::newRow("file")                   << QStringLiteral("file");
        QTest::newRow("another user's folder")  << QStringLiteral("foreign");
        QTest::newRow("parent missing")         << QStringLiteral("orphan");
        // clang-format on
    }

    void refusesWhatIsNotItsOwnFolder()
    {
        QFETCH(QString, kind);

        // folder is replaced for the foreign and orphan kinds, so modeBefore and the error text
        // refer to the path actually passed in.
        QString folder = path(QStringLiteral("private"));
        const QString target = path(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(setMode(target, 0755));
            // A link named private points at a 0755 folder; the check on target afterwards shows
            // that no chmod followed the link.
            QVERIFY(QFile::link(target, folder));
        } else if (kind == QLatin1String("file")) {
            QVERIFY(writeFile(folder));
        } else if (kind == QLatin1String("foreign")) {
            // As root, the case makes a folder owned by "nobody"; otherwise the root folder serves
            // as one that this process does not own.
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                QVERIFY(nobody);
                QVERIFY(QDir().mkdir(folder));
                QVERIFY(setMode(folder, 0755));
                QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            } else {
                folder = QDir::rootPath(); // root's, and this process is not root
            }
        } else {
            // The parent of this path does not exist, so modeOf gives -1 before the call and must
            // still give -1 after it.
            folder = path(QStringLiteral("missing/private"));
        }
        // Comparing with the earlier mode shows that the refusal changed nothing, not even by
        // creating a missing entry.
        const int modeBefore = modeOf(folder);

        QString error;
        QVERIFY(!makePrivateFirebirdLockFolder(folder, &error));
        // The error must name the path, so the user can see which entry was refused.
        QVERIFY2(error.contains(folder), qPrintable(error));
        QCOMPARE(modeOf(folder), modeBefore);
        if (kind == QLatin1String("link")) {
            QCOMPARE(modeOf(target), 0755);
        }
    }

    void keepsAGivenLockFolder()
    {
        // A preset variable wins: although the default folder below a file is unusable, the
        // variable keeps its value and no private folder is made.
        qputenv(kLock, "/srv/own-lock");
        const QString privateFolder = path(QStringLiteral("private"));
        QVERIFY(writeFile(path(QStringLiteral("afile"))));
        QString error;
        QCOMPARE(prepareEmbeddedEngine(path(QStringLiteral("afile/firebird")), privateFolder, &error), QString());
        QCOMPARE(qgetenv(kLock), QByteArray("/srv/own-lock"));
        QVERIFY(!QFileInfo::exists(privateFolder));
        QVERIFY(error.isEmpty());
    }

    void keepsAUsableDefault()
    {
        const QString privateFolder = path(QStringLiteral("private"));
        QString error;
        // The default folder does not exist yet, but its parent, the temporary folder, is
        // writable, so the default is usable and the call returns an empty string without setting
        // anything.
        QCOMPARE(prepareEmbeddedEngine(path(QStringLiteral("firebird")), privateFolder, &error), QString());
        QVERIFY(!qEnvironmentVariableIsSet(kLock));
        QVERIFY(!QFileInfo::exists(privateFolder));
        QVERIFY(error.isEmpty());
    }

    void setsThePrivateFolderForABlockedDefault()
    {
        // Below a file no one, not even root, can create the default folder.
        QVERIFY(writeFile(path(QStringLiteral("afile"))));
        const QString privateFolder = path(QStringLiteral("private"));
        QString error;
        // The return value is the folder that was set, here the private one, and the variable now
        // holds it in the file-name encoding.
        QCOMPARE(prepareEmbeddedEngine(path(QStringLiteral("afile/firebird")), privateFolder, &error), privateFolder);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(qgetenv(kLock), QFile::encodeName(privateFolder));
        QCOMPARE(modeOf(privateFolder), 0700);

        // A second call finds the variable set and leaves it alone.
        QCOMPARE(prepareEmbeddedEngine(path(QStringLiteral("afile/firebird")), path(QStringLiteral("other")), &error),
                 QString());
        // The variable still holds the first folder, and the other folder passed in is never
        // created.
        QCOMPARE(qgetenv(kLock), QFile::encodeName(privateFolder));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("other"))));
    }

    void setsNothingWhenThePrivateFolderCannotBeMade()
    {
        QVERIFY(writeFile(path(QStringLiteral("afile"))));
        // The private folder would lie below a file, so it cannot be made: the call returns empty,
        // names the path in the error and leaves the variable unset.
        const QString privateFolder = path(QStringLiteral("afile/private"));
        QString error;
        QCOMPARE(prepareEmbeddedEngine(path(QStringLiteral("afile/firebird")), privateFolder, &error), QString());
        QVERIFY2(error.contains(privateFolder), qPrintable(error));
        QVERIFY(!qEnvironmentVariableIsSet(kLock));
    }

    void preparesThisProcess()
    {
        const QString privateFolder = privateFirebirdLockFolder();
        // The private folder's name carries the effective user id, so different users get
        // different folders.
        QVERIFY(privateFolder.endsWith(QStringLiteral("/portelo-firebird-") + QString::number(::geteuid())));
        // The expected outcome depends on the machine, so the default is judged first and the
        // matching branch is checked; cleanup undoes the change to the environment.
        const bool defaultUsable = firebirdLockFolderUsable(defaultFirebirdLockFolder());

        PrepareEmbeddedEngine();
        if (defaultUsable) {
            QVERIFY(!qEnvironmentVariableIsSet(kLock));
        } else {
            QCOMPARE(qgetenv(kLock), QFile::encodeName(privateFolder));
            QCOMPARE(modeOf(privateFolder), 0700);
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TestFbEnvironment)
#include "tst_fb_environment.moc"

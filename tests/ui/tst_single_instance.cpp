#include "app/messages.h"
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// One run of the probe program: a process whose output lines are read as they come.
class Probe
{
public:
    Probe(const QString& name, const QStringList& handed = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_probe"),
                        QStringList{name} + handed);
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next line of output; empty when the process ended or stayed silent for a long time.
    QString nextLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000)) {
                return m_process.canReadLine() ? nextLine() : QString();
            }
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool finished() { return m_process.waitForFinished(20000); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    void crash()
    {
        m_process.kill(); // SIGKILL: no destructor runs, the socket and the lock file stay behind
        m_process.waitForFinished();
    }
#ifdef Q_OS_UNIX
    // SIGSTOP / SIGCONT: a program that is alive but does not answer, as when it is busy.
    void sendSignal(int sig)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), sig);
    }
#endif

private:
    QProcess m_process;
};

QString uniqueName()
{
    return QStringLiteral("portelo-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool socketExists(const QString& name)
{
    return QFileInfo(QDir::temp().filePath(name)).exists();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // The probes end killed: their sockets and lock files are removed here, not left in the temporary folder.
    void cleanup()
    {
        for (const QString& name : std::as_const(m_names)) {
            QLocalServer::removeServer(name);
            QFile::remove(SingleInstance(name).LockFileName());
        }
        m_names.clear();
    }

    void secondStartHandsOverAndEnds();
    void staleSocketDoesNotBlock();
    void stoppedInstanceIsLeftAlone();
    void serverName_data();
    void serverName();

private:
    QString newName()
    {
        m_names.append(uniqueName());
        return m_names.last();
    }

    QStringList m_names;
};

void TestSingleInstance::secondStartHandsOverAndEnds()
{
    const QString name = newName();
    Probe first(name);
    QCOMPARE(first.nextLine(), QStringLiteral("READY"));

    Probe second(name, {QStringLiteral("--liste"), QStringLiteral("a.dat")});
    QVERIFY(second.finished());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.nextLine(), QStringLiteral("HANDED-OVER"));

    // The first one got the command line and came out of its minimised state.
    QCOMPARE(first.nextLine(), QStringLiteral("ACTIVATED --liste a.dat minimized=0 visible=1"));

    // And keeps answering later starts.
    Probe third(name);
    QVERIFY(third.finished());
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(first.nextLine(), QStringLiteral("ACTIVATED  minimized=0 visible=1"));
}

void TestSingleInstance::staleSocketDoesNotBlock()
{
    const QString name = newName();
    {
        Probe crashed(name);
        QCOMPARE(crashed.nextLine(), QStringLiteral("READY"));
        crashed.crash();
    }
#ifdef Q_OS_UNIX
    // The crash really left its socket and lock behind: the case below is the stale one.
    QVERIFY(socketExists(name));
#endif
    QVERIFY(QFileInfo::exists(SingleInstance(name).LockFileName()));
    Probe next(name);
    QCOMPARE(next.nextLine(), QStringLiteral("READY"));

    // It really listens now: a further start hands over to it.
    Probe later(name);
    QVERIFY(later.finished());
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(later.nextLine(), QStringLiteral("HANDED-OVER"));
    QVERIFY(next.nextLine().startsWith(QLatin1String("ACTIVATED")));
}

void TestSingleInstance::stoppedInstanceIsLeftAlone()
{
#ifndef Q_OS_UNIX
    QSKIP("stopping a process by signal needs a Unix system");
#else
    const QString name = newName();
    Probe first(name);
    QCOMPARE(first.nextLine(), QStringLiteral("READY"));
    first.sendSignal(SIGSTOP);

    // Alive but not answering: the second start says so and ends, without taking over.
    Probe second(name, {QStringLiteral("--zweiter")});
    QVERIFY(second.finished());
    const QString told = GetMessageText(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                                        QStringLiteral("msgAppNotAnswering"));
    QVERIFY(told.contains(QStringLiteral("antwortet")));
    QCOMPARE(second.nextLine(), QStringLiteral("NOT-ANSWERING ") + told);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 2);
    QVERIFY2(socketExists(name), "the running program's socket was removed");
    QVERIFY(QFileInfo::exists(SingleInstance(name).LockFileName()));

    // Once it runs again it still answers, and only the start it answered hands over its command line.
    first.sendSignal(SIGCONT);
    Probe third(name, {QStringLiteral("--dritter")});
    QVERIFY(third.finished());
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(third.nextLine(), QStringLiteral("HANDED-OVER"));
    QCOMPARE(first.nextLine(), QStringLiteral("ACTIVATED --dritter minimized=0 visible=1"));
#endif
}

void TestSingleInstance::serverName_data()
{
    QTest::addColumn<QString>("folderA");
    QTest::addColumn<QString>("userA");
    QTest::addColumn<QString>("folderB");
    QTest::addColumn<QString>("userB");
    QTest::addColumn<bool>("same");
    // clang-format off
    QTest::newRow("same installation and user") << "/opt/portelo"  << "anna" << "/opt/portelo/" << "anna" << true;
    QTest::newRow("other user")                 << "/opt/portelo"  << "anna" << "/opt/portelo"  << "bert" << false;
    QTest::newRow("other installation")         << "/opt/portelo"  << "anna" << "/opt/portelo2" << "anna" << false;
    QTest::newRow("dots in the path")           << "/opt/x/../portelo" << "anna" << "/opt/portelo" << "anna" << true;
    // clang-format on
}

void TestSingleInstance::serverName()
{
    QFETCH(QString, folderA);
    QFETCH(QString, userA);
    QFETCH(QString, folderB);
    QFETCH(QString, userB);
    QFETCH(bool, same);
    const QString a = SingleInstance::ServerNameFor(folderA, userA);
    QCOMPARE(a == SingleInstance::ServerNameFor(folderB, userB), same);
    // A plain name: usable as a socket name everywhere.
    QVERIFY(!a.contains(QLatin1Char('/')) && a.size() < 40);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

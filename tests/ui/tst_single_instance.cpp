#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <memory>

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
        m_process.kill(); // SIGKILL: no destructor runs, the socket stays behind
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QString uniqueName()
{
    return QStringLiteral("portelo-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOverAndEnds();
    void staleSocketDoesNotBlock();
    void serverName_data();
    void serverName();
};

void TestSingleInstance::secondStartHandsOverAndEnds()
{
    const QString name = uniqueName();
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
    const QString name = uniqueName();
    {
        Probe crashed(name);
        QCOMPARE(crashed.nextLine(), QStringLiteral("READY"));
        crashed.crash();
    }
#ifdef Q_OS_UNIX
    // The crash really left its socket behind: the case below is the stale one.
    QVERIFY(QFileInfo(QDir::temp().filePath(name)).exists());
#endif
    Probe next(name);
    QCOMPARE(next.nextLine(), QStringLiteral("READY"));

    // It really listens now: a further start hands over to it.
    Probe later(name);
    QVERIFY(later.finished());
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(later.nextLine(), QStringLiteral("HANDED-OVER"));
    QVERIFY(next.nextLine().startsWith(QLatin1String("ACTIVATED")));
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

#include "app/ini_file.h"
#include "fixture_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The desktop program as a process: an installation of its own (program,
// installed tree, a client-library file so the database is a local file) on a
// copy of the parts-database fixture.
class TestPorteloProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/portelo"))) {
            QSKIP("portelo is not built");
        }
        QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty());
    }

    void stopSignalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        // clang-format off
        QTest::newRow("SIGTERM (logout, kill)") << int(SIGTERM);
        QTest::newRow("SIGINT (Ctrl+C)")        << int(SIGINT);
        QTest::newRow("SIGHUP (terminal gone)") << int(SIGHUP);
        // clang-format on
    }

    // The database engine takes these signals when it starts; without our own
    // handlers the program neither ends nor answers afterwards. Ended by a
    // signal, the program keeps its window placement and column layout as on
    // a normal close, without asking.
    void stopSignalsEndTheProgram()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog/"));
        const QString db = dir.filePath(QStringLiteral("db/"));
        FixtureDb::installProgram(prog, db, {QStringLiteral("portelo")});

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PORTELO_COMMON_DATA"), dir.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(prog + QStringLiteral("portelo"), {});
        QVERIFY(p.waitForStarted());
        // Started, connected and showing its window: still running after a while.
        QVERIFY2(!p.waitForFinished(4000), qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        ::kill(static_cast<pid_t>(p.processId()), signal);
        QVERIFY2(p.waitForFinished(30000), "the program ends when asked to by the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const TIniFile dialogs(prog + QStringLiteral("hvPTLDlg.ini"));
        QVERIFY(dialogs.ReadInteger(QStringLiteral("TMainFrm"), QStringLiteral("Width"), 0) > 0);
        QVERIFY(dialogs.ReadInteger(QStringLiteral("TMainFrm"), QStringLiteral("pnlLeft"), 0) > 0);
        QVERIFY(!TIniFile(prog + QStringLiteral("hvPTLgui.ini")).ReadSection(QStringLiteral("grdExport")).isEmpty());
    }
};

QTEST_MAIN(TestPorteloProgram)
#include "tst_portelo_program.moc"

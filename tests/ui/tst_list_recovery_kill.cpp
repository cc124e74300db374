#include "app/app_mod.h"
#include "db/data_mod.h"
#include "main_frm_installation.h"
#include "scripted_user_interaction.h"
#include "search/export_list_recovery.h"
#include "search/main_frm.h"
#include "search/search_tables.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

// The program killed (SIGKILL) at several points of its work, then started
// again on the same installation: the export list comes back with every
// change its copy held before the kill, whole, or not at all.

namespace {

/** The probe program over an installation; its output read line by line. */
class Probe
{
public:
    Probe(const Installation& inst, const QString& scenario)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/list_recovery_probe"),
                        {inst.prog, inst.dir.filePath(QStringLiteral("common")), scenario});
    }
    ~Probe() { kill(); }

    /** The next line that starts with prefix; empty when the probe ended or stayed silent for long. */
    QString waitFor(const QString& prefix)
    {
        for (;;) {
            while (!m_process.canReadLine()) {
                if (!m_process.waitForReadyRead(120000)) {
                    return QString();
                }
            }
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(prefix)) {
                return line;
            }
        }
    }
    /** SIGKILL: no destructor, no event, nothing written any more. */
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

double highestPrice(TMemTable& list)
{
    double highest = 0;
    const Field& price = list.FieldByName(QStringLiteral("VKPREIS"));
    for (list.First(); !list.Eof(); list.Next()) {
        highest = std::max(highest, price.AsFloat());
    }
    return highest;
}

} // namespace

class TestListRecoveryKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty()); }

    void init() { m_inst = std::make_unique<Installation>(); }

    void cleanup()
    {
        m_inst.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void killedAfterACopy()
    {
        {
            Probe probe(*m_inst, QStringLiteral("copied"));
            QCOMPARE(probe.waitFor(QStringLiteral("COPIED")), QStringLiteral("COPIED 12"));
        }
        auto frm = restart();
        QCOMPARE(frm->tblExport().RecordCount(), 12);
        frm->tblExport().SetRecNo(5);
        QCOMPARE(frm->tblExport().FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 12.34);
        QVERIFY(frm->ExportListUnsaved());
    }

    void killedWhileEditing()
    {
        int held = 0;
        {
            Probe probe(*m_inst, QStringLiteral("editing"));
            // A few copies while the prices keep changing; killed in the middle of the edits.
            for (int i = 0; i < 4; ++i) {
                const QString line = probe.waitFor(QStringLiteral("WRITTEN"));
                QVERIFY2(!line.isEmpty(), "the probe wrote no copy");
                held = line.section(QLatin1Char(' '), 1).toInt();
            }
        }
        QVERIFY(held > 0);
        auto frm = restart();
        QCOMPARE(frm->tblExport().RecordCount(), 200);
        // Every edit up to the last copy reported is there (edit n set a price of n + 0.25).
        QVERIFY2(highestPrice(frm->tblExport()) >= held + 0.25,
                 qPrintable(QStringLiteral("%1 < %2").arg(highestPrice(frm->tblExport())).arg(held)));
    }

    void killedWhileSavingTheList()
    {
        const QString file = QDir(m_inst->prog).absoluteFilePath(QStringLiteral("../liste.dat"));
        {
            Probe probe(*m_inst, QStringLiteral("saving"));
            QCOMPARE(probe.waitFor(QStringLiteral("SAVING")), QStringLiteral("SAVING"));
        }
        // The save never finished: the user's file is not there half, and the copy still has the list.
        QVERIFY(!QFile::exists(file));
        auto frm = restart();
        QCOMPARE(frm->tblExport().RecordCount(), 20000);
    }

    void killedWhileTheCopyIsWritten()
    {
        {
            Probe probe(*m_inst, QStringLiteral("recovery-write"));
            QCOMPARE(probe.waitFor(QStringLiteral("COPIED")), QStringLiteral("COPIED 200"));
            QCOMPARE(probe.waitFor(QStringLiteral("WRITING")), QStringLiteral("WRITING"));
        }
        // Either copy, whole: the one before the write, or (if the write beat the kill) the new one.
        auto frm = restart();
        const int rows = frm->tblExport().RecordCount();
        QVERIFY2(rows == 200 || rows == 100000, qPrintable(QString::number(rows)));
        QVERIFY(m_inst->ui.messages().isEmpty());
        // Nothing half-written is left in the folder.
        const QStringList left =
            QDir(m_inst->app->RecoveryFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : left) {
            QVERIFY2(name == QLatin1String("Exportliste.json") || name == QLatin1String("Exportliste.lock")
                         || name.contains(QRegularExpression(QStringLiteral("^Exportliste-[12]\\.dat$"))),
                     qPrintable(name));
        }
    }

private:
    /** The next start after the kill: the copy is offered and restored. */
    std::unique_ptr<TMainFrm> restart()
    {
        [this] { QVERIFY(m_inst->connect()); }();
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Restore);
        auto frm = m_inst->window();
        [this] { QTRY_COMPARE(m_inst->ui.recoveryQuestions().size(), 1); }();
        return frm;
    }

    std::unique_ptr<Installation> m_inst;
};

QTEST_MAIN(TestListRecoveryKill)
#include "tst_list_recovery_kill.moc"

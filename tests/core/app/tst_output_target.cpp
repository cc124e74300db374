/*
 * Checks how resolveOutputTarget classifies a file name it may write to. Each data row names an
 * entry in a fresh temporary folder and gives the expected kind and the path writing would reach.
 * Before each row the test builds the same fixed tree of files, folders, links of several shapes
 * and a named pipe. It then checks the kind, the name and the path, and that replaced() and
 * refusal() agree with the kind.
 */
#include "app/output_target.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Lets the enum be a QTest data column; QFETCH of OutputTarget::Kind fails to compile without it.
Q_DECLARE_METATYPE(OutputTarget::Kind)

class TestOutputTarget : public QObject
{
    Q_OBJECT

private slots:
    // Only links to plain files are followed to their target in the expected path. A link to a
    // folder or to /dev/null keeps its own name. A dangling link, even through a chain, resolves
    // to the file it would create. A link that points to itself is Unsupported.
    void whereAFileReallyGoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<OutputTarget::Kind>("kind");
        QTest::addColumn<QString>("path");

        // Names without a leading "/" are inside the test folder, where
        //   ziel/datei.xml      a file
        //   link.xml            → ziel/datei.xml (relative)
        //   absolut.xml         → <folder>/ziel/datei.xml
        //   kette.xml           → link.xml
        //   tot.xml             → ziel/neu.xml (not there yet)
        //   tot-kette.xml       → tot.xml
        //   ordner, ordner-link → ordner
        //   fifo                a named pipe
        //   null.xml            → /dev/null
        //   schleife.xml        → schleife.xml
        // clang-format off
        QTest::newRow("plain file")             << "ziel/datei.xml" << OutputTarget::File        << "ziel/datei.xml";
        QTest::newRow("missing file")           << "neu.xml"        << OutputTarget::NewFile     << "neu.xml";
        QTest::newRow("missing folder")         << "fehlt/neu.xml"  << OutputTarget::NewFile     << "fehlt/neu.xml";
        QTest::newRow("relative link to file")  << "link.xml"       << OutputTarget::File        << "ziel/datei.xml";
        QTest::newRow("absolute link to file")  << "absolut.xml"    << OutputTarget::File        << "ziel/datei.xml";
        QTest::newRow("chain of links")         << "kette.xml"      << OutputTarget::File        << "ziel/datei.xml";
        QTest::newRow("dangling link")          << "tot.xml"        << OutputTarget::NewFile     << "ziel/neu.xml";
        QTest::newRow("chain to dangling link") << "tot-kette.xml"  << OutputTarget::NewFile     << "ziel/neu.xml";
        QTest::newRow("directory")              << "ordner"         << OutputTarget::Directory   << "ordner";
        QTest::newRow("link to directory")      << "ordner-link"    << OutputTarget::Directory   << "ordner-link";
        QTest::newRow("FIFO")                   << "fifo"           << OutputTarget::Device      << "fifo";
        QTest::newRow("/dev/null")              << "/dev/null"      << OutputTarget::Device      << "/dev/null";
        QTest::newRow("link to /dev/null")      << "null.xml"       << OutputTarget::Device      << "null.xml";
        QTest::newRow("loop of links")          << "schleife.xml"   << OutputTarget::Unsupported << "schleife.xml";
        // clang-format on
    }

    // Builds the tree anew for every data row, so no row depends on what another row left behind.
    void whereAFileReallyGoes()
    {
        QFETCH(QString, name);
        QFETCH(OutputTarget::Kind, kind);
        QFETCH(QString, path);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // canonicalPath takes any links out of the temporary folder's own path. The expected paths
        // built by prefixing root then contain no links either.
        const QString root = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
        QVERIFY(QDir(root).mkpath(QStringLiteral("ziel")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("ordner")));
        QFile file(root + QStringLiteral("ziel/datei.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Passes the target exactly as written, so link.xml stores the relative text
        // "ziel/datei.xml", which is resolved from the link's folder.
        const auto link = [&root](const char* target, const char* name) {
            return QFile::link(QLatin1String(target), root + QLatin1String(name));
        };
        QVERIFY(link("ziel/datei.xml", "link.xml"));
        // Built without the lambda so that the link stores an absolute target rather than a
        // relative one.
        QVERIFY(QFile::link(root + QStringLiteral("ziel/datei.xml"), root + QStringLiteral("absolut.xml")));
        QVERIFY(link("link.xml", "kette.xml"));
        QVERIFY(link("ziel/neu.xml", "tot.xml"));
        QVERIFY(link("tot.xml", "tot-kette.xml"));
        QVERIFY(link("ordner", "ordner-link"));
        QVERIFY(link("/dev/null", "null.xml"));
        // A link whose target is itself, so following it never reaches a real entry.
        QVERIFY(link("schleife.xml", "schleife.xml"));
        // A named pipe stands in for a device that is not under /dev. Mode 0600 is owner read and
        // write only.
        QCOMPARE(::mkfifo(QFile::encodeName(root + QStringLiteral("fifo")).constData(), 0600), 0);

        // Only the "/dev/null" row gives an absolute name; every other name is taken below root.
        const QString fileName = name.startsWith(QLatin1Char('/')) ? name : root + name;
        const OutputTarget target = resolveOutputTarget(fileName);
        QCOMPARE(target.kind, kind);
        QCOMPARE(target.name, fileName);
        // The same rule as for names: expected paths starting with "/" are used as they stand, all
        // others get root in front.
        QCOMPARE(target.path, path.startsWith(QLatin1Char('/')) ? path : root + path);

        // Devices can be written to but are not replaced. Directory and Unsupported can be
        // neither.
        const bool writable =
            kind == OutputTarget::NewFile || kind == OutputTarget::File || kind == OutputTarget::Device;
        QCOMPARE(target.replaced(), kind == OutputTarget::NewFile || kind == OutputTarget::File);
        // QVERIFY2 prints the refusal text when the check fails. An empty refusal means the target
        // is accepted.
        QVERIFY2(target.refusal().isEmpty() == writable, qPrintable(target.refusal()));
        if (!writable) {
            // Every refusal must quote the name as given, not the resolved path, so the user sees
            // what they typed.
            QVERIFY2(target.refusal().contains(fileName), qPrintable(target.refusal()));
        }
        // Only the directory case is pinned to an exact wording; other refusals need only contain
        // the name.
        if (kind == OutputTarget::Directory) {
            QCOMPARE(target.refusal(), QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(fileName));
        }
    }
};

// Runs the tests with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestOutputTarget)
#include "tst_output_target.moc"

/*
 * Tests ReadFormatChoice, which turns the [ExportFormat] registry of a settings file into the
 * offered sections, their captions and the index to preselect. Every row reads the same kRegistry
 * text. A row may add a [Settings] ExportFormat caption and chooses whether only formats marked
 * Transfer=1 are offered. The expected values show that a commented-out key offers nothing. A
 * stored caption preselects its format regardless of case, and an unknown or unoffered caption
 * gives index 0. When nothing is offered, the index is -1.
 */
#include "app/win1252.h"
#include "options/format_choice.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A registry of three formats, two of them marked for transfer; a commented-out key names none.
const char* const kRegistry = "[ExportFormat]\r\n"
                              "Motoso=2\r\n"
                              ";Alt=4\r\n"
                              "Zedor=6\r\n"
                              "ATM=9\r\n"
                              "[Motoso]\r\nCaption=Motoso\r\nTransfer=1\r\n"
                              "[Zedor]\r\nCaption=Zedor-Teile\r\n"
                              "[ATM]\r\nCaption=ATM Teilemarkt\r\nTransfer=1\r\n";

} // namespace

class TestFormatChoice : public QObject
{
    Q_OBJECT

private slots:
    void offeredFormatsAndPreselection_data()
    {
        QTest::addColumn<bool>("transferOnly");
        QTest::addColumn<QString>("defaultCaption"); // "-" for no key
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<int>("preselected");
        const QStringList all{"Motoso", "Zedor", "ATM"};
        const QStringList transfer{"Motoso", "ATM"};
        // clang-format off
        QTest::newRow("all, no default")           << false << "-"              << all      << 0;
        // "zedor-TEILE" differs from "Zedor-Teile" only in case and still selects Zedor, index 1.
        QTest::newRow("all, default other case")   << false << "zedor-TEILE"    << all      << 1;
        // A caption no format has falls back to the first entry.
        QTest::newRow("all, unknown default")      << false << "Gibt es nicht"  << all      << 0;
        QTest::newRow("transfer, default")         << true  << "ATM Teilemarkt" << transfer << 1;
        // Zedor has no Transfer key, so it is not offered and the preselection falls back to 0.
        QTest::newRow("transfer, default not offered") << true << "Zedor-Teile" << transfer << 0;
        // clang-format on
    }

    void offeredFormatsAndPreselection()
    {
        QFETCH(bool, transferOnly);
        QFETCH(QString, defaultCaption);
        QFETCH(QStringList, sections);
        QFETCH(int, preselected);
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("hvPTL.ini"));
        QByteArray text(kRegistry);
        if (defaultCaption != QLatin1String("-")) {
            // The caption is encoded as Windows-1252 like the registry it is appended to.
            text += "[Settings]\r\nExportFormat=" + encodeWin1252(defaultCaption) + "\r\n";
        }
        QVERIFY(writeFile(settings, text));

        const FormatChoice choice = ReadFormatChoice(settings, transferOnly);

        QCOMPARE(choice.sections, sections);
        QCOMPARE(choice.captions.size(), sections.size());
        // Captions come from each section's Caption key, in the same order as the sections.
        QCOMPARE(choice.captions.constFirst(), QStringLiteral("Motoso"));
        QCOMPARE(choice.preselected, preselected);
    }

    void nothingOfferedChoosesNothing()
    {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("hvPTL.ini"));
        // Zedor lacks Transfer=1, so with transferOnly nothing is offered even though the stored
        // default names it.
        QVERIFY(writeFile(settings, "[ExportFormat]\r\nZedor=6\r\n[Settings]\r\nExportFormat=Zedor\r\n"));

        const FormatChoice choice = ReadFormatChoice(settings, true);

        QVERIFY(choice.sections.isEmpty());
        // With no entries there is no index to select, so -1 is given instead of 0.
        QCOMPARE(choice.preselected, -1);
    }
};

QTEST_GUILESS_MAIN(TestFormatChoice)
#include "tst_format_choice.moc"

/*
 * Checks the format table against itself and against the installed program. The first test walks
 * every row of FormatTable() and checks that the row's family agrees with its writer kind, option
 * page, direct-write and vehicle-type flags. It also checks that numbers outside the table map to
 * a row with no writer and no option page. The second test reads the export formats listed in
 * hvPTL.ini beside the test binary. For each format with a writer, it looks under Sys/ for the
 * support folder and files its family reads, so it must run from a folder holding both.
 */
#include "app/paths.h"
#include "options/format_registry.h"
#include "options/format_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

// The format table is read instead of numbers: each row must hold together,
// and every format the program ships must find what its row promises.
class TestFormatTable : public QObject
{
    Q_OBJECT

private slots:
    void rowsHoldTogether()
    {
        for (const FormatTraits& row : FormatTable()) {
            // The row's number becomes the failure message, so a broken row can be found.
            const QByteArray at = QByteArray::number(row.number);
            // Comparing addresses requires the lookup to hand back the table's own row; a row
            // filed under the wrong number fails here.
            QCOMPARE(&FormatTraitsOf(row.number), &row);
            // Whether a writer exists depends on the family alone: None never has one, and every
            // other family always does.
            QCOMPARE(HasFileWriter(row.number), row.family != FormatFamily::None);
            switch (row.family) {
            case FormatFamily::None:
                QVERIFY2(row.articleWriter == ArticleWriterKind::None, at);
                break;
            // BMEcat rows may use any article writer but the CSV row writer, CSV rows must use
            // exactly it, and both need an option page.
            case FormatFamily::BmeCat:
                QVERIFY2(row.articleWriter != ArticleWriterKind::CsvRow, at);
                QVERIFY2(row.optionPage != OptionPageKind::None, at);
                break;
            case FormatFamily::Csv:
                QVERIFY2(row.articleWriter == ArticleWriterKind::CsvRow, at);
                QVERIFY2(row.optionPage != OptionPageKind::None, at);
                break;
            }
            // Only the CSV writer writes straight into the file or buffers; the vehicle types are a BMEcat lookup.
            QVERIFY2(row.writesDirectly || row.family == FormatFamily::Csv, at);
            QVERIFY2(!row.needsVehicleTypes || row.family == FormatFamily::BmeCat, at);
            // helpOffset must be positive on every row, including rows without a writer.
            QVERIFY2(row.helpOffset > 0, at);
        }
        // 0, -1 and one past kLastFormatNumber probe both sides of the table; the lookup must
        // still return a row, one with no writer and no option page.
        for (const int outside : {0, -1, kLastFormatNumber + 1}) {
            QVERIFY(!HasFileWriter(outside));
            QCOMPARE(FormatTraitsOf(outside).optionPage, OptionPageKind::None);
        }
    }

    // Each installed format with a writer has the support files its family reads.
    void installedFormatsFindTheirSupportFiles()
    {
        const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QString settings = program + QStringLiteral("hvPTL.ini");
        const QString sys = program + QStringLiteral("Sys/");
        int withWriter = 0;
        for (const ExportFormatEntry& format : readExportFormats(settings)) {
            // The number comparison catches a listed format whose number has no row of its own.
            const FormatTraits& row = FormatTraitsOf(format.number);
            QCOMPARE(row.number, format.number);
            if (!row.HasWriter()) {
                continue;
            }
            ++withWriter;
            // The folder is derived from the format's section name under Sys/.
            const QString folder = FormatSupportFolder(sys, format.section);
            QVERIFY2(QDir(folder).exists(), qPrintable(folder));
            // The BMEcat family reads BMECatSpez.ini, and every other family with a writer reads
            // fields.dat.
            const QString needed =
                row.family == FormatFamily::BmeCat ? QStringLiteral("BMECatSpez.ini") : QStringLiteral("fields.dat");
            QVERIFY2(fileExists(findSupportFile(folder, needed)), qPrintable(folder + needed));
            if (row.needsVehicleTypes) {
                QVERIFY2(fileExists(findSupportFile(folder, QStringLiteral("ktypnr.dat"))), qPrintable(folder));
            }
        }
        // The installed settings must list exactly six formats with a writer, so adding or
        // dropping one means changing this count.
        QCOMPARE(withWriter, 6);
    }
};

QTEST_GUILESS_MAIN(TestFormatTable)
#include "tst_format_table.moc"

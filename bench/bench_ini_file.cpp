// Settings lookups on a large settings file: the few hundred lookups of an
// export against one plain read of the file and one read and parse of it, in
// the same run. Each lookup must see the file as it is now; the parsed content
// is used again while the file is unchanged, so the lookups together should
// cost about one parse, where before each lookup read and scanned the file.
//   bench_ini_file [megabytes] [lookups]     default 8 MB, 300 lookups

#include "app/ini_cache.h"
#include "app/ini_file.h"
#include "app/text_lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// What an export reads: the program's settings, the format registry, the
// format's own section and its property ids; a fifth of the keys are missing
// and give the default, as options never saved do.
struct Lookup
{
    const char* section;
    const char* key;
};

constexpr Lookup kLookups[] = {
    {"Settings", "DataPath"},
    {"Settings", "ImagePath"},
    {"Settings", "ExportPath"},
    {"Settings", "ForceWrite"},
    {"Settings", "ImagesFromDB"},
    {"Settings", "Name"},
    {"Settings", "Street"},
    {"Settings", "Zip"},
    {"Settings", "City"},
    {"Settings", "Country"},
    {"Settings", "Proxy"},
    {"Settings", "NotSaved"},
    {"ExportFormat", "Motoso"},
    {"ExportFormat", "Zedor"},
    {"ExportFormat", "ATM"},
    {"ExportFormat", "Teilehaber"},
    {"Motoso", "Caption"},
    {"Motoso", "IMAGE"},
    {"Motoso", "DefaultExt"},
    {"Motoso", "Zip"},
    {"Motoso", "Transfer"},
    {"Motoso", "SupplierId"},
    {"Motoso", "SupplierName"},
    {"Motoso", "CatalogId"},
    {"Motoso", "CatalogVersion"},
    {"Motoso", "ImageCount"},
    {"Motoso", "FtpHost"},
    {"Motoso", "NotSaved"},
    {"Properties", "Farbe"},
    {"Properties", "Zustand"},
    {"Properties", "Einbauort"},
    {"Properties", "Hersteller"},
    {"Properties", "Gewicht"},
    {"Properties", "NotSaved"},
    {"Connect", "Server"},
    {"Connect", "Folder"},
    {"Connect", "Password"},
    {"Missing", "Anything"},
    {"Grid_0100", "Column07.Width"},
    {"Grid_3000", "Column31.Width"},
};

// Many sections of layout values (what makes real settings files grow), with
// the sections an export reads at the end, where a scan of the file finds them last.
QByteArray settingsFile(qint64 megabytes, int& sections, int& entries)
{
    QByteArray data;
    data.reserve(megabytes * 1'000'000 + 4096);
    sections = 0;
    entries = 0;
    while (data.size() < megabytes * 1'000'000) {
        data += "[Grid_" + QByteArray::number(sections).rightJustified(4, '0') + "]\r\n";
        for (int c = 0; c < 40; ++c) {
            const QByteArray column = "Column" + QByteArray::number(c).rightJustified(2, '0');
            data += column + ".Width=" + QByteArray::number(40 + (sections * 7 + c) % 200) + "\r\n";
            ++entries;
        }
        data += "SortColumn=LAGER_NR\r\nFilter=\"FABBEZ like 'V%'\"\r\n\r\n";
        entries += 2;
        ++sections;
    }
    data += "[Settings]\r\nDataPath=C:\\Daten\\\r\nImagePath=C:\\Daten\\Bilder\\\r\nExportPath=C:\\Export\\\r\n"
            "ForceWrite=0\r\nImagesFromDB=1\r\nName=Autoteile M\xFCller\r\nStreet=Hauptstra\xDF"
            "e 1\r\nZip=12345\r\nCity=Neustadt\r\nCountry=D\r\nProxy=0\r\n"
            "[ExportFormat]\r\nMotoso=2\r\nZedor=6\r\nATM=7\r\nTeilehaber=8\r\n"
            "[Motoso]\r\nCaption=Motoso\r\nIMAGE=motoso.bmp\r\nDefaultExt=xml\r\nZip=1\r\nTransfer=1\r\n"
            "SupplierId=4711\r\nSupplierName=Autoteile M\xFCller\r\nCatalogId=1\r\nCatalogVersion=1.0\r\n"
            "ImageCount=6\r\nFtpHost=ftp.example.com\r\n"
            "[Properties]\r\nFarbe=1\r\nZustand=2\r\nEinbauort=3\r\nHersteller=4\r\nGewicht=5\r\n"
            "[Connect]\r\nServer=localhost\r\nFolder=C:\\Daten\\\r\nPassword=xyz\r\n";
    sections += 5;
    entries += 35;
    return data;
}

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The lookups an export makes; returns a checksum so none is optimised away.
qsizetype lookups(const TIniFile& ini, int count)
{
    qsizetype sum = 0;
    constexpr int kDistinct = static_cast<int>(std::size(kLookups));
    for (int i = 0; i < count; ++i) {
        const Lookup& l = kLookups[i % kDistinct];
        sum += ini.ReadString(QLatin1String(l.section), QLatin1String(l.key), QStringLiteral("-")).size();
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 && args[1].toInt() > 0 ? args[1].toInt() : 8;
    const int count = args.size() > 2 && args[2].toInt() > 0 ? args[2].toInt() : 300;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString fileName = dir.filePath(QStringLiteral("hvPTL.ini"));
    int sections = 0;
    int entries = 0;
    const QByteArray content = settingsFile(megabytes, sections, entries);
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
            return 1;
        }
    }
    // A file changed a moment ago is never kept parsed (another change in the
    // same tick of the file system's clock would not show); let it settle.
    QThread::msleep(500);
    const TIniFile ini(fileName);
    QElapsedTimer timer;

    // Each figure is the best of five rounds, so a busy moment of the shared machine favours neither side.
    constexpr int kRounds = 5;
    qint64 plainRead = -1;
    qint64 firstLookup = -1;
    qint64 laterLookups = -1;
    qint64 allLookups = -1;
    qint64 eachParses = -1;
    qsizetype lines = 0;
    qsizetype check = 0;
    constexpr int kParsingLookups = 3;
    const auto best = [](qint64& slot, qint64 ns) { slot = slot < 0 ? ns : std::min(slot, ns); };
    for (int round = 0; round < kRounds; ++round) {
        // Baseline: the file read into memory and split into lines, nothing more.
        timer.start();
        {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
                return 1;
            }
            const QByteArray data = file.readAll();
            lines = SplitTextLines(SkipByteOrderMark(data)).size();
        }
        best(plainRead, timer.nsecsElapsed());

        // An export's lookups on a file nobody changes: the first reads and parses it.
        ForgetParsedIni(fileName);
        timer.start();
        check += lookups(ini, 1);
        const qint64 first = timer.nsecsElapsed();
        check += lookups(ini, count - 1);
        const qint64 all = timer.nsecsElapsed();
        best(firstLookup, first);
        best(laterLookups, all - first);
        best(allLookups, all);

        // What every lookup cost when each read the file anew: a few lookups
        // that each find the file changed, scaled to the export's count below.
        timer.start();
        for (int i = 0; i < kParsingLookups; ++i) {
            ForgetParsedIni(fileName);
            check += lookups(ini, 1);
        }
        best(eachParses, timer.nsecsElapsed());
    }
    if (ini.ReadString(QStringLiteral("Motoso"), QStringLiteral("SupplierName"), QString())
        != QStringLiteral("Autoteile Müller")) {
        std::fprintf(stderr, "the settings file does not read back\n");
        return 1;
    }

    const double mb = static_cast<double>(content.size()) / 1e6;
    const double perParse = ms(eachParses) / kParsingLookups;
    std::printf("settings file: %.1f MB, %lld lines, %d sections, %d entries (check %lld)\n",
                mb,
                static_cast<long long>(lines),
                sections,
                entries,
                static_cast<long long>(check));
    std::printf("plain read and line split of the file:     %8.1f ms   (baseline)\n", ms(plainRead));
    std::printf("first lookup (reads and parses the file):  %8.1f ms   ratio %.2f to the plain read\n",
                ms(firstLookup),
                ms(firstLookup) / ms(plainRead));
    std::printf("%d lookups on the unchanged file:         %8.1f ms   ratio %.2f to the plain read, "
                "%.2f to one parse; %.2f us per lookup after the first\n",
                count,
                ms(allLookups),
                ms(allLookups) / ms(plainRead),
                ms(allLookups) / ms(firstLookup),
                ms(laterLookups) * 1e3 / std::max(count - 1, 1));
    std::printf("each lookup parsing the file anew:         %8.1f ms per lookup, %d lookups would take %.1f ms "
                "(%.0fx the lookups above)\n",
                perParse,
                count,
                perParse * count,
                perParse * count / ms(allLookups));
    return 0;
}

// Packing an export with its pictures: TImagePacker against `zip -q -0` of the
// same files, both in one run on the same warm files. Goal: the packer takes
// at most 1.2 × the time of the zip tool.

#include "app/app_error.h"
#include "export/image_packer.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// 5000 pictures of 51,200 bytes each make 256,000,000 bytes of picture data, so each round moves
// about 256 MB.
constexpr int kPictures = 5000;
constexpr int kPictureSize = 50 * 1024;
constexpr int kRounds = 3;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and every byte is written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString pictureName(int i)
{
    // The number is zero-padded to ten digits, so 42 gives "0000000042_001.jpg". The same name
    // goes into the table, the export text and the tool's list.
    return QStringLiteral("%1_001.jpg").arg(i, 10, 10, QLatin1Char('0'));
}

// Random bytes do not compress, like real JPEG data.
bool createPictures(const QString& folder)
{
    QByteArray bytes(kPictureSize, Qt::Uninitialized);
    // The fixed seed gives the same picture bytes on every run, so runs can be compared.
    QRandomGenerator random(4711);
    for (int i = 1; i <= kPictures; ++i) {
        // Fills the whole buffer: 12,800 quint32 values of 4 bytes each are 51,200 bytes. Each
        // picture gets the next values from the generator.
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), kPictureSize / 4);
        if (!writeFile(folder + QLatin1Char('/') + pictureName(i), bytes)) {
            return false;
        }
    }
    return true;
}

double packWithPacker(TMemTable& table, const QString& imageFolder, const QString& exportFile)
{
    TImagePacker packer(table);
    packer.SetRecordCount(table.RecordCount());
    packer.SetImageFolder(imageFolder);
    // Passed empty; after PackFiles it is read as the archive's path.
    QString zipFile;
    QElapsedTimer timer;
    timer.start();
    packer.PackFiles(exportFile, zipFile);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The pictures are stored and random data does not shrink, so a complete archive holds at
    // least 256,000,000 bytes. A smaller one means pictures are missing, and -1 marks the round as
    // failed.
    if (QFileInfo(zipFile).size() < qint64(kPictures) * kPictureSize) {
        std::fprintf(stderr, "packer: archive %s too small\n", qPrintable(zipFile));
        return -1;
    }
    return seconds;
}

// The baseline as the goal names it: the same files, every one stored (-0).
// The packer deflates the export file, which is small beside the pictures.
double packWithZipTool(const QString& imageFolder, const QString& listFile, const QString& zipFile)
{
    // zip adds to an archive that already exists, so the previous round's archive is removed to
    // keep every round a full write.
    QFile::remove(zipFile);
    QProcess zip;
    // The list names are relative (picture names and "../out/lager.csv"), so they resolve against
    // the image folder.
    zip.setWorkingDirectory(imageFolder);
    zip.setStandardInputFile(listFile);
    QElapsedTimer timer;
    timer.start();
    // -@ makes zip read the names to pack from standard input, which is the list file.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-@"), zipFile});
    // -1 waits without a timeout. A crash or a nonzero exit code is reported as failure.
    if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
        std::fprintf(stderr, "zip failed: %s\n", zip.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QDir root(dir.path());
    root.mkpath(QStringLiteral("images"));
    root.mkpath(QStringLiteral("out"));
    const QString imageFolder = root.filePath(QStringLiteral("images"));
    const QString exportFile = root.filePath(QStringLiteral("out/lager.csv"));

    QElapsedTimer timer;
    timer.start();
    if (!createPictures(imageFolder)) {
        std::fprintf(stderr, "cannot create the pictures\n");
        return 1;
    }
    // An export file as a writer leaves it: one line per record.
    QByteArray exportText;
    QByteArray list;
    TMemTable table;
    DefineExportTable(table);
    table.Open();
    // Each record, its export line and its list entry use the same picture name, so both
    // contestants pack the same files.
    for (int i = 1; i <= kPictures; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(i);
        table.FieldByName(QStringLiteral("ImageFileName")).SetAsString(pictureName(i));
        table.Post();
        exportText += QByteArray::number(i) + ";Seitenspiegel links;" + pictureName(i).toLatin1() + "\r\n";
        list += pictureName(i).toLatin1() + '\n';
    }
    // The tool gets the export file too, by its path relative to the image folder.
    list.prepend("../out/lager.csv\n");
    const QString listFile = root.filePath(QStringLiteral("list.txt"));
    if (!writeFile(exportFile, exportText) || !writeFile(listFile, list)) {
        std::fprintf(stderr, "cannot write the export or list file\n");
        return 1;
    }
    std::printf("setup: %d pictures of %d KB in %.1f s\n", kPictures, kPictureSize / 1024, timer.elapsed() / 1000.0);

    // Starting at 1e9 lets the first round's time become the minimum.
    double bestPacker = 1e9;
    double bestZip = 1e9;
    try {
        for (int round = 1; round <= kRounds; ++round) {
            const double zipSeconds = packWithZipTool(imageFolder, listFile, root.filePath(QStringLiteral("tool.zip")));
            // The zip tool runs before the packer in each round, and only the fastest time of each
            // is kept.
            const double packerSeconds = packWithPacker(table, imageFolder, exportFile);
            // A negative time from either side ends the benchmark with exit code 1.
            if (zipSeconds < 0 || packerSeconds < 0) {
                return 1;
            }
            std::printf("round %d: zip -q -0 %.3f s, TImagePacker %.3f s\n", round, zipSeconds, packerSeconds);
            bestZip = std::min(bestZip, zipSeconds);
            bestPacker = std::min(bestPacker, packerSeconds);
        }
    } catch (const AppError& error) {
        std::fprintf(stderr, "packer failed: %s\n", error.what());
        return 1;
    }
    std::printf("best of %d: zip -q -0 %.3f s, TImagePacker %.3f s, ratio %.2f (goal <= 1.2)\n",
                kRounds,
                bestZip,
                bestPacker,
                bestPacker / bestZip);
    return 0;
}

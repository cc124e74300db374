// Uploading a 200 MB file on loopback: TftpTransfer against the curl tool
// (`curl -T`) to the same server, plain FTP and FTP over TLS, best of 3 each,
// in one run. Goal: the engine reaches at least 0.9 × the curl tool's MB/s.
//
// The server is the test server of scripts/ftp-server; the connection facts
// come from the same environment variables as the tests:
//
//   sudo scripts/ftp-server start
//   set -a; . /tmp/portelo-ftpserver/ftp-server.env; set +a
//   build/bin/bench_ftp_upload
//   sudo scripts/ftp-server stop

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/user_interaction.h"
#include "ftp_server_facts.h"
#include "transfer/ftp_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
constexpr int kRounds = 3;

/** A UserInteraction that prints what it is asked; the benchmark never expects a dialog. */
class PrintingInteraction : public UserInteraction
{
public:
    void ShowInfoMessage(const QString& text) override { std::fprintf(stderr, "info: %s\n", qPrintable(text)); }
    void ShowErrorMessage(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    DialogResult AskQuestion(const QString&) override { return DialogResult::No; }
    bool SelectFolder(const QString&, QString&) override { return false; }
    bool SelectOpenFile(const QString&, const QString&, QString&) override { return false; }
    bool SelectOpenFiles(const QString&, const QString&, QStringList&) override { return false; }
    bool SelectSaveFile(QString&, const QString&, const QString&) override { return false; }
    bool AskDbServer(const std::function<bool(const QString&)>&, QString&) override { return false; }
};

// Random bytes: nothing on the way can make the transfer cheaper by compressing.
bool createFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(4711);
    for (qint64 written = 0; written < kFileSize; written += block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size()) {
            return false;
        }
    }
    return true;
}

bool arrived(const FtpServer& server, const QString& name)
{
    return QFileInfo(server.root + QLatin1Char('/') + name).size() == kFileSize;
}

double uploadWithEngine(TftpTransfer& ftp, const FtpServer& server, const QString& file, const QString& name)
{
    QElapsedTimer timer;
    timer.start();
    ftp.Upload(file);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (ftp.Status() != FtpComplete || !arrived(server, name)) {
        std::fprintf(stderr, "engine: upload incomplete (status %d)\n", ftp.Status());
        return -1;
    }
    return seconds;
}

double uploadWithCurl(const FtpServer& server, bool tls, const QString& file, const QString& name)
{
    // The login goes in through standard input, so the password shows in no process list.
    QStringList args{QStringLiteral("-sS"),
                     QStringLiteral("-K"),
                     QStringLiteral("-"),
                     QStringLiteral("-T"),
                     file,
                     QStringLiteral("ftp://%1:%2/%3").arg(server.host).arg(server.port).arg(name)};
    if (tls) {
        args << QStringLiteral("--ssl-reqd") << QStringLiteral("--cacert") << server.ca;
    }
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), args);
    curl.write(QStringLiteral("user = \"%1:%2\"\n").arg(server.user, server.password).toUtf8());
    curl.closeWriteChannel();
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return arrived(server, name) ? seconds : -1;
}

double megabytesPerSecond(double seconds)
{
    return kFileSize / (1024.0 * 1024.0) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const FtpServer server = FtpServer::fromEnvironment();
    if (!server.valid() || server.root.isEmpty()) {
        std::fprintf(stderr,
                     "no FTP server: start scripts/ftp-server and export its ftp-server.env (see the top "
                     "of bench/bench_ftp_upload.cpp)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog/"));
    QDir().mkpath(prog);
    // The message file gives the engine its progress texts, as installed.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                prog + QStringLiteral("hvPTLStr.ini"));
    const QString file = dir.filePath(QStringLiteral("upload.bin"));
    QElapsedTimer setup;
    setup.start();
    if (!createFile(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("setup: %lld MB file in %.1f s\n", kFileSize / (1024 * 1024), setup.elapsed() / 1000.0);

    const TAppMod appMod(prog, dir.filePath(QStringLiteral("common")));
    PrintingInteraction ui;
    TftpTransfer ftp(appMod, ui);
    // As a panel would: the texts are computed for every report and handed on.
    qint64 reports = 0;
    ftp.OnProgress = [&reports](const FtpProgress&) { ++reports; };

    const QString engineName = QStringLiteral("bench-engine.bin");
    const QString curlName = QStringLiteral("bench-curl.bin");
    QFile::copy(file, dir.filePath(engineName));
    const QString engineFile = dir.filePath(engineName);
    int result = 0;
    for (const bool tls : {false, true}) {
        FtpSettings settings;
        settings.server = server.host;
        settings.port = server.port;
        settings.userName = server.user;
        settings.password = server.password;
        settings.folder = QStringLiteral("/");
        settings.ftpType = tls ? 1 : 0;
        settings.caFile = tls ? server.ca : QString();
        ftp.SetSettings(settings);
        double bestEngine = 1e9;
        double bestCurl = 1e9;
        try {
            for (int round = 1; round <= kRounds; ++round) {
                const double curlSeconds = uploadWithCurl(server, tls, file, curlName);
                reports = 0;
                const double engineSeconds = uploadWithEngine(ftp, server, engineFile, engineName);
                if (curlSeconds < 0 || engineSeconds < 0) {
                    return 1;
                }
                std::printf("%s round %d: curl %.1f MB/s, TftpTransfer %.1f MB/s (%lld progress reports)\n",
                            tls ? "TLS  " : "plain",
                            round,
                            megabytesPerSecond(curlSeconds),
                            megabytesPerSecond(engineSeconds),
                            reports);
                bestCurl = std::min(bestCurl, curlSeconds);
                bestEngine = std::min(bestEngine, engineSeconds);
            }
        } catch (const AppError& error) {
            std::fprintf(stderr, "engine failed: %s\n", error.what());
            result = 1;
            break;
        }
        std::printf("%s best of %d: curl %.1f MB/s, TftpTransfer %.1f MB/s, ratio %.2f (goal >= 0.9)\n",
                    tls ? "TLS  " : "plain",
                    kRounds,
                    megabytesPerSecond(bestCurl),
                    megabytesPerSecond(bestEngine),
                    bestCurl / bestEngine);
    }
    QFile::remove(server.root + QLatin1Char('/') + engineName);
    QFile::remove(server.root + QLatin1Char('/') + curlName);
    return result;
}

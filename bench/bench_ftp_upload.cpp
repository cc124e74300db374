// Uploading a 200 MB file on loopback: TftpTransfer against the curl tool
// (`curl -T`) to the same server, plain FTP, FTP over TLS and SFTP, medians of
// 5 rounds each, in one run. Goal: the engine reaches at least 0.9 × the curl tool's
// MB/s. The engine always verifies the stored size; on plain FTP it also
// uploads atomically (".part", verified, renamed) in each round. Goal: that
// costs at most 5 % over the curl tool's bare transfer.
//
// The servers are the test servers of scripts/ftp-server and
// scripts/ssh-server; the connection facts come from the same environment
// variables as the tests (SFTP is left out without an SSH server).
// bench/ftp_upload.sh starts them, runs this program and stops them again; it
// can also put a rate limit on loopback, so the uploads run as over a real
// line (--link 100mbit). Arguments name the kinds to run (plain, tls, sftp;
// all without any).

#include "app/app_error.h"
#include "app/app_mod.h"
#include "bench_timing.h"
#include "ftp_server_facts.h"
#include "silent_interaction.h"
#include "ssh_server_facts.h"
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
#include <vector>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
constexpr int kRounds = 5;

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

/** One server the engine and the curl tool upload to. */
struct Target
{
    const char* label;
    QString root;         // the local folder the server stores into
    QString urlBase;      // the curl tool's URL without the file name
    QStringList curlArgs; // the curl tool's options beside the login
    QString login;        // "user:password"
    FtpSettings settings; // the engine's
};

bool arrived(const Target& target, const QString& name)
{
    return QFileInfo(target.root + QLatin1Char('/') + name).size() == kFileSize;
}

double uploadWithEngine(TftpTransfer& ftp, const Target& target, const QString& file, const QString& name)
{
    QElapsedTimer timer;
    timer.start();
    ftp.Upload(file);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (ftp.Status() != FtpComplete || !arrived(target, name)) {
        std::fprintf(stderr, "engine: upload incomplete (status %d)\n", ftp.Status());
        return -1;
    }
    return seconds;
}

double uploadWithCurl(const Target& target, const QString& file, const QString& name)
{
    // The login goes in through standard input, so the password shows in no process list.
    const QStringList args = QStringList{QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-")}
                             + target.curlArgs + QStringList{QStringLiteral("-T"), file, target.urlBase + name};
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), args);
    curl.write(QStringLiteral("user = \"%1\"\n").arg(target.login).toUtf8());
    curl.closeWriteChannel();
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return arrived(target, name) ? seconds : -1;
}

QList<Target> targets(const FtpServer& ftp, const SshServer& ssh, const QString& knownHosts, QStringList wanted)
{
    if (wanted.isEmpty()) {
        wanted = {QStringLiteral("plain"), QStringLiteral("tls"), QStringLiteral("sftp")};
    }
    QList<Target> list;
    for (const bool tls : {false, true}) {
        Target t{tls ? "TLS  " : "plain",
                 ftp.root,
                 QStringLiteral("ftp://%1:%2/").arg(ftp.host).arg(ftp.port),
                 {},
                 ftp.user + QLatin1Char(':') + ftp.password,
                 {}};
        if (tls) {
            t.curlArgs = {QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"), ftp.ca};
        }
        t.settings.server = ftp.host;
        t.settings.port = ftp.port;
        t.settings.userName = ftp.user;
        t.settings.password = ftp.password;
        t.settings.folder = QStringLiteral("/");
        t.settings.type = tls ? 1 : 0;
        t.settings.caFile = tls ? ftp.ca : QString();
        if (wanted.contains(tls ? QStringLiteral("tls") : QStringLiteral("plain"))) {
            list.append(t);
        }
    }
    if (ssh.valid() && wanted.contains(QStringLiteral("sftp"))) {
        // The curl tool has no known_hosts option; the one host-key check of a connection costs nothing here.
        Target t{"SFTP ",
                 ssh.root,
                 QStringLiteral("sftp://%1:%2/~/").arg(ssh.host).arg(ssh.port),
                 {QStringLiteral("--insecure")},
                 ssh.user + QLatin1Char(':') + ssh.password,
                 {}};
        t.settings.server = ssh.host;
        t.settings.port = ssh.port;
        t.settings.userName = ssh.user;
        t.settings.password = ssh.password;
        t.settings.folder = QString(); // the login's start folder
        t.settings.type = 2;
        t.settings.sftpKnownHosts = knownHosts;
        list.append(t);
    }
    return list;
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
    const SshServer ssh = SshServer::fromEnvironment();
    QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog/"));
    QDir().mkpath(prog);
    // The message file gives the engine its progress texts, as installed.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                prog + QStringLiteral("hvPTLStr.ini"));
    const QString knownHosts = dir.filePath(QStringLiteral("known_hosts"));
    if (ssh.valid()) {
        QFile hosts(knownHosts);
        if (!hosts.open(QIODevice::WriteOnly) || hosts.write(ssh.knownHostsLine()) <= 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(knownHosts));
            return 1;
        }
    }
    const QString file = dir.filePath(QStringLiteral("upload.bin"));
    QElapsedTimer setup;
    setup.start();
    if (!createFile(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("setup: %lld MB file in %.1f s\n", kFileSize / (1024 * 1024), setup.elapsed() / 1000.0);

    const TAppMod appMod(prog, dir.filePath(QStringLiteral("common")));
    SilentInteraction ui;
    TftpTransfer ftp(appMod, ui);
    // As a panel would: the texts are computed for every report and handed on.
    qint64 reports = 0;
    ftp.OnProgress = [&reports](const FtpProgress&) { ++reports; };

    const QString engineName = QStringLiteral("bench-engine.bin");
    const QString curlName = QStringLiteral("bench-curl.bin");
    QFile::copy(file, dir.filePath(engineName));
    const QString engineFile = dir.filePath(engineName);
    int result = 0;
    const QString link = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PORTELO_BENCH_LINK"));
    std::printf("link: %s\n",
                link.isEmpty() ? "loopback, unlimited" : qPrintable(QStringLiteral("loopback limited to ") + link));
    for (const Target& target : targets(server, ssh, knownHosts, app.arguments().mid(1))) {
        ftp.SetSettings(target.settings);
        std::vector<double> engineTimes;
        std::vector<double> curlTimes;
        std::vector<double> atomicTimes;
        try {
            for (int round = 1; round <= kRounds; ++round) {
                // Each round starts with another of the uploads, so that none always meets the
                // disk still writing the one before.
                const bool atomicToo = target.settings.type == 0;
                double curlSeconds = -1;
                double engineSeconds = -1;
                double atomicSeconds = 0;
                for (int k = 0; k < 3; ++k) {
                    switch ((round + k) % 3) {
                    case 0:
                        curlSeconds = uploadWithCurl(target, file, curlName);
                        break;
                    case 1:
                        reports = 0;
                        engineSeconds = uploadWithEngine(ftp, target, engineFile, engineName);
                        break;
                    default:
                        if (atomicToo) {
                            FtpSettings atomic = target.settings;
                            atomic.atomicUpload = true;
                            ftp.SetSettings(atomic);
                            atomicSeconds = uploadWithEngine(ftp, target, engineFile, engineName);
                            ftp.SetSettings(target.settings);
                        }
                    }
                }
                if (curlSeconds < 0 || engineSeconds < 0 || atomicSeconds < 0) {
                    return 1;
                }
                if (atomicToo) {
                    std::printf("%s round %d: atomic and verified %.1f MB/s\n",
                                target.label,
                                round,
                                megabytesPerSecond(atomicSeconds));
                    atomicTimes.push_back(atomicSeconds);
                }
                std::printf("%s round %d: curl %.1f MB/s, TftpTransfer %.1f MB/s (%lld progress reports)\n",
                            target.label,
                            round,
                            megabytesPerSecond(curlSeconds),
                            megabytesPerSecond(engineSeconds),
                            reports);
                curlTimes.push_back(curlSeconds);
                engineTimes.push_back(engineSeconds);
            }
        } catch (const AppError& error) {
            std::fprintf(stderr, "engine failed: %s\n", error.what());
            result = 1;
            break;
        }
        // Medians: on a shared machine a single round can be far off either way.
        const double curlMedian = median(curlTimes);
        const double engineMedian = median(engineTimes);
        std::printf("%s median of %d: curl %.1f MB/s, TftpTransfer %.1f MB/s, ratio %.2f (goal >= 0.9)\n",
                    target.label,
                    kRounds,
                    megabytesPerSecond(curlMedian),
                    megabytesPerSecond(engineMedian),
                    curlMedian / engineMedian);
        if (!atomicTimes.empty()) {
            const double atomicMedian = median(atomicTimes);
            std::printf("%s median of %d: atomic and verified %.1f MB/s, %+.1f %% time against the curl tool's "
                        "bare transfer (goal <= 5 %%), %+.1f %% against the engine's verified upload\n",
                        target.label,
                        kRounds,
                        megabytesPerSecond(atomicMedian),
                        (atomicMedian / curlMedian - 1) * 100,
                        (atomicMedian / engineMedian - 1) * 100);
        }
        QFile::remove(target.root + QLatin1Char('/') + engineName);
        QFile::remove(target.root + QLatin1Char('/') + curlName);
    }
    return result;
}

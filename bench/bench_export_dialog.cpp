// The export dialog at work, on the installation beside the program (offscreen
// platform). Run by bench/export_dialog.sh, which times it against
// portelo-export and starts the FTP server for the upload.
//
//   bench_export_dialog --export SECTION FILE [--zip]
//       the desktop program's way: main window, "Gesamtes Lager exportieren",
//       the dialog with SECTION and FILE, Start, then "Schließen". With --zip
//       the format packs its pictures too; it never uploads (its Zip and
//       Transfer keys are set for this run and put back afterwards).
//   bench_export_dialog --upload FILE
//       the dialog's upload panel sends FILE to the FTP server named by
//       PORTELO_FTP_* (the server's root folder).
//
// Printed on standard output, one "name value" a line: the longest gap in ms
// between two turns of the event loop while the dialog writes, while it
// packs, while it uploads (a 2 ms timer records every turn), and the seconds
// of the whole process for --export.

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"
#include "export/export_dlg.h"
#include "export/file_create_frame.h"
#include "ftp_server_facts.h"
#include "search/main_frm.h"
#include "silent_interaction.h"
#include "transfer/ftp_transfer_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

/** Records the longest time between two turns of the event loop, per phase named by phaseOf(). */
class GapWatch : public QObject
{
public:
    explicit GapWatch(std::function<QString()> phaseOf)
        : m_phaseOf(std::move(phaseOf))
    {
        connect(&m_timer, &QTimer::timeout, this, &GapWatch::tick);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(2);
        m_since.start();
    }

    double longest(const QString& phase) const { return m_longest.value(phase, 0.0); }

private:
    void tick()
    {
        const double gap = static_cast<double>(m_since.nsecsElapsed()) / 1e6;
        m_since.start();
        const QString phase = m_phaseOf();
        if (!phase.isEmpty()) {
            m_longest[phase] = std::max(m_longest.value(phase, 0.0), gap);
            if (gap > 100 && qEnvironmentVariableIsSet("PORTELO_BENCH_GAPS")) {
                std::fprintf(stderr, "gap %.1f ms in %s\n", gap, qPrintable(phase));
            }
        }
    }

    std::function<QString()> m_phaseOf;
    QTimer m_timer;
    QElapsedTimer m_since;
    QHash<QString, double> m_longest;
};

int exportThroughTheDialog(const QString& section, const QString& file, bool zip)
{
    QElapsedTimer wall;
    wall.start();
    PrepareEmbeddedEngine();
    TAppMod app = TAppMod::ForRunningProgram();
    TIniFile ini(app.SettingsFile());
    // ZIP as asked, no upload (portelo-export without --upload does none either); both put back afterwards.
    const QString zipBefore = ini.ReadString(section, QStringLiteral("Zip"), QStringLiteral("0"));
    const QString transferBefore = ini.ReadString(section, QStringLiteral("Transfer"), QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("Transfer"), QStringLiteral("0"));
    SilentInteraction ui(DialogResult::Yes);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    TMainFrm main(app, data, ui);
    main.show();

    TExportDlg* dialog = nullptr;
    GapWatch gaps([&]() -> QString {
        if (dialog == nullptr || dialog->FileCreateFrame()->Status() != 1) {
            return {};
        }
        const QString info = dialog->FileCreateFrame()->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
        const int percent = dialog->FileCreateFrame()->findChild<QProgressBar*>()->value();
        const QString phase = info.contains(QStringLiteral("gepackt")) ? QStringLiteral("pack") : QStringLiteral("write");
        if (qEnvironmentVariableIsSet("PORTELO_BENCH_GAPS")) {
            return phase + QStringLiteral(" (%1, %2 %)").arg(info).arg(percent);
        }
        return phase;
    });
    bool started = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TExportDlg*>(QApplication::activeModalWidget());
        if (dlg == nullptr || started) {
            return;
        }
        started = true;
        dialog = dlg;
        dlg->findChild<QComboBox*>(QStringLiteral("cbExportFormat"))->setCurrentIndex(dlg->Sections().indexOf(section));
        dlg->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(file);
        QTimer::singleShot(0, dlg, [dlg, &dialog] {
            dlg->btnStartClick();
            dialog = nullptr;
            dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
    });
    driver.start(5);
    main.RunCommand([&main] { main.exportCompleteItemClick(); });
    driver.stop();
    ini.WriteString(section, QStringLiteral("Zip"), zipBefore);
    ini.WriteString(section, QStringLiteral("Transfer"), transferBefore);
    std::printf("gap_write_ms %.1f\n", gaps.longest(QStringLiteral("write")));
    if (zip) {
        std::printf("gap_pack_ms %.1f\n", gaps.longest(QStringLiteral("pack")));
    }
    main.hide();
    std::printf("seconds %.3f\n", static_cast<double>(wall.nsecsElapsed()) / 1e9);
    return started ? 0 : 1;
}

int uploadThroughTheDialog(const QString& file)
{
    const FtpServer server = FtpServer::fromEnvironment();
    if (!server.valid()) {
        std::fprintf(stderr, "no FTP server (PORTELO_FTP_*)\n");
        return 1;
    }
    PrepareEmbeddedEngine();
    TAppMod app = TAppMod::ForRunningProgram();
    SilentInteraction ui(DialogResult::Yes);
    TDataMod data(app, ui);
    TExportDlg dlg(app, data, ui);
    dlg.show();
    dlg.ShowPage(1);
    FtpSettings settings;
    settings.server = server.host;
    settings.port = server.port;
    settings.userName = server.user;
    settings.password = server.password;
    dlg.ftpTransferFrame()->Engine().SetSettings(settings);
    GapWatch gaps([&]() -> QString {
        return dlg.ftpTransferFrame()->Status() == FtpTransferring ? QStringLiteral("upload") : QString();
    });
    QElapsedTimer t;
    t.start();
    dlg.ftpTransferFrame()->Upload(file);
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    if (dlg.ftpTransferFrame()->Status() != FtpComplete) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(dlg.ftpTransferFrame()->ErrorString()));
        return 1;
    }
    std::printf("gap_upload_ms %.1f\n", gaps.longest(QStringLiteral("upload")));
    std::printf("upload_seconds %.3f\n", seconds);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--export")) {
        return exportThroughTheDialog(args[2], args[3], args.contains(QStringLiteral("--zip")));
    }
    if (args.size() == 3 && args[1] == QLatin1String("--upload")) {
        return uploadThroughTheDialog(args[2]);
    }
    std::fprintf(stderr, "usage: bench_export_dialog --export SECTION FILE [--zip] | --upload FILE\n");
    return 64;
}

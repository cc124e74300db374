#pragma once

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "scripted_user_interaction.h"
#include "test_files.h"
#include "transfer/ftp_transfer.h"
#include "transfer/upload_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/**
 * An installation for the upload tests: a program folder with the message
 * file, a settings file, scripted dialogs and one engine whose statuses and
 * progress reports are kept.
 */
struct UploadInstallation
{
    QTemporaryDir dir;
    QString prog;
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TftpTransfer> ftp;
    QList<int> statuses;
    QList<FtpProgress> progress;

    UploadInstallation()
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        QDir().mkpath(prog);
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                    prog + QStringLiteral("hvPTLStr.ini"));
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
        ftp = std::make_unique<TftpTransfer>(*app, ui);
        ftp->OnStatus = [this](TftpTransfer& engine, int status) {
            Q_ASSERT(&engine == ftp.get());
            statuses.append(status);
        };
        ftp->OnProgress = [this](const FtpProgress& p) { progress.append(p); };
        // Faults must end on their own, quickly, whatever the defaults are.
        ftp->SetTimeouts(10, 10, 10);
    }

    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(app->SettingsFile()).WriteString(section, key, value);
    }

    QString msg(const char* key) const { return GetMessageText(app->MessageFile(), QLatin1String(key)); }

    /** A local file to upload, below the installation's folder. */
    QString makeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.filePath(QStringLiteral("local/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, content);
        return path;
    }

    /** Uploads path; the AppError's message when the upload throws one, empty when it does not. */
    QString upload(const QString& path)
    {
        try {
            ftp->Upload(path);
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    }

    QString logText() const
    {
        return QString::fromUtf8(readFile(TUploadLog(app->DataFolder()).FileFor(QDateTime::currentDateTime())));
    }

    /** The lines of this month's upload log, each split into its fields. */
    QList<QStringList> logLines() const
    {
        QList<QStringList> lines;
        for (const QString& line : logText().split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                lines.append(line.trimmed().split(QLatin1Char('\t')));
            }
        }
        return lines;
    }

    /** The result field of each log line, oldest first. */
    QStringList logResults() const
    {
        QStringList results;
        for (const QStringList& fields : logLines()) {
            results.append(fields.value(6));
        }
        return results;
    }

    /** Whether text shows anywhere in what the engine showed or kept: messages, progress, dialogs, error, log. */
    bool leaks(const QString& text, const QString& error) const
    {
        QStringList all = ftp->Messages();
        all << error << ui.messages() << logText();
        for (const FtpProgress& p : progress) {
            all << p.text;
        }
        return all.join(QLatin1Char('\n')).contains(text);
    }
};

#pragma once

#include "options/ftp_settings.h"
#include "options/option_frame.h"

#include <QWidget>

class QLineEdit;

#include <memory>

class TIniBatch;

namespace Ui {
class TFTPOptionFrame;
}

/**
 * The page "FTP-Transfer" of a format's options: account, server, port,
 * folder, protocol (plain FTP, FTP over TLS with an optional CA file, or SFTP
 * with an optional key file and the known_hosts file), automatic start and
 * passive mode. What is read and written is
 * LoadFtpSettings/SaveFtpSettings; the password is stored scrambled and shown
 * as "*" unless the "?" button is down.
 */
class TFTPOptionFrame : public QWidget
{
    Q_OBJECT

public:
    TFTPOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TFTPOptionFrame() override;

    void LoadFromSection(const QString& section);
    void SaveToSection(TIniBatch& batch, const QString& section) const;

    /**
     * The values the controls hold now, over the settings last set or loaded
     * for what the page does not show; a port field without a valid number gives 21.
     */
    FtpSettings Settings() const;
    void SetSettings(const FtpSettings& settings);

private:
    void btnPWDClick(bool down);
    void btnFTPCAFileClick();
    void btnSftpKeyFileClick();
    void btnSftpKnownHostsClick();
    void cbFTPTypChange(int index);
    /** The user chose another protocol: a port left at one protocol's standard becomes the other's. */
    void cbFTPTypActivated(int index);
    /** Lets the user pick a file for edit, starting in the folder of its current value. */
    void chooseFile(QLineEdit* edit, const QString& filter);

    std::unique_ptr<Ui::TFTPOptionFrame> m_ui;
    OptionContext m_context;
    FtpSettings m_settings; // as last set or loaded
};

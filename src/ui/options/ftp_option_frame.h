#pragma once

#include "options/ftp_options.h"
#include "options/option_frame.h"

#include <QWidget>

#include <memory>

class TIniBatch;

namespace Ui {
class TFTPOptionFrame;
}

/**
 * The page "FTP-Transfer" of a format's options: account, server, port,
 * folder, protocol (plain FTP or FTP over TLS with an optional CA file),
 * automatic start and passive mode. What is read and written is
 * LoadFtpOptions/SaveFtpOptions; the password is stored scrambled and shown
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

    /** The values the controls hold now; a port field without a valid number gives 21. */
    FtpOptions Options() const;
    void SetOptions(const FtpOptions& options);

private:
    void btnPWDClick(bool down);
    void btnFTPCAFileClick();
    void cbFTPTypChange(int index);

    std::unique_ptr<Ui::TFTPOptionFrame> m_ui;
    OptionContext m_context;
};

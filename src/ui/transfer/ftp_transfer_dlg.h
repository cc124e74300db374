#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class TAppMod;
class TDataMod;
class TftpTransferFrame;
class UserInteraction;

namespace Ui {
class TftpTransferDlg;
}

/**
 * Uploads an export file made earlier: the user picks one of the formats
 * marked for transfer, one of the files its exports left in its export
 * folder, and starts the upload, which the embedded panel sends with that
 * format's FTP settings.
 *
 * The dialog closes with Accepted after a complete upload, and with Rejected
 * after a cancel, after incomplete FTP settings (the panel has said which)
 * and on "&Abbrechen". While the upload runs only "&Abbrechen" is shown and
 * closing is refused. A failed upload is shown as an error message; after a
 * failure behind the login only "&Abbrechen" is left, which then closes the
 * dialog, while a failure before it (server unreachable, login refused)
 * leaves the dialog as it was for another try.
 */
class TftpTransferDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 400;

    /** Opens the settings dialog at a page (a format number); true when it closed with Ok. */
    using SetupOpener = std::function<bool(int page, QWidget* parent)>;

    /** Without an opener the button "&Einstellungen" stays disabled. */
    TftpTransferDlg(TAppMod& app, UserInteraction& ui, QWidget* parent = nullptr, SetupOpener openSetup = {});
    ~TftpTransferDlg() override;

    /** Makes a format the chosen one: its file list and FTP settings. The chosen one again changes nothing. */
    void SetFormatSection(const QString& section);
    /** Lists the upload files of the chosen format in its export folder, the first one selected. */
    void FillFileList();
    /**
     * The settings file changed (the settings dialog closed with OK): lists
     * the files again and lets the panel read the chosen format's FTP
     * settings anew, so the next upload uses what was just stored.
     */
    void SettingsChanged();

    const QString& FormatSection() const { return m_section; }
    /** The sections of the offered formats, in the order of the format list. */
    const QStringList& Sections() const { return m_sections; }
    /** The export folder of the chosen format, ending in "/"; empty while none is chosen. */
    const QString& ExportFolder() const { return m_exportFolder; }
    TftpTransferFrame& TransferFrame() const { return *m_frame; }

    /** Opens a file with the program the desktop has for it; false when none could. Replaceable for tests. */
    std::function<bool(const QString& path)> OpenFile;

    void btnHelpClick();
    /** Opens this month's upload log, or says that there is none yet. */
    void btnLogClick();
    void btnSetupClick();
    void btnStartClick();
    void btnCancelClick();

public slots:
    /** Escape and the title bar's close box end here: refused while an upload runs. */
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbExportFormatChange(int index);
    void TransferStatus(int status);
    void updateControls();
    QString message(const char* key) const;

    std::unique_ptr<Ui::TftpTransferDlg> m_ui;
    TAppMod& m_app;
    UserInteraction& m_interaction;
    SetupOpener m_openSetup;
    TftpTransferFrame* m_frame = nullptr;
    QStringList m_sections;
    QString m_section;
    QString m_exportFolder;
    bool m_uploading = false;
    bool m_failedAfterLogin = false; // only "&Abbrechen" is left
};

/** Shows the FTP transfer dialog modally over parent; true when it closed after a complete upload. */
bool ShowFtpTransferDlg(TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent);

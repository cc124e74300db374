#pragma once

#include "export/export_session.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

struct ExportSource;
class TAppMod;
class TDataMod;
class TFileCreateFrame;
class TftpTransferFrame;
class UserInteraction;

namespace Ui {
class TExportDlg;
}

/**
 * "Exportdatei erstellen...": the user picks a format and the output file,
 * starts the export, watches it in the file-creation panel and, when the
 * format sends its files on by itself, the upload in the transfer panel that
 * takes the same place.
 *
 * After a run that walked its records (finished or nothing exported) the
 * dialog stays open with the run's summary — articles written, records left
 * out and why, file sizes — and a button that saves the left-out stock
 * numbers; "Schließen" then ends it (OK when the file was made and, where one
 * was due, uploaded). A cancelled or failed run closes it after its message.
 *
 * Export and upload run on the UI thread; both panels let events through
 * while they work, so the window repaints and Cancel answers at once.
 */
class TExportDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 300;

    TExportDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent = nullptr);
    ~TExportDlg() override;

    TFileCreateFrame* FileCreateFrame() const { return m_fileFrame; }
    TftpTransferFrame* ftpTransferFrame() const { return m_ftpFrame; }

    /** Reads the format's dialog settings: folder (default created and stored), proposed file, upload, logo. */
    void LoadFormatSettings(const QString& section);
    /** LoadFormatSettings when section is not the current one. */
    void SelectFormat(const QString& section);
    /** 0 shows the file-creation panel, 1 the transfer panel. */
    void ShowPage(int page);

    const QStringList& Sections() const { return m_sections; }
    const QString& CurrentSection() const { return m_currentSection; }
    const QString& ExportPath() const { return m_exportPath; }
    bool TransferAfterwards() const { return m_transferAfterwards; }
    /** Whether a run is under way (export or upload): closing is refused then. */
    bool Working() const;

    void btnStartClick();
    void btnCancelClick();
    void btnPreviewClick();
    void btnHelpClick();
    /** The settings dialog at the chosen format's page; after Ok that format's settings are read again. */
    void btnSetupClick();
    void edtFileNamePropertiesButtonClick();
    /** Saves the left-out records of the last run as a CSV file the user names. */
    void btnSaveReportClick();

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void cbExportFormatPropertiesChange(int index);
    void FileCreateStatus(int status, const QString& resultFile);
    void TransferStatus(int status);
    void runExport(const QString& fileName, bool uploadAfterwards);
    /** Tells the user how a step ended and goes on: upload, stay with the summary, or close. */
    void present(const SessionReport& report);
    void startTransfer();
    void showSummary();
    /** One more paragraph under the summary (the upload's failure). */
    void addSummaryLine(const QString& text);
    /** Grows the dialog so the summary shows in full, within the screen; beyond that it scrolls. */
    void fitToContents();
    void relayout();
    /** The summary stays: only Help, the report button and "Schließen" remain. */
    void finish();
    /** What closing the ended dialog returns: Accepted when the file was made and, where due, uploaded. */
    int finalResult() const;
    void setCommandButtonsVisible(bool visible);
    /** Format, file name and its browse button. */
    void setChoiceEnabled(bool enabled);
    /** Start is enabled exactly for a file name whose folder exists. */
    void updateStart();
    void restorePlacement();
    void storePlacement() const;
    QString message(const char* key) const;

    std::unique_ptr<Ui::TExportDlg> m_form;
    const TAppMod& m_app;
    TDataMod& m_data;
    UserInteraction& m_ui;
    TFileCreateFrame* m_fileFrame = nullptr;
    TftpTransferFrame* m_ftpFrame = nullptr;

    bool m_transferAfterwards = false;
    QStringList m_sections;
    QString m_fileFilter;
    QString m_exportPath;
    QString m_defaultExt;
    QString m_supportFolder;
    QString m_currentSection;

    bool m_previewOffered = false;
    ExportSession m_session; // the run and the upload: which step, how it ended, what is said
    // The size before the summary made the dialog grow: that grown size fits one run's summary only.
    std::optional<QSize> m_sizeBeforeFit;
};

/**
 * Opens the export dialog over the records of the source when its dataset
 * is open and holds at least one record. Returns the dialog's result, or Rejected when it was not shown.
 */
int ShowExportDialog(
    QWidget* owner, const TAppMod& app, TDataMod& data, UserInteraction& ui, const ExportSource& source);

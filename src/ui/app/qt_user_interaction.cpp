/*
 * Implements UserInteraction with Qt dialogs, each parented to owner(). owner() is the set owner
 * while it lives, else the active window. The message calls forward to the free functions of the
 * same names. The file dialogs turn a pipe-separated filter string into Qt name filters through
 * QtNameFilters. They start in initialFolder only when it is an existing directory. On cancel they
 * return false and leave the out parameter untouched.
 */
#include "app/qt_user_interaction.h"

#include "app/app_message_dlg.h"
#include "app/messages.h"
#include "db/server_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QWidget* QtUserInteraction::owner() const
{
    // QPointer turns null once the owner is destroyed, so dialogs fall back to the active window,
    // which may itself be null.
    return m_owner != nullptr ? m_owner.data() : QApplication::activeWindow();
}

void QtUserInteraction::ShowInfoMessage(const QString& text)
{
    ::ShowInfoMessage(text, owner());
}

void QtUserInteraction::ShowErrorMessage(const QString& text)
{
    ::ShowErrorMessage(text, owner());
}

DialogResult QtUserInteraction::AskQuestion(const QString& text)
{
    // The :: prefix calls the free function; the unqualified name would resolve to this member and
    // recurse.
    return ::AskQuestion(text, owner());
}

RecoveryAnswer QtUserInteraction::AskRecovery(const QString& text)
{
    return ::AskRecovery(text, owner());
}

SaveChangesAnswer QtUserInteraction::AskSaveChanges(const QString& text)
{
    return ::AskSaveChanges(text, owner());
}

bool QtUserInteraction::SelectFolder(const QString& initialFolder, QString& folder)
{
    QFileDialog dlg(owner(), MessageText("lblSelectFolder"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // Starts at the initial folder when it exists, else where the dialog starts by itself.
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) {
        dlg.setDirectory(initialFolder);
    }
    // Cancel or an empty selection returns false and leaves folder unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return false;
    }
    // As chosen: the callers append the separator themselves.
    folder = dlg.selectedFiles().constFirst();
    return true;
}

QStringList QtUserInteraction::QtNameFilters(const QString& filter)
{
    // Pairs of description and masks; the description of a pair carries its
    // masks already ("Text (*.txt)"), and one that does not gets them added.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes parts two at a time, so a trailing unpaired part is dropped: "Text|*.txt;*.log|Image
    // (*.png)|*.png|X" gives "Text (*.txt *.log)" and "Image (*.png)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        // Semicolons become spaces because Qt separates the masks of one filter by spaces.
        const QString masks = parts.at(i + 1).trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends with its masks in parentheses is kept as it is.
        if (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')'))) {
            filters.append(description);
        } else {
            filters.append(QStringLiteral("%1 (%2)").arg(description, masks));
        }
    }
    return filters;
}

bool QtUserInteraction::SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName)
{
    QFileDialog dlg(owner());
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile); // path and file must exist
    dlg.setNameFilters(QtNameFilters(filter));
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) {
        dlg.setDirectory(initialFolder);
    }
    dlg.setSizeGripEnabled(true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return false;
    }
    fileName = dlg.selectedFiles().constFirst();
    return true;
}

bool QtUserInteraction::SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files)
{
    QFileDialog dlg(owner());
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles); // several files, each must exist
    const QStringList filters = QtNameFilters(filter);
    dlg.setNameFilters(filters);
    // A name typed without extension gets the one of the filter's first mask ("*.jpg").
    const QStringList masks = filter.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!masks.isEmpty()) {
        const QString suffix = masks.constFirst().trimmed().section(QLatin1Char('.'), -1);
        if (!suffix.contains(QLatin1Char('*')) && !suffix.contains(QLatin1Char('?'))) {
            dlg.setDefaultSuffix(suffix);
        }
    }
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) {
        dlg.setDirectory(initialFolder);
    }
    dlg.setSizeGripEnabled(true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return false;
    }
    files = dlg.selectedFiles();
    return true;
}

bool QtUserInteraction::SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter)
{
    QFileDialog dlg(owner());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The callers ask before they overwrite (with their own confirmation switch).
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtNameFilters(filter);
    dlg.setNameFilters(filters);
    // Preselects the first filter so the save dialog does not start on an arbitrary one.
    if (!filters.isEmpty()) {
        dlg.selectNameFilter(filters.constFirst());
    }
    const QFileInfo current(fileName);
    // "report.pdf" gives "pdf"; a name without extension gives an empty suffix, so nothing is
    // appended.
    dlg.setDefaultSuffix(current.suffix());
    if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) {
        dlg.setDirectory(initialFolder);
    } else if (!current.path().isEmpty() && current.dir().exists() && !current.fileName().isEmpty()
               && fileName.contains(QLatin1Char('/'))) {
        // Used only without a usable initialFolder. fileName must contain a slash, name an
        // existing directory and have a file part; a bare "report.pdf" is skipped by the slash
        // check.
        dlg.setDirectory(current.path());
    }
    // Preselects just the file name; the folder was chosen above.
    dlg.selectFile(current.fileName());
    dlg.setSizeGripEnabled(true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return false;
    }
    // fileName is overwritten only when the dialog is accepted.
    fileName = dlg.selectedFiles().constFirst();
    return true;
}

bool QtUserInteraction::AskDbServer(const std::function<bool(const QString&)>& test, QString& server)
{
    TServerDlg dlg(owner());
    // Hands the caller's test to the dialog before it runs.
    dlg.setTestConnection(test);
    if (dlg.exec() != QDialog::Accepted) {
        return false;
    }
    // server is written only when the dialog is accepted.
    server = dlg.server();
    return true;
}

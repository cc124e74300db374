#pragma once

#include "app/user_interaction.h"

#include <QPointer>
#include <QWidget>

/**
 * UserInteraction with the program's dialogs: the message dialog in its three
 * kinds, the file and folder dialogs and the database server dialog. Dialogs
 * are centred over the owner window when one is set (the main window, once it
 * exists), else over the active window.
 */
class QtUserInteraction : public UserInteraction
{
public:
    explicit QtUserInteraction(QWidget* owner = nullptr)
        : m_owner(owner)
    {
    }

    void setOwner(QWidget* owner) { m_owner = owner; }

    void ShowInfoMessage(const QString& text) override;
    void ShowErrorMessage(const QString& text) override;
    DialogResult AskQuestion(const QString& text) override;
    SaveChangesAnswer AskSaveChanges(const QString& text) override;
    RecoveryAnswer AskRecovery(const QString& text) override;
    bool SelectFolder(const QString& initialFolder, QString& folder) override;
    bool SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName) override;
    bool SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files) override;
    bool SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter) override;
    bool AskDbServer(const std::function<bool(const QString& server)>& test, QString& server) override;

    /** "Text (*.a)|*.a|Other (*.b)|*.b" as the name filters of a Qt file dialog ("Text (*.a)", "Other (*.b)"). */
    static QStringList QtNameFilters(const QString& filter);

private:
    QWidget* owner() const;

    QPointer<QWidget> m_owner;
};

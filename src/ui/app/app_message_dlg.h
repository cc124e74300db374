#pragma once

#include "app/message_dlg_kind.h"
#include "app/user_interaction.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TAppMessageDlg;
}

/**
 * The message dialog in its kinds (Info, Error, Question, SaveQuestion, RecoveryQuestion). The
 * text is never cut: the dialog grows with it up to two thirds of the screen
 * and scrolls beyond; it can be selected and copied.
 */
class TAppMessageDlg : public QDialog
{
    Q_OBJECT

public:
    TAppMessageDlg(MessageDlgKind kind, const QString& text, QWidget* parent = nullptr);
    ~TAppMessageDlg() override;

    /** Shows the dialog modally and returns its answer (DialogResult values). */
    static DialogResult Show(MessageDlgKind kind, const QString& text, QWidget* parent = nullptr);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitText();

    std::unique_ptr<Ui::TAppMessageDlg> m_ui;
    MessageDlgLook m_look;
};

/** The modal Info dialog "Mitteilung". */
void ShowInfoMessage(const QString& text, QWidget* parent = nullptr);
/** The modal Error dialog "Fehlermeldung". */
void ShowErrorMessage(const QString& text, QWidget* parent = nullptr);
/** The modal Question dialog "Frage": Yes (6), No (7), or Cancel (2) when the window manager closed it. */
DialogResult AskQuestion(const QString& text, QWidget* parent = nullptr);
/** The modal save question "Frage" with Speichern, Verwerfen and Abbrechen (also Escape and a close). */
SaveChangesAnswer AskSaveChanges(const QString& text, QWidget* parent = nullptr);
/** The modal recovery question "Frage" with Wiederherstellen and Verwerfen; a close restores. */
RecoveryAnswer AskRecovery(const QString& text, QWidget* parent = nullptr);

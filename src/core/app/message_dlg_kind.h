#pragma once

#include "app/user_interaction.h"

#include <QString>

/** The three kinds of the message dialog. */
enum class MessageDlgKind
{
    Info,
    Error,
    Question
};

/** What one kind of the message dialog shows and how it can be answered. */
struct MessageDlgLook
{
    QString caption;
    bool showOk = false;
    bool showYesNo = false;
    /** The answer Escape gives; Cancel here means Escape does nothing. */
    DialogResult escapeResult = DialogResult::Cancel;
    bool escapeAnswers = false;
};

/**
 * The kind's caption, buttons and answers: Info "Mitteilung" and Error
 * "Fehlermeldung" show Ok, which Escape also gives; Question "Frage" shows
 * Ja and Nein and has no Escape answer. No kind offers a close box; a close by
 * the window manager gives Ok for Info and Error and Cancel for Question,
 * which callers read as no.
 */
MessageDlgLook LookOfMessageDlg(MessageDlgKind kind);

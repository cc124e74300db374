#pragma once

#include "app/user_interaction.h"

#include <QString>

/** The three kinds of the message dialog. */
enum class MessageDlgKind
{
    Info,
    Error,
    Question,
    SaveQuestion,    // whether to save changes first: Speichern, Verwerfen, Abbrechen
    RecoveryQuestion // whether to restore a recovery copy: Wiederherstellen, Verwerfen
};

/** What one kind of the message dialog shows and how it can be answered. */
struct MessageDlgLook
{
    QString caption;
    bool showOk = false;
    bool showYesNo = false;
    bool showCancel = false;
    /** Captions of the yes and no buttons; empty keeps "&Ja" and "&Nein". */
    QString yesCaption;
    QString noCaption;
    /** The answer Escape gives; Cancel here means Escape does nothing. */
    DialogResult escapeResult = DialogResult::Cancel;
    bool escapeAnswers = false;
};

/**
 * The kind's caption, buttons and answers, the captions read from the
 * message file: Info "Mitteilung" and Error "Fehlermeldung" show Ok, which Escape also gives; Question "Frage" shows
 * Ja and Nein and has no Escape answer. SaveQuestion, also "Frage", shows
 * Speichern (Yes), Verwerfen (No) and Abbrechen (Cancel), which Escape also
 * gives. RecoveryQuestion, "Frage" too, shows Wiederherstellen (Yes) and
 * Verwerfen (No) and has no Escape answer. No kind offers a close box; a close by the window manager gives Ok
 * for Info and Error and Cancel for the questions, which callers read as no
 * (the question), as going back (the save question) or as restoring (the
 * recovery question).
 */
MessageDlgLook LookOfMessageDlg(MessageDlgKind kind);

/*
 * Builds what the message dialog shows for each kind from the struct's defaults and captions read
 * afresh from the message file. Only Info, Error and SaveQuestion set escapeAnswers, so Question
 * and RecoveryQuestion leave Escape without an answer.
 */
#include "app/message_dlg_kind.h"

#include "app/messages.h"

MessageDlgLook LookOfMessageDlg(MessageDlgKind kind)
{
    MessageDlgLook look;
    switch (kind) {
    case MessageDlgKind::Info:
    case MessageDlgKind::Error:
        // Info and Error differ only in the caption key; both answer Escape with Ok.
        look.caption = MessageText(kind == MessageDlgKind::Info ? "lblInfoCaption" : "lblErrorCaption");
        look.showOk = true;
        look.escapeAnswers = true;
        look.escapeResult = DialogResult::Ok;
        break;
    case MessageDlgKind::Question:
        look.caption = MessageText("lblQuestionCaption");
        look.showYesNo = true;
        // escapeAnswers stays false here and escapeResult keeps its Cancel default.
        break;
    case MessageDlgKind::SaveQuestion:
        look.caption = MessageText("lblQuestionCaption");
        look.showYesNo = true;
        look.showCancel = true;
        look.yesCaption = MessageText("lblSaveButton");
        look.noCaption = MessageText("lblDiscardButton");
        look.escapeAnswers = true;
        look.escapeResult = DialogResult::Cancel;
        break;
    case MessageDlgKind::RecoveryQuestion:
        look.caption = MessageText("lblQuestionCaption");
        look.showYesNo = true;
        look.yesCaption = MessageText("lblRestoreButton");
        look.noCaption = MessageText("lblDiscardButton");
        break;
    }
    return look;
}

#include "app/message_dlg_kind.h"

MessageDlgLook LookOfMessageDlg(MessageDlgKind kind)
{
    MessageDlgLook look;
    switch (kind) {
    case MessageDlgKind::Info:
    case MessageDlgKind::Error:
        look.caption = kind == MessageDlgKind::Info ? QStringLiteral("Mitteilung") : QStringLiteral("Fehlermeldung");
        look.showOk = true;
        look.escapeAnswers = true;
        look.escapeResult = DialogResult::Ok;
        break;
    case MessageDlgKind::Question:
        look.caption = QStringLiteral("Frage");
        look.showYesNo = true;
        break;
    case MessageDlgKind::SaveQuestion:
        look.caption = QStringLiteral("Frage");
        look.showYesNo = true;
        look.showCancel = true;
        look.yesCaption = QStringLiteral("&Speichern");
        look.noCaption = QStringLiteral("&Verwerfen");
        look.escapeAnswers = true;
        look.escapeResult = DialogResult::Cancel;
        break;
    case MessageDlgKind::RecoveryQuestion:
        look.caption = QStringLiteral("Frage");
        look.showYesNo = true;
        look.yesCaption = QStringLiteral("&Wiederherstellen");
        look.noCaption = QStringLiteral("&Verwerfen");
        break;
    }
    return look;
}

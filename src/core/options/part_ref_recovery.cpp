/*
 * Keeps a recovery copy of the mapping editor's unsaved category assignments. The constructor
 * makes this object the editor's change handler and gives the schedule the editor's Busy state as
 * a condition and write(true) as its action. Start claims the copy, offers what an earlier run
 * left, and only then arms the object. From then on each change either schedules a write or, once
 * nothing is unsaved, removes the copy. End stops everything and removes the copy. The destructor
 * writes a pending change without reporting. AssignmentsText and ReadAssignments define the copy's
 * text and must stay in step.
 */
#include "options/part_ref_recovery.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/messages.h"
#include "app/user_interaction.h"
#include "app/win1252.h"
#include "table/table_text_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kColumns{QStringLiteral("PARTCODE"), QStringLiteral("DESTCODE"), QStringLiteral("ES")};

} // namespace

const QString PartRefRecovery::kExtension = QStringLiteral("txt");

QString PartRefRecovery::CopyName(const QString& mappingFile)
{
    // The path is made absolute and cleaned, so the same file reached by different relative paths
    // gets one key; the key is the first 8 hex digits of the SHA-256 of its UTF-8 bytes.
    const QString path = QDir::cleanPath(QFileInfo(mappingFile).absoluteFilePath());
    const QByteArray key = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return QStringLiteral("Zuordnung-") + QString::fromLatin1(key);
}

PartRefRecovery::PartRefRecovery(TPartRefEditor& editor, const TAppMod& app, UserInteraction& ui)
    : m_editor(editor)
    , m_app(app)
    , m_ui(ui)
    , m_mappingFile(editor.MappingFile())
    , m_copy(app.RecoveryFolder(), CopyName(editor.MappingFile()), kExtension)
    , m_schedule([&editor] { return editor.Busy(); }, [this] { write(true); })
{
    // The editor holds a single handler; the destructor clears it so the editor never calls into
    // this object after it is gone.
    m_editor.SetOnChanged([this] { changed(); });
}

PartRefRecovery::~PartRefRecovery()
{
    m_editor.SetOnChanged({});
    // Gone without End: the program is being stopped. The copy stays for the
    // next opening, with the last change in it; nobody is left to tell of a failure.
    if (Active() && m_schedule.Pending()) {
        // report is false here, so no error message is shown while the program stops.
        write(false);
    }
}

bool PartRefRecovery::Start()
{
    // Called again after arming or after End, it neither claims nor offers a second time; after
    // End, Active() is false.
    if (m_armed || m_ended) {
        return Active();
    }
    if (!m_copy.Claim()) {
        return false;
    }
    // offer runs before m_armed is set, so the change that RestoreAssignments signals reaches
    // changed() while inactive and is ignored; the branch below then handles the copy.
    offer();
    m_armed = true;
    if (!m_editor.Modified()) {
        m_copy.Remove(); // nothing restored: a copy of parts this database does not know is no unsaved work
    } else {
        m_schedule.Changed(); // the copy as the editor holds it, with the time of the work restored
    }
    return true;
}

void PartRefRecovery::offer()
{
    const RecoveryCopy::Found found = m_copy.Find();
    if (found.state == RecoveryCopy::State::None) {
        return;
    }
    // A fault Find reports and a fault from opening or parsing the data file are handled alike.
    QString fault = found.fault;
    QList<PartAssignment> assignments;
    if (found.state == RecoveryCopy::State::Present) {
        QFile data(found.dataFile);
        if (!data.open(QIODevice::ReadOnly)) {
            fault = data.errorString();
        } else {
            ReadAssignments(data.readAll(), assignments, fault);
        }
    }
    if (!fault.isEmpty()) {
        // The copy is set aside, not removed, and its new path goes into the message; no
        // assignment is restored.
        const QString kept = m_copy.KeepAside();
        m_ui.ShowErrorMessage(FormatText(m_app.GetMessageText(QStringLiteral("msgMappingRecoveryUnreadable")),
                                         QVariantList{fault, QDir::toNativeSeparators(kept)}));
        return;
    }
    // An invalid time shows as "?" in the question.
    const QString changed = found.info.changed.isValid()
                                ? found.info.changed.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'"))
                                : QStringLiteral("?");
    const QString question = FormatText(m_app.GetMessageText(QStringLiteral("msgRecoverMapping")),
                                        QVariantList{QString::number(assignments.size()), changed});
    if (m_ui.AskRecovery(question) == RecoveryAnswer::Discard) {
        m_copy.Remove();
        return;
    }
    // Restored work keeps the copy's time, so the next write records when the work was done, not
    // when it was restored.
    m_lastChange = found.info.changed;
    m_editor.RestoreAssignments(assignments);
}

void PartRefRecovery::changed()
{
    if (!Active()) {
        return;
    }
    // Saved, reset or read again: nothing is unsaved, so the pending write is dropped and the copy
    // removed.
    if (!m_editor.Modified()) {
        m_schedule.Cancel();
        m_copy.Remove();
        return;
    }
    m_lastChange = QDateTime::currentDateTime();
    m_schedule.Changed();
}

void PartRefRecovery::End()
{
    m_schedule.Cancel();
    if (Active()) {
        // The copy is removed only if this object claimed it.
        m_copy.Remove();
    }
    m_ended = true;
}

void PartRefRecovery::Flush()
{
    if (Active() && m_schedule.Pending()) {
        write(true);
    }
}

void PartRefRecovery::write(bool report)
{
    // Cancelled first, so a write from Flush or the destructor leaves nothing pending.
    m_schedule.Cancel();
    if (!Active() || !m_editor.Modified()) {
        return;
    }
    const QList<PartAssignment> assignments = m_editor.ChangedAssignments();
    const QByteArray text = AssignmentsText(assignments);
    try {
        m_copy.Write(
            [&text](QIODevice& device) { device.write(text); },
            {m_lastChange.isValid() ? m_lastChange : QDateTime::currentDateTime(), assignments.size(), m_mappingFile});
    } catch (const AppError& e) {
        // The previous copy stays. Told once: every further change would fail the same way.
        if (report && !m_failureShown) {
            m_failureShown = true;
            m_ui.ShowErrorMessage(m_app.MessageWithValue("msgMappingRecoveryWriteFailed", e.message()));
        }
    }
}

QByteArray PartRefRecovery::AssignmentsText(const QList<PartAssignment>& assignments)
{
    // Each assignment is written with an empty qualifier, since ReadAssignments rejects any line
    // whose third value is not empty.
    TTableTextWriter out(kColumns);
    for (const PartAssignment& assignment : assignments) {
        out.AppendValue(assignment.partCode);
        out.AppendValue(assignment.category);
        out.AppendValue(QString());
        out.EndRow();
    }
    return out.Bytes();
}

bool PartRefRecovery::ReadAssignments(const QByteArray& bytes, QList<PartAssignment>& assignments, QString& why)
{
    assignments.clear();
    // The header must be exactly "PARTCODE\tDESTCODE\tES\r\n".
    const QByteArray header = kColumns.join(QLatin1Char('\t')).toLatin1() + "\r\n";
    if (!bytes.startsWith(header)) {
        why = MessageText("msgMappingCopyNoAssignments");
        return false;
    }
    // A copy cut off in the middle of a line lacks the final line break and is rejected whole.
    if (!bytes.endsWith("\r\n")) {
        why = MessageText("msgMappingCopyIncomplete");
        return false;
    }
    // For example, "A1\t123\t\r\n" after the header splits into "A1\t123\t\r" and an empty piece,
    // which the loop skips.
    const QList<QByteArray> lines = bytes.sliced(header.size()).split('\n');
    // The last piece is what follows the final line break: nothing.
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        const QList<QByteArray> values = line.chopped(line.endsWith('\r') ? 1 : 0).split('\t');
        if (!line.endsWith('\r') || values.size() != 3 || values[0].isEmpty() || !values[2].isEmpty()) {
            why = MessageText("msgMappingCopyBadLine", QString::number(n + 2));
            assignments.clear();
            return false;
        }
        assignments.append({decodeWin1252(values[0]), decodeWin1252(values[1])});
    }
    return true;
}

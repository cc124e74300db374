/*
 * Keeps a recovery copy of the export list in step with its unsaved changes. Update, on the
 * window's thread, notes changes and restarts the schedule, whose callback runs write. write takes
 * an in-memory image of the list and saves it on another thread through std::async, or first grows
 * the image's memory there when it is too small. The end of each thread posts collect back through
 * m_context, which records figures, reports to m_onWritten and starts one more write when a change
 * came meanwhile. At most one future is pending, and removing the copy, Flush and End all settle
 * it first.
 */
#include "search/export_list_recovery.h"

#include "app/app_error.h"
#include "app/format.h"
#include "search/export_list_document.h"
#include "table/mem_table.h"

#include <QDir>
#include <QElapsedTimer>


const QString ExportListRecovery::kCopyName = QStringLiteral("Exportliste");

// m_busy is declared before m_schedule, so the schedule receives the moved function already in
// place.
ExportListRecovery::ExportListRecovery(TMemTable& list,
                                       const ExportListDocument& document,
                                       const QString& folder,
                                       std::function<bool()> busy)
    : m_list(list)
    , m_document(document)
    , m_busy(std::move(busy))
    , m_copy(folder, kCopyName, QStringLiteral("dat"))
    , m_schedule(m_busy, [this] { write(); })
{
}

ExportListRecovery::~ExportListRecovery()
{
    // Waiting here ends the other thread before any member it uses, such as m_image or m_copy, is
    // destroyed.
    if (m_running.valid()) {
        m_running.wait();
    }
}

RecoveryCopy::Found ExportListRecovery::Find()
{
    // Without the claim an empty Found is returned and the disk is not looked at.
    return Claimed() ? m_copy.Find() : RecoveryCopy::Found{};
}

QString ExportListRecovery::KeepAside()
{
    return Claimed() ? m_copy.KeepAside() : QString();
}

void ExportListRecovery::Discard()
{
    if (Claimed()) {
        // A running write is waited for without starting another, so nothing is written after the
        // removal.
        collect(false);
        m_copy.Remove();
    }
    m_onDisk = false;
}

void ExportListRecovery::Arm()
{
    if (!Claimed() || m_armed) {
        return;
    }
    m_armed = true;
    // The current change count becomes the baseline, so the first Update does not take existing
    // changes for new ones.
    m_seen = m_list.ChangeCount();
    m_lastChange = QDateTime::currentDateTime();
    // A list with nothing unsaved at this point removes whatever copy may be left; otherwise a
    // write is scheduled.
    if (!unsaved()) {
        removeCopy();
    } else {
        m_schedule.Changed();
    }
}

bool ExportListRecovery::unsaved() const
{
    // A closed list counts as having nothing unsaved.
    return m_list.Active() && m_document.Unsaved(m_list.ChangeCount(), m_list.RecordCount());
}

void ExportListRecovery::Update()
{
    if (!m_armed || m_ended) {
        return;
    }
    if (m_busy && m_busy()) {
        // Half-way through a long operation the list may look empty or saved: decided when it ends.
        m_schedule.Changed();
        return;
    }
    // Nothing unsaved: pending writes are cancelled, and the copy is removed only when one may be
    // on disk or a write is still running.
    if (!unsaved()) {
        m_schedule.Cancel();
        m_seen = m_list.ChangeCount();
        if (m_onDisk || m_running.valid()) {
            removeCopy();
        }
        return;
    }
    const quint64 changes = m_list.ChangeCount();
    // Only a real change restarts the wait: with m_seen 40 and a count of 41, the change time
    // becomes now and the schedule starts again.
    if (changes != m_seen) {
        m_seen = changes;
        m_lastChange = QDateTime::currentDateTime();
        m_schedule.Changed();
    }
}

void ExportListRecovery::write()
{
    if (!m_armed || m_ended || !unsaved()) {
        return;
    }
    // One write at a time; m_again has collect write again when this one ends.
    if (m_running.valid()) {
        m_again = true;
        return;
    }
    const quint64 changes = m_list.ChangeCount();
    // The copy on disk already holds this change count, so nothing is taken.
    if (changes == m_figures.writtenChange && m_onDisk) {
        return;
    }
    const size_t bytes = m_list.ImageBytes();
    // Too little memory: the other thread only reserves it and returns reserved, and collect then
    // calls write again to take the copy.
    if (!m_image.Fits(bytes)) {
        // Fresh memory costs its first touch, long for a long list: the other thread
        // takes that, and the copy is taken once the room is there.
        m_running = std::async(std::launch::async, [this, bytes] {
            m_image.Reserve(bytes);
            QMetaObject::invokeMethod(&m_context, [this] { collect(); }, Qt::QueuedConnection);
            return Result{QString(), 0, true};
        });
        return;
    }
    QElapsedTimer taking;
    taking.start();
    // The image is the writer's alone until the write ends: no write runs now, and none starts before collect.
    m_list.TakeImage(m_image);
    m_figures.lastTakeMs = static_cast<double>(taking.nsecsElapsed()) / 1e6;
    // The copy's details are captured by value before the thread starts.
    const RecoveryCopyInfo info{m_lastChange, m_image.RecordCount(), m_document.fileName};
    // The count is kept aside so collect records it as written only when the write succeeds.
    m_writing = changes;
    m_running = std::async(std::launch::async, [this, info] {
        Result result;
        QElapsedTimer writing;
        writing.start();
        // Errors become fault text; escaping the thread, they would be rethrown by get in collect
        // instead.
        try {
            m_copy.Write([this](QIODevice& device) { m_image.SaveToBinaryStream(device); }, info);
        } catch (const AppError& e) {
            result.fault = e.message();
        } catch (const std::exception& e) {
            result.fault = QString::fromUtf8(e.what());
        }
        result.ms = static_cast<double>(writing.nsecsElapsed()) / 1e6;
        // Queued to m_context, so collect runs on the window's thread.
        QMetaObject::invokeMethod(&m_context, [this] { collect(); }, Qt::QueuedConnection);
        return result;
    });
}

void ExportListRecovery::collect(bool goOn)
{
    if (!m_running.valid()) {
        return; // already taken by a wait
    }
    // get blocks until the thread ends and leaves m_running invalid.
    const Result result = m_running.get();
    // After a reservation the image has room; m_again is cleared because the write started now
    // takes the latest list.
    if (result.reserved) {
        if (goOn && !m_ended && m_armed) {
            m_again = false;
            write();
        }
        return;
    }
    m_figures.lastWriteMs = result.ms;
    // On a fault writtenChange and m_onDisk stay as they were, so the previous copy still counts.
    if (result.fault.isEmpty()) {
        ++m_figures.writes;
        m_figures.writtenChange = m_writing;
        m_onDisk = true;
    }
    if (m_onWritten) {
        m_onWritten(result.fault);
    }
    if (m_again) {
        m_again = false;
        // The change waited its quiet time while the write ran.
        if (goOn && !m_ended && m_armed && m_list.ChangeCount() != m_figures.writtenChange) {
            write();
        }
    }
}

void ExportListRecovery::removeCopy()
{
    // The pending request is dropped first so collect does not start a write of a list that has
    // nothing unsaved.
    m_again = false;
    collect(false);
    m_copy.Remove();
    m_onDisk = false;
    // Zero means no count is on disk, so the next change is written whatever its count.
    m_figures.writtenChange = 0;
    m_image.Release(); // nothing unsaved: the memory of a long list goes back
    m_image.Release(); // nothing unsaved: the memory of a long list goes back
}

void ExportListRecovery::Flush()
{
    if (!m_armed || m_ended) {
        return;
    }
    // The scheduled write is cancelled so it cannot run beside the one started here.
    m_schedule.Cancel();
    m_again = false;
    collect(false);
    // Nothing to do when the list has nothing unsaved or the copy already holds its change count.
    if (!unsaved() || m_list.ChangeCount() == m_figures.writtenChange) {
        return;
    }
    write();
    // The first result may be only a reservation whose collect starts the real write, so
    // collecting repeats until no future is left.
    while (m_running.valid()) {
        collect(); // making room first, then the write
    }
}

void ExportListRecovery::End()
{
    m_schedule.Cancel();
    // The copy is removed once and only when claimed; m_ended then stops Update, write and Flush.
    if (!m_ended && Claimed()) {
        removeCopy();
    }
    m_ended = true;
}

QString ListRecoveryQuestion(const QString& format,
                             const QString& fileFormat,
                             const QString& noFileText,
                             const RecoveryCopyInfo& info)
{
    // A copy without a valid change time shows "?".
    const QString changed = info.changed.isValid()
                                ? info.changed.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'"))
                                : QStringLiteral("?");
    // The list file is shown with the platform's separators, or noFileText when the copy belongs
    // to no file.
    const QString file = info.belongsTo.isEmpty()
                             ? noFileText
                             : FormatText(fileFormat, QDir::toNativeSeparators(info.belongsTo));
    // The three values are, in order: the number of parts, the change time and the file text.
    return FormatText(format, QVariantList{QString::number(info.items), changed, file});
}

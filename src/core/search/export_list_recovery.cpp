#include "search/export_list_recovery.h"

#include "app/app_error.h"
#include "app/format.h"
#include "search/export_list_document.h"
#include "table/mem_table.h"

#include <QDir>
#include <QElapsedTimer>

#include <memory>

const QString ExportListRecovery::kCopyName = QStringLiteral("Exportliste");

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
    if (m_running.valid()) {
        m_running.wait();
    }
}

RecoveryCopy::Found ExportListRecovery::Find()
{
    return Claimed() ? m_copy.Find() : RecoveryCopy::Found{};
}

QString ExportListRecovery::KeepAside()
{
    return Claimed() ? m_copy.KeepAside() : QString();
}

void ExportListRecovery::Discard()
{
    if (Claimed()) {
        collect();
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
    m_seen = m_list.ChangeCount();
    m_lastChange = QDateTime::currentDateTime();
    if (!unsaved()) {
        removeCopy();
    } else {
        m_schedule.Changed();
    }
}

bool ExportListRecovery::unsaved() const
{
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
    if (!unsaved()) {
        m_schedule.Cancel();
        m_seen = m_list.ChangeCount();
        if (m_onDisk || m_running.valid()) {
            removeCopy();
        }
        return;
    }
    const quint64 changes = m_list.ChangeCount();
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
    if (m_running.valid()) {
        m_again = true;
        return;
    }
    const quint64 changes = m_list.ChangeCount();
    if (changes == m_figures.writtenChange && m_onDisk) {
        return;
    }
    QElapsedTimer taking;
    taking.start();
    std::shared_ptr<TMemTable> snapshot = m_list.Snapshot();
    m_figures.lastTakeMs = static_cast<double>(taking.nsecsElapsed()) / 1e6;
    const RecoveryCopyInfo info{m_lastChange, snapshot->RecordCount(), m_document.fileName};
    m_writing = changes;
    m_running = std::async(std::launch::async, [this, snapshot = std::move(snapshot), info]() mutable {
        Result result;
        QElapsedTimer writing;
        writing.start();
        try {
            m_copy.Write([&snapshot](QIODevice& device) { snapshot->SaveToBinaryStream(device); }, info);
        } catch (const AppError& e) {
            result.fault = e.message();
        } catch (const std::exception& e) {
            result.fault = QString::fromUtf8(e.what());
        }
        snapshot.reset(); // the records are freed here, not on the window's thread
        result.ms = static_cast<double>(writing.nsecsElapsed()) / 1e6;
        QMetaObject::invokeMethod(&m_context, [this] { collect(); }, Qt::QueuedConnection);
        return result;
    });
}

void ExportListRecovery::collect()
{
    if (!m_running.valid()) {
        return; // already taken by a wait
    }
    const Result result = m_running.get();
    m_figures.lastWriteMs = result.ms;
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
        if (!m_ended && m_armed && m_list.ChangeCount() != m_figures.writtenChange) {
            write();
        }
    }
}

void ExportListRecovery::removeCopy()
{
    m_again = false;
    collect();
    m_copy.Remove();
    m_onDisk = false;
    m_figures.writtenChange = 0;
}

void ExportListRecovery::Flush()
{
    if (!m_armed || m_ended) {
        return;
    }
    m_schedule.Cancel();
    m_again = false;
    collect();
    if (!unsaved() || m_list.ChangeCount() == m_figures.writtenChange) {
        return;
    }
    write();
    collect();
}

void ExportListRecovery::End()
{
    m_schedule.Cancel();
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
    const QString changed = info.changed.isValid()
                                ? info.changed.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'"))
                                : QStringLiteral("?");
    const QString file = info.belongsTo.isEmpty()
                             ? noFileText
                             : FormatText(fileFormat, QDir::toNativeSeparators(info.belongsTo));
    return FormatText(format, QVariantList{QString::number(info.items), changed, file});
}

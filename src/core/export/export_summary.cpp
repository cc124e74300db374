/*
 * Turns a run's TExportSummary into text: a German summary of articles written, skipped records
 * counted by reason, and file sizes. It also writes a CSV report of the skipped records in
 * Windows-1252. TRecordTally feeds the summary once per record. AddSkipped reads the stock number
 * from the dataset's current record, so it must be called while that record is current.
 */
#include "export/export_summary.h"

#include "app/messages.h"
#include "app/win1252.h"
#include "table/dataset.h"

#include <QLocale>
#include <QSaveFile>
#include <QStringList>

namespace {

// For example, 1234567 becomes "1.234.567 Bytes".
QString bytes(qint64 size)
{
    // German grouping whatever the system's locale: the summary is German text.
    return QLocale(QLocale::German, QLocale::Germany).toString(size) + QStringLiteral(" Bytes");
}

// The reason texts hold no ";" and no quote, so the report needs no quoting for them.
QString csvValue(const QString& value)
{
    // Only values holding a separator, a quote or a line break are quoted, with inner quotes
    // doubled: a;b becomes "a;b" and say "x" becomes "say ""x""".
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r'))) {
        return value;
    }
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NoCategory:
        return MessageText("lblSkipNoCategory");
    case SkipReason::NoShippingCosts:
        return MessageText("lblSkipNoShippingCosts");
    case SkipReason::NoArticleWriter:
        return MessageText("lblSkipNoArticleWriter");
    }
    // A value outside the enum reaches this line and is shown with its number.
    return MessageText("lblSkipUnknown", QString::number(static_cast<int>(reason)));
}

void TExportSummary::AddSkipped(const Dataset* dataset, SkipReason reason)
{
    // Without a dataset or a LAGER_NR field the stock number is empty, but the record is still
    // listed.
    const Field* stockNo = dataset != nullptr ? dataset->FindField(QStringLiteral("LAGER_NR")) : nullptr;
    skipped.append({stockNo != nullptr ? stockNo->AsString() : QString(), reason});
}

QMap<SkipReason, int> TExportSummary::byReason() const
{
    // A QMap keeps its keys sorted, so the summary lists the reasons in the enum's numeric order.
    QMap<SkipReason, int> counts;
    for (const TSkippedRecord& record : skipped) {
        ++counts[record.reason];
    }
    return counts;
}

QString TExportSummary::Text() const
{
    const int count = static_cast<int>(skipped.size());
    // The singular text is chosen only for exactly one skipped record; both texts receive the
    // written and skipped counts.
    QString text = MessageText(count == 1 ? "msgSummaryOneSkipped" : "msgSummary",
                               QVariantList{QString::number(written), QString::number(count)});
    const QMap<SkipReason, int> counts = byReason();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        text += QStringLiteral("\n  %1: %2").arg(SkipReasonText(it.key())).arg(it.value());
    }
    QStringList sizes;
    // A size of -1 means that file was not made, and it is left out; with neither file made, no
    // size line follows.
    if (fileSize >= 0) {
        sizes << MessageText("lblSummaryExportFile", bytes(fileSize));
    }
    if (archiveSize >= 0) {
        sizes << MessageText("lblSummaryArchive", bytes(archiveSize));
    }
    if (!sizes.isEmpty()) {
        text += QLatin1Char('\n') + sizes.join(QStringLiteral(", "));
    }
    return text;
}

bool TExportSummary::SaveCsv(const QString& file, QString* error) const
{
    QByteArray out;
    // The header is written even with no skipped records, so an empty report still has its header
    // line.
    appendWin1252(out, QStringLiteral("Lager-Nr.;Grund\r\n"));
    // The reasons' texts come from the message file: read once per reason, not once per record.
    QMap<SkipReason, QString> reasons;
    for (const TSkippedRecord& record : skipped) {
        auto reason = reasons.find(record.reason);
        if (reason == reasons.end()) {
            reason = reasons.insert(record.reason, csvValue(record.Text()));
        }
        appendWin1252(out, csvValue(record.stockNo) + QLatin1Char(';') + *reason + QStringLiteral("\r\n"));
    }
    QSaveFile save(file);
    // QSaveFile writes to a temporary file and replaces file only on commit, so a short write or
    // failed commit leaves any earlier file unchanged.
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit()) {
        if (error != nullptr) {
            *error = MessageText("msgFileNotWritten", QVariantList{file, save.errorString()});
        }
        return false;
    }
    return true;
}

void TRecordTally::Skip(const Dataset* dataset, SkipReason reason)
{
    // The flag is set even without a summary, so End does not count the record as written.
    m_skipped = true;
    if (m_summary != nullptr) {
        m_summary->AddSkipped(dataset, reason);
    }
}

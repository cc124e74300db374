#pragma once

#include <QList>
#include <QMap>
#include <QString>

class Dataset;

/** Why a writer did not turn a record into an article or row. */
enum class SkipReason : int
{
    /** The part code has no category in the format's mapping (PARTREF.TXT), and the format needs one. */
    NoCategory = 1,
    /** The part has no shipping costs and the format exports only parts with shipping costs. */
    NoShippingCosts = 2,
    /** The format has no article writer: its file holds the frame only. */
    NoArticleWriter = 3,
};

/** The German text of a reason, as the summary and the report file show it. */
QString SkipReasonText(SkipReason reason);

struct TSkippedRecord
{
    QString stockNo;
    SkipReason reason = SkipReason::NoCategory;

    QString Text() const { return SkipReasonText(reason); }
};

/**
 * What one export run made of its records: how many became articles, which
 * were left out and why, and the sizes of the export file and its archive
 * (-1 when the run did not make that file). written + skipped.size() is the
 * number of records the writer walked through.
 */
struct TExportSummary
{
    int written = 0;
    QList<TSkippedRecord> skipped;
    qint64 fileSize = -1;
    qint64 archiveSize = -1;

    void Clear() { *this = TExportSummary(); }
    /** Notes the current record of dataset (its LAGER_NR) as left out. */
    void AddSkipped(const Dataset* dataset, SkipReason reason);
    int Walked() const { return written + static_cast<int>(skipped.size()); }
    QMap<SkipReason, int> byReason() const;
    /** A short German summary: articles written, the skipped records by reason, file and archive size. */
    QString Text() const;
    /**
     * Writes the skipped records as "Lager-Nr.;Grund" lines (header first,
     * CR LF, Windows-1252), replacing file only when all of it was written.
     * False with a German reason in error otherwise.
     */
    bool SaveCsv(const QString& file, QString* error) const;
};

/**
 * The bookkeeping a writer does per record: Begin before the article writer
 * runs, Skip from the article writer when it leaves the record out, End
 * after it. A record that was not skipped counts as written, so nothing is
 * allocated for it. Without a summary it only keeps the flag.
 */
class TRecordTally
{
public:
    void SetSummary(TExportSummary* summary) { m_summary = summary; }
    TExportSummary* Summary() const { return m_summary; }
    void Begin() { m_skipped = false; }
    void Skip(const Dataset* dataset, SkipReason reason);
    void End()
    {
        if (!m_skipped && m_summary != nullptr) {
            ++m_summary->written;
        }
    }

private:
    TExportSummary* m_summary = nullptr;
    bool m_skipped = false;
};

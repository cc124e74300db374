#pragma once

#include "export/export_summary.h"
#include "export/line_output.h"
#include "export/writer_options.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Dataset;
class TMemTable;

/** A price as BMEcat writes it: two decimals, "." as separator, no grouping (1234.5 → 1234.50). */
QString FormatPrice(double value);

/**
 * Writes one BMEcat catalogue: the XML declaration, the header with catalogue
 * and supplier data, the transaction frame, and for every record of the
 * dataset a call of the article writer, which appends the article's lines.
 * The frame's tags come from the template file (BMECatSpez.ini) of the
 * format's support folder. Output is Windows-1252 bytes, CR LF after every
 * line, no byte-order mark; direct and buffered writing give the same bytes,
 * and a buffered run that wrote no article leaves the file empty.
 */
class TBMECat : public TWriterOptions
{
public:
    TBMECat();
    ~TBMECat();

    std::function<void(TBMECat&)> OnArticle;
    /** Percentage and cancel flag: setting the flag ends the run after the current record. */
    std::function<void(TBMECat&, int, bool&)> OnProgress;
    /** Called about every 20 ms while the finished file is synced and put in place. */
    std::function<void()> OnWaiting;

    bool ArticleWritten = false;
    int FormatNumber = 0;
    QString KTypeColumn = QStringLiteral("ktypnr");
    QString GroupMapTag;
    QString XmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    QString BmeCatVersion = QStringLiteral("1.2");
    QString Language = QStringLiteral("deu");
    QString CatalogId = QStringLiteral("1");
    QString CatalogVersion = QStringLiteral("1.0");
    QString CatalogName;
    QString Currency = QStringLiteral("EUR");
    QString SupplierId;
    QString SupplierName;
    QString AddressName;
    QString Street;
    QString Zip;
    QString City;
    QString Country = QStringLiteral("D");
    TMemTable* KTypeTable = nullptr;

    /** Called by the article writer when it does not turn the current record into an article. */
    void SkipRecord(SkipReason reason) { m_tally.Skip(DatasetPtr, reason); }

    int TransactionType() const { return m_transactionType; }
    void SetTransactionType(int type);
    const QString& BeginKey() const { return m_beginKey; }
    const QString& ArticleKey() const { return m_articleKey; }

    /** Header values from the format's section and [Settings] of the settings file. */
    void ReadSettings(const QString& settingsFile, const QString& section);

    /** The text of a template key, or "<Error>" when the key is missing (or only on the first line). */
    QString TemplateText(const QString& key) const;
    /**
     * The template keys a run looks up: the document frame of the
     * transaction type and, when an article writer is set, the article and
     * feature keys.
     */
    QStringList RequiredTemplateKeys() const;
    /**
     * Throws AppError naming the template file and the first required key
     * that is missing, empty or cut off (a tag or CDATA section not closed).
     */
    void CheckTemplates() const;
    /** The template of a key with one value put in (escaped or CDATA-safe as the template needs). */
    QString TemplateFormat(const QString& key, const QString& value) const;
    void LoadTemplates(const QString& templateFile);

    void WriteLine(const QString& text);
    /** Writes a template key's text; a key the template lacks throws AppError naming the file and the key. */
    void WriteTemplate(const QString& key);
    void WriteFormatted(const QString& key, const QString& value);

    /**
     * Writes the document; true when the run was not cancelled and at least
     * one article was written. A missing or damaged template (CheckTemplates)
     * and every file error throw AppError. The output is replaced only by a
     * run that ends: a run without articles leaves it empty (with direct
     * writing the frame without articles); after an error or a cancel it
     * stays as it was.
     */
    bool Execute(const QString& outputFile, const QString& templateFile);

    /** The type numbers of the vehicle-type table for one KBA number, in table order. */
    bool FindKTypes(const QString& kbaNumber, QStringList* list);
    /** The type numbers of several KBA numbers, each once, in first-seen order. */
    bool CollectKTypes(const QStringList* kbaNumbers, QStringList* list);

private:
    const QString* findTemplate(const QString& key) const;
    const QString& requiredTemplate(const QString& key) const;

    int m_transactionType = 0;
    QString m_beginKey = QStringLiteral("btNewCatalog");
    QString m_endKey = QStringLiteral("etNewCatalog");
    QString m_articleKey = QStringLiteral("btArticleNew");
    QList<QPair<QString, QString>> m_templates; // key (folded) → text, file order; the first line never counts
    QString m_templateFile;
    TLineOutput m_output;
    TRecordTally m_tally;
};

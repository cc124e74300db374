/*
 * Writes a BMEcat catalogue whose tags all come from a template file of "key=text" lines.
 * LoadTemplates reads that file into an ordered list with case-folded keys. CheckTemplates then
 * verifies that every key named by RequiredTemplateKeys is present and has closed markup. Execute
 * writes the header frame from the fields that ReadSettings fills, and opens and closes the
 * transaction with the keys SetTransactionType picked. Between those it walks the records, calling
 * OnArticle for each, and finally finishes or aborts the output. FindKTypes and CollectKTypes look
 * up type numbers in KTypeTable for the article writers.
 */
#include "export/bmecat_writer.h"

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/settings_keys.h"
#include "app/string_utils.h"
#include "app/text_lines.h"
#include "app/win1252.h"
#include "export/record_walk.h"
#include "export/xml_text.h"
#include "options/bmecat_options.h"
#include "table/dataset.h"
#include "table/mem_table.h"

#include <QFile>

namespace {

// Returned by TemplateText for an unknown key, so a missing entry shows up as visible text in the
// result instead of throwing.
const QString kErrorText = QStringLiteral("<Error>");

// The template entries of the document frame, written by every run.
const char* const kFrameKeys[] = {
    "fsBMECatVers", "btHeader",      "btCatalog",       "fsCatLang",    "fsCatId",       "fsCatVers",
    "fsCatName",    "fsCatCurrency", "etCatalog",       "btSupplier",   "fsSupId",       "fsSupName",
    "fsSubAddress", "fsAddressName", "fsAddressStreet", "fsAddressZip", "fsAddressCity", "fsAddressCountry",
    "etAddress",    "etSupplier",    "etHeader",        "etBMECat",
};

// The feature entries the article writers put into every article.
const char* const kFeatureKeys[] = {"btFeatures", "fsFeature", "fsFeatureValue", "etFeatures"};

/**
 * Whether a template text is whole: not empty, every tag closed and every
 * CDATA section ended. A file cut in the middle of a line leaves such a
 * text, which would put half an element into the document.
 */
bool completeMarkup(const QString& text)
{
    // A whitespace-only entry such as "btHeader=   " counts as incomplete, so CheckTemplates
    // rejects it like a missing key.
    if (text.trimmed().isEmpty()) {
        return false;
    }
    const QLatin1String cdataStart("<![CDATA[");
    qsizetype at = 0;
    // Each '<' must be closed: a CDATA opener needs a later "]]>", any other '<' the next '>'.
    // Example: "<a><![CDATA[x" closes "<a>" at index 2, then finds no "]]>" and fails.
    while ((at = text.indexOf(QLatin1Char('<'), at)) >= 0) {
        const bool cdata = QStringView(text).mid(at).startsWith(cdataStart);
        const qsizetype end =
            cdata ? text.indexOf(QLatin1String("]]>"), at + cdataStart.size()) : text.indexOf(QLatin1Char('>'), at + 1);
        if (end < 0) {
            return false;
        }
        // Scanning resumes after the closer, so a '<' inside a CDATA section is never taken for a
        // tag; a stray '>' outside a tag is not checked.
        at = end + 1;
    }
    return true;
}

} // namespace

QString FormatPrice(double value)
{
    // The same fixed-point text as the shared amount format: two decimals, "." whatever the locale.
    return FormatAmount(value);
}

TBMECat::TBMECat()
{
    // The member initializers already hold the type 0 keys, but GroupMapTag has none, so this call
    // is what gives it the map tag.
    SetTransactionType(0);
}

TBMECat::~TBMECat() = default;

void TBMECat::SetTransactionType(int type)
{
    m_transactionType = type;
    // Type 0 opens a new catalogue, 1 an update, 2 a price update; only type 2 switches to the
    // update article key and clears GroupMapTag.
    switch (type) {
    case 0:
        m_beginKey = QStringLiteral("btNewCatalog");
        m_endKey = QStringLiteral("etNewCatalog");
        m_articleKey = QStringLiteral("btArticleNew");
        GroupMapTag = QStringLiteral("<ARTICLE_TO_CATALOGGROUP_MAP>");
        break;
    case 1:
        m_beginKey = QStringLiteral("btUpdateCatalog");
        m_endKey = QStringLiteral("etUpdateCatalog");
        m_articleKey = QStringLiteral("btArticleNew");
        GroupMapTag = QStringLiteral("<ARTICLE_TO_CATALOGGROUP_MAP>");
        break;
    case 2:
        m_beginKey = QStringLiteral("btUpdatePrice");
        m_endKey = QStringLiteral("etUpdatePrice");
        m_articleKey = QStringLiteral("btArticleUpd");
        GroupMapTag.clear();
        break;
    // The keys of the previous type stay, so SetTransactionType(2) followed by
    // SetTransactionType(5) still writes the price-update frame.
    default:
        break; // other values change nothing but the type
    }
}

void TBMECat::ReadSettings(const QString& settingsFile, const QString& section)
{
    const TIniFile ini(settingsFile);
    XmlDeclaration = ReadKey(ini, section, BmeCatKeys::XML);
    BmeCatVersion = ReadKey(ini, section, BmeCatKeys::BmeCatVersion);
    Language = ini.ReadString(section, QStringLiteral("Language"), QStringLiteral("deu"));
    Currency = ini.ReadString(section, QStringLiteral("Currency"), QStringLiteral("EUR"));
    // SupplierName must be read before AddressName and CatalogName, which fall back to it.
    SupplierId = ReadKey(ini, section, BmeCatKeys::SupplierId);
    SupplierName = ReadKey(ini, section, BmeCatKeys::SupplierName);
    // The business address of [Settings]; the catalogue falls back to the
    // supplier name of the format and to "D" as country where the settings
    // dialog would show empty fields.
    AddressName = ini.ReadString(kSettingsSection, SettingsKey::Name.Name(), SupplierName);
    Street = ReadKey(ini, kSettingsSection, SettingsKey::Street);
    Zip = ReadKey(ini, kSettingsSection, SettingsKey::Zip);
    City = ReadKey(ini, kSettingsSection, SettingsKey::City);
    Country = ini.ReadString(kSettingsSection, SettingsKey::Country.Name(), QStringLiteral("D"));
    CatalogId = ReadKey(ini, section, BmeCatKeys::CatalogId);
    CatalogVersion = ReadKey(ini, section, BmeCatKeys::CatalogVersion);
    // A catalogue without a name of its own is named after the supplier (the options page shows it empty).
    CatalogName = ini.ReadString(section, BmeCatKeys::CatalogName.Name(), SupplierName);
}

void TBMECat::LoadTemplates(const QString& templateFile)
{
    QFile file(templateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Throwing here, before m_templates is cleared, leaves the templates of an earlier load in
        // place.
        throw AppError(MessageText("msgTemplateNotOpened", QVariantList{templateFile, file.errorString()}));
    }
    const QByteArray data = file.readAll();
    // Kept only so that missing-key and incomplete-entry errors can name the file.
    m_templateFile = templateFile;
    m_templates.clear();
    bool first = true;
    for (const TextLine& line : SplitTextLines(SkipByteOrderMark(data))) {
        const QString text = decodeWin1252(line.text);
        // Requiring eq > 0 drops lines without '=' and lines that start with '='. The text keeps
        // everything after the first '=' untrimmed. Example: " btHeader =<HEADER>" gives key
        // "btheader" and text "<HEADER>".
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // The first line is never an entry (it holds a comment or a section name).
        if (!first && eq > 0) {
            m_templates.append({text.left(eq).trimmed().toCaseFolded(), text.mid(eq + 1)});
        }
        first = false;
    }
}

const QString* TBMECat::findTemplate(const QString& key) const
{
    // Folded the same way as the stored keys, so "BTHEADER " finds "btHeader". When a key appears
    // twice, the first one in file order wins.
    const QString wanted = key.trimmed().toCaseFolded();
    for (const auto& [k, text] : m_templates) {
        if (k == wanted) {
            return &text;
        }
    }
    return nullptr;
}

QString TBMECat::TemplateText(const QString& key) const
{
    const QString* text = findTemplate(key);
    return text != nullptr ? *text : kErrorText;
}

const QString& TBMECat::requiredTemplate(const QString& key) const
{
    const QString* text = findTemplate(key);
    if (text == nullptr) {
        throw AppError(MessageText("msgTemplateEntryMissing", QVariantList{m_templateFile, key}));
    }
    return *text;
}

QStringList TBMECat::RequiredTemplateKeys() const
{
    QStringList keys;
    // Frame keys first, then the transaction's begin and end keys; CheckTemplates reports the
    // first failing key in this order.
    for (const char* key : kFrameKeys) {
        keys.append(QLatin1String(key));
    }
    keys.append(m_beginKey);
    keys.append(m_endKey);
    // Without an article writer no article is written, so the article and feature entries are not
    // demanded.
    if (OnArticle) {
        keys.append(m_articleKey);
        for (const char* key : kFeatureKeys) {
            keys.append(QLatin1String(key));
        }
    }
    return keys;
}

void TBMECat::CheckTemplates() const
{
    for (const QString& key : RequiredTemplateKeys()) {
        // requiredTemplate throws for an absent key before completeness is checked, so missing and
        // cut-off entries get different messages.
        if (!completeMarkup(requiredTemplate(key))) {
            throw AppError(MessageText("msgTemplateEntryIncomplete", QVariantList{m_templateFile, key}));
        }
    }
}

QString TBMECat::TemplateFormat(const QString& key, const QString& value) const
{
    // Unlike WriteFormatted this does not throw for a missing key; "<Error>" is used as the
    // template instead.
    return FormatXmlTemplate(TemplateText(key), value);
}

void TBMECat::WriteLine(const QString& text)
{
    m_output.WriteLine(text);
}

void TBMECat::WriteTemplate(const QString& key)
{
    WriteLine(requiredTemplate(key));
}

void TBMECat::WriteFormatted(const QString& key, const QString& value)
{
    WriteLine(FormatXmlTemplate(requiredTemplate(key), value));
}

bool TBMECat::Execute(const QString& outputFile, const QString& templateFile)
{
    // A template that lacks an entry fails the run before anything is written.
    LoadTemplates(templateFile);
    // Loading and checking happen before Open, so a template error throws without touching the
    // output file.
    CheckTemplates();
    m_output.Open(outputFile, DirectWrite);
    bool cancel = false;
    try {
        // The declaration is written as configured, not through a template entry.
        WriteLine(XmlDeclaration);
        WriteFormatted(QStringLiteral("fsBMECatVers"), BmeCatVersion);
        WriteTemplate(QStringLiteral("btHeader"));

        WriteTemplate(QStringLiteral("btCatalog"));
        WriteFormatted(QStringLiteral("fsCatLang"), Language);
        WriteFormatted(QStringLiteral("fsCatId"), CatalogId);
        WriteFormatted(QStringLiteral("fsCatVers"), CatalogVersion);
        WriteFormatted(QStringLiteral("fsCatName"), CatalogName);
        WriteFormatted(QStringLiteral("fsCatCurrency"), Currency);
        WriteTemplate(QStringLiteral("etCatalog"));

        WriteTemplate(QStringLiteral("btSupplier"));
        WriteFormatted(QStringLiteral("fsSupId"), SupplierId);
        WriteFormatted(QStringLiteral("fsSupName"), SupplierName);
        WriteTemplate(QStringLiteral("fsSubAddress"));
        WriteFormatted(QStringLiteral("fsAddressName"), AddressName);
        WriteFormatted(QStringLiteral("fsAddressStreet"), Street);
        WriteFormatted(QStringLiteral("fsAddressZip"), Zip);
        WriteFormatted(QStringLiteral("fsAddressCity"), City);
        WriteFormatted(QStringLiteral("fsAddressCountry"), Country);
        WriteTemplate(QStringLiteral("etAddress"));
        WriteTemplate(QStringLiteral("etSupplier"));

        WriteTemplate(QStringLiteral("etHeader"));
        WriteTemplate(m_beginKey);

        // The tally must know the summary before the walk starts counting records.
        m_tally.SetSummary(Summary);
        // WalkRecords reports the cancel flag that OnProgress may set. Begin and End bracket each
        // record, so a record the article writer skips is still counted.
        cancel = WalkRecords(
            DatasetPtr,
            RecordCount,
            [this] {
                m_tally.Begin();
                if (OnArticle) {
                    OnArticle(*this);
                } else {
                    SkipRecord(SkipReason::NoArticleWriter);
                }
                m_tally.End();
            },
            [this](int percentage, bool& stop) {
                if (OnProgress) {
                    OnProgress(*this, percentage, stop);
                }
            });

        // The closing tags are written even after a cancel; the Abort below discards them together
        // with the rest.
        WriteTemplate(m_endKey);
        WriteTemplate(QStringLiteral("etBMECat"));
    } catch (...) {
        // Any exception, including one from an article writer, discards the partial output before
        // it propagates.
        m_output.Abort();
        throw;
    }
    // A cancelled run keeps the previous file; a run without articles leaves an empty one.
    if (cancel) {
        m_output.Abort();
        return false;
    }
    // ArticleWritten is set by the article writer, not here, and decides both Finish's handling
    // and the result.
    m_output.Finish(ArticleWritten, OnWaiting);
    return ArticleWritten;
}

bool TBMECat::FindKTypes(const QString& kbaNumber, QStringList* list)
{
    // When there is no list or no active table, the function returns without clearing the list.
    if (list == nullptr || KTypeTable == nullptr || !KTypeTable->Active()) {
        return false;
    }
    list->clear();
    TMemTable& table = *KTypeTable;
    // Locate finds the first matching row; the loop then collects only the contiguous run of rows
    // with that KBA number. Example: two rows for the number followed by a different one give two
    // types. The table's cursor is left after the run.
    if (table.Locate(QStringLiteral("KBANr"), kbaNumber)) {
        const Field& kba = table.FieldByName(QStringLiteral("KBANr"));
        const Field& type = table.FieldByName(KTypeColumn);
        while (!table.Eof() && kba.AsString().compare(kbaNumber, Qt::CaseInsensitive) == 0) {
            list->append(type.AsString());
            table.Next();
        }
    }
    return !list->isEmpty();
}

bool TBMECat::CollectKTypes(const QStringList* kbaNumbers, QStringList* list)
{
    if (kbaNumbers == nullptr || list == nullptr) {
        return false;
    }
    // Duplicates are removed by a linear search, keeping first-seen order. Example: A gives {1,2}
    // and B gives {2,3}, so the result is {1,2,3}. The scratch list is cleared by each FindKTypes
    // call that finds the table active.
    list->clear();
    QStringList scratch;
    for (const QString& kba : *kbaNumbers) {
        FindKTypes(kba, &scratch);
        for (const QString& type : scratch) {
            if (!list->contains(type)) {
                list->append(type);
            }
        }
    }
    return !list->isEmpty();
}

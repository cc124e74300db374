#include "export/bmecat_writer.h"

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/string_utils.h"
#include "app/text_lines.h"
#include "app/win1252.h"
#include "export/record_walk.h"
#include "export/xml_text.h"
#include "table/dataset.h"
#include "table/mem_table.h"

#include <QFile>

namespace {

const QString kErrorText = QStringLiteral("<Error>");

} // namespace

QString FormatPrice(double value)
{
    // The same fixed-point text as the shared amount format: two decimals, "." whatever the locale.
    return FormatAmount(value);
}

TBMECat::TBMECat()
{
    SetTransactionType(0);
}

TBMECat::~TBMECat() = default;

void TBMECat::SetTransactionType(int type)
{
    m_transactionType = type;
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
    default:
        break; // other values change nothing but the type
    }
}

void TBMECat::ReadSettings(const QString& settingsFile, const QString& section)
{
    const TIniFile ini(settingsFile);
    const QString settings = QStringLiteral("Settings");
    XmlDeclaration = ini.ReadString(
        section, QStringLiteral("XML"), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    BmeCatVersion = ini.ReadString(section, QStringLiteral("BmeCatVersion"), QStringLiteral("1.2"));
    Language = ini.ReadString(section, QStringLiteral("Language"), QStringLiteral("deu"));
    Currency = ini.ReadString(section, QStringLiteral("Currency"), QStringLiteral("EUR"));
    SupplierId = ini.ReadString(section, QStringLiteral("SupplierId"), QString());
    SupplierName = ini.ReadString(section, QStringLiteral("SupplierName"), QString());
    AddressName = ini.ReadString(settings, QStringLiteral("Name"), SupplierName);
    Street = ini.ReadString(settings, QStringLiteral("Street"), QString());
    Zip = ini.ReadString(settings, QStringLiteral("Zip"), QString());
    City = ini.ReadString(settings, QStringLiteral("City"), QString());
    Country = ini.ReadString(settings, QStringLiteral("Country"), QStringLiteral("D"));
    CatalogId = ini.ReadString(section, QStringLiteral("CatalogId"), QStringLiteral("1"));
    CatalogVersion = ini.ReadString(section, QStringLiteral("CatalogVersion"), QStringLiteral("1.0"));
    CatalogName = ini.ReadString(section, QStringLiteral("CatalogName"), SupplierName);
}

void TBMECat::LoadTemplates(const QString& templateFile)
{
    QFile file(templateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Die Vorlagendatei %1 kann nicht geöffnet werden: %2")
                           .arg(templateFile, file.errorString()));
    }
    const QByteArray data = file.readAll();
    m_templates.clear();
    bool first = true;
    for (const TextLine& line : SplitTextLines(SkipByteOrderMark(data))) {
        const QString text = decodeWin1252(line.text);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // The first line is never an entry (it holds a comment or a section name).
        if (!first && eq > 0) {
            m_templates.append({text.left(eq).trimmed().toCaseFolded(), text.mid(eq + 1)});
        }
        first = false;
    }
}

QString TBMECat::TemplateText(const QString& key) const
{
    const QString wanted = key.trimmed().toCaseFolded();
    for (const auto& [k, text] : m_templates) {
        if (k == wanted) {
            return text;
        }
    }
    return kErrorText;
}

QString TBMECat::TemplateFormat(const QString& key, const QString& value) const
{
    return FormatXmlTemplate(TemplateText(key), value);
}

void TBMECat::WriteLine(const QString& text)
{
    m_output.WriteLine(text);
}

void TBMECat::WriteTemplate(const QString& key)
{
    WriteLine(TemplateText(key));
}

void TBMECat::WriteFormatted(const QString& key, const QString& value)
{
    WriteLine(TemplateFormat(key, value));
}

bool TBMECat::Execute(const QString& outputFile, const QString& templateFile)
{
    m_output.Open(outputFile, DirectWrite);
    bool cancel = false;
    bool result = false;
    try {
        LoadTemplates(templateFile);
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

        cancel = WalkRecords(
            DatasetPtr,
            RecordCount,
            [this] {
                if (OnArticle) {
                    OnArticle(*this);
                }
            },
            [this](int percentage, bool& stop) {
                if (OnProgress) {
                    OnProgress(*this, percentage, stop);
                }
            });

        WriteTemplate(m_endKey);
        WriteTemplate(QStringLiteral("etBMECat"));
        result = !cancel && ArticleWritten;
    } catch (...) {
        m_output.Abort();
        throw;
    }
    m_output.Finish(result);
    return result;
}

bool TBMECat::FindKTypes(const QString& kbaNumber, QStringList* list)
{
    if (list == nullptr || KTypeTable == nullptr || !KTypeTable->Active()) {
        return false;
    }
    list->clear();
    TMemTable& table = *KTypeTable;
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

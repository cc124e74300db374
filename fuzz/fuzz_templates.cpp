// Feeds arbitrary bytes to the readers of the export templates: the BMEcat
// frame template ("BMECatSpez.ini", TBMECat::LoadTemplates and its check) and
// the HTML description template ("vorlage.html", LoadHtmlTemplate and
// FillHtmlTemplate). Each must load or refuse with AppError, never crash,
// hang or read out of bounds; every template key is then filled as a run
// fills it.

#include "app/app_error.h"
#include "export/bmecat_writer.h"
#include "export/html_description.h"
#include "fuzz_support.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString bmecatFile = Fuzz::FilePath(QStringLiteral("BMECatSpez.ini"));
    static const QString htmlFile = Fuzz::FilePath(QString::fromLatin1(HtmlTemplateName));
    static const QHash<QString, QString> values{
        {QStringLiteral("$ETEIL_BEZ"), QStringLiteral("Au&szlig;enspiegel")},
        {QStringLiteral("$Farbe"), QStringLiteral("rot")},
        {QStringLiteral("$Farbeinnen"), QStringLiteral("schwarz")},
        {QStringLiteral("$F"), QStringLiteral("$Farbe")},
        {QStringLiteral("$"), QStringLiteral("leer")},
        {QStringLiteral("$VKPREIS"), QStringLiteral("92,44 \u20ac")},
    };
    static const QString outputFile = Fuzz::FilePath(QStringLiteral("katalog.xml"));
    static TMemTable* noRecords = [] {
        auto* t = new TMemTable;
        DefineExportTable(*t);
        t->Open();
        return t;
    }();
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Fuzz::WriteFile(bmecatFile, bytes);
    Fuzz::WriteFile(htmlFile, bytes);

    for (int transactionType = 0; transactionType < 3; ++transactionType) {
        TBMECat writer;
        writer.SetTransactionType(transactionType);
        writer.OnArticle = [](TBMECat&) {};
        try {
            writer.LoadTemplates(bmecatFile);
            writer.CheckTemplates();
        } catch (const AppError&) {
        }
        for (const QString& key : writer.RequiredTemplateKeys()) {
            (void)writer.TemplateText(key);
            (void)writer.TemplateFormat(key, QStringLiteral("a<b & \"c\" ]]> \u00e4 \u20ac %s %d"));
        }
        // The frame of a run without articles, written straight to the file.
        writer.DatasetPtr = noRecords;
        writer.DirectWrite = true;
        try {
            (void)writer.Execute(outputFile, bmecatFile);
        } catch (const AppError&) {
        }
    }

    QString templateText;
    try {
        if (LoadHtmlTemplate(Fuzz::Folder(), templateText)) {
            (void)FillHtmlTemplate(templateText, values);
            (void)FillHtmlTemplate(templateText, {});
        }
    } catch (const AppError&) {
    }
    return 0;
}

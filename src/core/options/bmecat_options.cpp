/*
 * Loads and saves the BMEcat "Allgemein" page, reading and writing the same keys in the same
 * order. The registration keys are used only when kind.registration is set. Saving also writes an
 * empty KritList when kind.clearsKritList is set. The export folder goes through the shared folder
 * helpers rather than a plain key. The frame kind comes from the format's traits.
 */
#include "options/bmecat_options.h"

#include "app/ini_file.h"
#include "options/export_folder.h"
#include "options/format_registry.h"

// Returns the bmeCatPage member of the format's traits.
BmeCatFrameKind BmeCatFrameKindFor(int formatNumber)
{
    return FormatTraitsOf(formatNumber).bmeCatPage;
}

BmeCatOptions LoadBmeCatOptions(const TIniFile& ini,
                                const QString& section,
                                const BmeCatFrameKind& kind,
                                const QString& dataFolder,
                                UserInteraction& ui,
                                const QString& messageFile)
{
    BmeCatOptions o;
    // Without the registration, supplierId and supplierName keep their empty defaults.
    if (kind.registration) {
        o.supplierId = ReadKey(ini, section, BmeCatKeys::SupplierId);
        o.supplierName = ReadKey(ini, section, BmeCatKeys::SupplierName);
    }
    o.xml = ReadKey(ini, section, BmeCatKeys::XML);
    o.bmeCatVersion = ReadKey(ini, section, BmeCatKeys::BmeCatVersion);
    o.catalogId = ReadKey(ini, section, BmeCatKeys::CatalogId);
    o.catalogVersion = ReadKey(ini, section, BmeCatKeys::CatalogVersion);
    o.catalogName = ReadKey(ini, section, BmeCatKeys::CatalogName);
    // The folder is resolved against the ini file's name and dataFolder, and a stored folder that
    // is gone is reported through ui.
    o.exportPath = LoadExportFolder(ini.FileName(), dataFolder, section, ui, messageFile);
    o.webImages = ReadKey(ini, section, FormatKeys::WebImages);
    o.imageUrl = ReadKey(ini, section, FormatKeys::ImageUrl);
    return o;
}

QString SaveBmeCatOptions(TIniBatch& batch,
                          const QString& section,
                          const BmeCatFrameKind& kind,
                          const BmeCatOptions& options,
                          const QString& dataFolder)
{
    // Without the registration these keys are not written at all.
    if (kind.registration) {
        WriteKey(batch, section, BmeCatKeys::SupplierId, options.supplierId);
        WriteKey(batch, section, BmeCatKeys::SupplierName, options.supplierName);
    }
    WriteKey(batch, section, BmeCatKeys::XML, options.xml);
    WriteKey(batch, section, BmeCatKeys::BmeCatVersion, options.bmeCatVersion);
    WriteKey(batch, section, BmeCatKeys::CatalogId, options.catalogId);
    WriteKey(batch, section, BmeCatKeys::CatalogVersion, options.catalogVersion);
    WriteKey(batch, section, BmeCatKeys::CatalogName, options.catalogName);
    // The folder written may differ from options.exportPath, and this written one is returned.
    const QString folder = SaveExportFolder(batch, section, options.exportPath, dataFolder);
    WriteKey(batch, section, FormatKeys::WebImages, options.webImages);
    WriteKey(batch, section, FormatKeys::ImageUrl, options.imageUrl);
    // The empty KritList is written after ImageUrl, so the batch keeps the page's key order.
    if (kind.clearsKritList) {
        WriteKey(batch, section, FormatKeys::KritList, QString());
    }
    return folder;
}

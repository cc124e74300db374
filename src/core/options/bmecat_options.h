#pragma once

#include "app/setting_key.h"
#include "options/format_table.h"

#include <QString>

class TIniBatch;
class TIniFile;
class UserInteraction;

// The catalogue keys of a BMEcat format's section (page "Allgemein" of its
// options), with the defaults the page shows. The catalogue writer reads the
// same keys; where it uses another default it says so where it reads.
namespace BmeCatKeys {

inline constexpr TextKey SupplierId{"SupplierId", ""};
inline constexpr TextKey SupplierName{"SupplierName", ""};
inline constexpr TextKey BmeCatVersion{"BmeCatVersion", "1.2"};
inline constexpr TextKey XML{"XML", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"}; // first line of the file
inline constexpr TextKey CatalogVersion{"CatalogVersion", "1.0"};
inline constexpr TextKey CatalogName{"CatalogName", ""};
inline constexpr TextKey CatalogId{"CatalogId", "1"};

} // namespace BmeCatKeys

/** The kind of the BMEcat format formatNumber (1, 2, 6 or 7) from the format table; other numbers get Motoso's. */
BmeCatFrameKind BmeCatFrameKindFor(int formatNumber);

/** The values of the page "Allgemein". */
struct BmeCatOptions
{
    QString supplierId;
    QString supplierName;
    QString xml = BmeCatKeys::XML.Default();
    QString bmeCatVersion = BmeCatKeys::BmeCatVersion.Default();
    QString catalogId = BmeCatKeys::CatalogId.Default();
    QString catalogVersion = BmeCatKeys::CatalogVersion.Default();
    QString catalogName;
    QString exportPath;
    bool webImages = false;
    QString imageUrl;

    bool operator==(const BmeCatOptions&) const = default;
};

/**
 * Reads the page's keys, each with its default, in the page's order. The
 * export folder is read as every format page reads it (LoadExportFolder: a
 * stored folder that is gone is reported through ui and the default shown).
 * Without the registration, SupplierId and SupplierName stay empty.
 */
BmeCatOptions LoadBmeCatOptions(const TIniFile& ini,
                                const QString& section,
                                const BmeCatFrameKind& kind,
                                const QString& dataFolder,
                                UserInteraction& ui,
                                const QString& messageFile);

/**
 * Puts the page's keys into the batch in the page's order, the export folder
 * secured (an empty or missing folder becomes the default, which is created;
 * a failure to create it is ignored): the registration only where the
 * format has it, and an empty KritList after ImageUrl where the format clears
 * it. Values are stored as given. Returns the export folder written.
 */
QString SaveBmeCatOptions(TIniBatch& batch,
                          const QString& section,
                          const BmeCatFrameKind& kind,
                          const BmeCatOptions& options,
                          const QString& dataFolder);

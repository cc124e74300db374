#pragma once

#include <QString>
#include <QStringList>

class Dataset;
struct TExportSummary;

/**
 * What every file writer reads besides its format's own settings: the records,
 * how prices and shipping costs are treated, the pictures. The export run
 * fills one value from its caller and the format's section and hands it to the
 * writer as a whole; a writer ignores what its family has no use for.
 */
struct TWriterOptions
{
    Dataset* DatasetPtr = nullptr; // not owned
    int RecordCount = 0;
    bool DirectWrite = false;
    bool IncludeWithoutShipping = false;
    bool NoShippingCosts = false;
    bool ImagesFromDatabase = false;
    bool PricesAreNet = false;
    double ShippingCostsPercent = 0;
    double PriceUpdatePercent = 0;
    QStringList PropertyFilter;
    QString ImageUrl;
    TExportSummary* Summary = nullptr; // where the writer counts and explains; not owned

    // BMEcat only.
    bool WithImages = true;
    bool ImagesOnWebServer = false;
    QString DeepLink;

    // CSV only.
    bool FreeShipping = false;
    bool AddShippingCostToPrice = false;
};

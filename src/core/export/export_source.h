#pragma once

#include <QString>

class Dataset;

/**
 * What an export reads: the records, where their pictures are, and how the
 * file is written. Callers fill it by name (designated initialisers); the
 * kind of records decides how their prices are read.
 */
struct ExportSource
{
    enum class Kind
    {
        ExportList, // a list the user collected and may have edited: prices as shown, gross
        WholeStock, // the stock query over the whole database: net prices as stored
    };

    Kind kind = Kind::ExportList;
    Dataset* dataset = nullptr; // not owned
    int recordCount = 0;
    QString imageFolder;             // the pictures' folder, with its separator; empty when none is set
    bool imagesFromDatabase = false; // pictures come from the image database, not from imageFolder
    bool directWrite = false;        // writers write straight into the file ([Settings] ForceWrite)

    /** The whole stock carries the database's net prices; a list carries what the user sees. */
    bool PricesAreNet() const { return kind == Kind::WholeStock; }
};

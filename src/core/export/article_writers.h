#pragma once

#include "options/format_table.h"

#include <QString>
#include <QStringList>

#include <functional>

class TBMECat;
class TDataMod;
class TMemTable;

/**
 * What the article writers need besides the record: the category mapping,
 * the shipping-cost steps, the image, KBA and eBay lookups of the database
 * module, and the property ids of [Settings] (read once per run, not per
 * record).
 */
struct TArticleSources
{
    TMemTable* mapping = nullptr;
    std::function<double(double)> shippingStep;
    std::function<QString(int stockNo, int maxCount)> dbImageNames;
    std::function<bool(int stockNo, QStringList* list)> kbaReferences;
    std::function<QString(int stockNo)> ebayNumber;
    int motorCode = 0;
    int getriebeCode = 0;
    int steuergeraeteCode = 0;
    int oeNr = 0;

    /** The sources of the database module, with the property ids read from the settings file. */
    static TArticleSources FromDataMod(TDataMod& data, const QString& settingsFile);
};

/**
 * The picture names of the current record: the image database's names of its
 * stock number (at most 999) or its ImageFileName, split at ";". Names come
 * from editable cells and files, so only bare file names are kept; one with a
 * folder part or ".." is left out and never referenced.
 */
QStringList RecordImageNames(const class Dataset& record, bool imagesFromDatabase, TArticleSources& sources);

// The article writers of the three BMEcat portal formats: called once per
// record as the writer's OnArticle, each decides whether the record becomes
// an article and appends its lines. None moves the dataset's cursor.
void WriteMotosoArticle(TBMECat& writer, TArticleSources& sources);
void WriteZedorArticle(TBMECat& writer, TArticleSources& sources);
void WriteAutoteilePlusArticle(TBMECat& writer, TArticleSources& sources);

/** An article writer of a BMEcat portal format. */
using BmeCatArticleWriter = void (*)(TBMECat& writer, TArticleSources& sources);

/** The article writer of a BMEcat format's table row; nullptr where the templates alone make the article. */
BmeCatArticleWriter BmeCatArticleWriterFor(ArticleWriterKind kind);

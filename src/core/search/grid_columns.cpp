/*
 * Describes the columns of the search and export grid and decides which of them are shown and in
 * what order. GridColumns is one static list in default order, built with two helpers.
 * FindGridColumn looks names up without regard to case, and the rule functions filter the list by
 * database features and image settings. NormalizeGridColumnOrder cleans a stored order against the
 * list, then applies PinGridColumns and fixed neighbour rules through moveAfter. The order of
 * those calls matters, because each move uses the positions left by the one before.
 */
#include "search/grid_columns.h"

namespace {

// Builds a text column that is read-only and always shown unless told otherwise. The remaining
// fields keep GridColumn's defaults: not pinned, no fixed width, not a picture.
GridColumn column(const char* name,
                  const QString& caption,
                  int width,
                  bool readOnly = true,
                  GridColumnRule rule = GridColumnRule::Always)
{
    GridColumn c;
    c.name = QLatin1String(name);
    c.caption = caption;
    c.width = width;
    c.readOnly = readOnly;
    c.rule = rule;
    return c;
}

// Picture columns are 20 pixels wide, read-only and have no header text. A pinned place of 0 or 1
// also fixes the width, while -1 leaves both width and place free, as for EBAY.
GridColumn picture(const char* name, const QString& caption, int pinned, GridColumnRule rule)
{
    GridColumn c = column(name, caption, 20, true, rule);
    c.picture = true;
    c.hideCaption = true;
    c.fixedWidth = pinned >= 0;
    c.pinned = pinned;
    return c;
}

// Index of a name in the list, without regard to case; -1 when absent.
qsizetype indexOf(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Moves name to stand right after anchor (both present), or to position 0/1 when anchor is empty.
void moveAfter(QStringList& order, const QString& name, const QString& anchor)
{
    // A name missing from the list leaves the list untouched.
    const qsizetype from = indexOf(order, name);
    if (from < 0) {
        return;
    }
    // The item is taken out before the anchor is looked up, so the anchor's index is counted
    // without it. For example, moving X after B in [A, X, B] finds B at 1 and puts X at 2.
    const QString item = order.takeAt(from);
    const qsizetype at = indexOf(order, anchor);
    // Any anchor not found, the empty one included, puts the item at position 0.
    order.insert(at < 0 ? 0 : at + 1, item);
}

} // namespace

// Some names keep mixed case (Quality, MotArtBez, Bauzeit, Aufbau); the lookups here all ignore
// case.
const QList<GridColumn>& GridColumns()
{
    using R = GridColumnRule;
    // Widths the table of the grid leaves open (prices, quality, vehicle data)
    // are ours: wide enough for the usual values at 96 dpi.
    // clang-format off
    static const QList<GridColumn> columns = {
        picture("LP_KFZ",    QStringLiteral("Kfz"), 0,  R::Always),
        picture("HasImages", QString(),             1,  R::ImageInfo),
        picture("EBAY",      QString(),             -1, R::EbayDatabaseVersion),
        column("LAGER_NR",      QStringLiteral("Lager-Nr."),       125),
        column("UGRPTEXT",      QStringLiteral("Untergruppe"),     134),
        column("ETEIL_BEZ",     QStringLiteral("Bezeichnung"),     161, false),
        column("VKPREIS",       QStringLiteral("Preis"),           70,  false),
        column("VKPREIS_GEW",   QStringLiteral("Preis (Geweb.)"),  107, false),
        column("VERSANDKOSTEN", QStringLiteral("Versandk."),       73,  false),
        column("Quality",       QStringLiteral("Q"),               24),
        column("ImageFileName", QStringLiteral("Bild(er)"),        132, false, R::NotImagesFromDb),
        column("FABBEZ",        QStringLiteral("Hersteller"),      110),
        column("MODELLGRPBEZ",  QStringLiteral("Baureihe"),        110),
        column("WERKSCODE",     QStringLiteral("Werkscode"),       80),
        column("TYPBEZ",        QStringLiteral("Typausführung"),   140),
        column("MotArtBez",     QStringLiteral("Motor"),           90),
        column("KW",            QStringLiteral("KW "),             40),
        column("PS",            QStringLiteral("PS "),             40),
        column("HUBRAUM",       QStringLiteral("Hubr."),           50),
        column("TUEREN",        QStringLiteral("T"),               30),
        column("KATART",        QStringLiteral("Kat"),             40),
        column("Bauzeit",       QStringLiteral("Bauzeit"),         100),
        column("Aufbau",        QStringLiteral("Aufbau"),          90),
        column("KBANR",         QStringLiteral("KBA-Nr."),         70),
        column("EZL",           QStringLiteral("Erstzulassung"),   90),
        column("FAHRZEUG_NR",   QStringLiteral("Fahrzeug-Nr."),    85),
        column("FAHRGESTELNR",  QStringLiteral("Fahrgestell-Nr."), 130),
        column("LAUFLEISTUNG",  QStringLiteral("Laufleistung"),    80),
        column("FARBE",         QStringLiteral("Farbe"),           90),
        column("ANZAHL",        QStringLiteral("Anzahl"),          50),
        column("SONDERVERSAND", QStringLiteral("S"),               20,  true, R::Never),
        column("EINBAU_SEITE",  QStringLiteral("E"),               20,  true, R::Never),
        column("PART_CODE",     QStringLiteral("PART_CODE"),       60,  true, R::Never),
        column("RecId",         QStringLiteral("Nr."),             50,  true, R::Never),
        column("SCHWACKECODE",  QStringLiteral("SCHWACKECODE"),    60,  true, R::Never),
        column("RABATT_SATZ",   QStringLiteral("RABATT_SATZ"),     60,  true, R::Never),
        column("UST_SATZ",      QStringLiteral("UST_SATZ"),        60,  true, R::Never),
        column("FABCODE",       QStringLiteral("FABCODE"),         60,  true, R::Never),
        column("MODELLGRPCODE", QStringLiteral("MODELLGRPCODE"),   60,  true, R::Never),
        column("KAT",           QStringLiteral("KAT"),             60,  true, R::Never),
        column("MOTART",        QStringLiteral("MOTART"),          60,  true, R::Never),
        column("PROD_BEGIN",    QStringLiteral("PROD_BEGIN"),      60,  true, R::Never),
        column("PROD_END",      QStringLiteral("PROD_END"),        60,  true, R::Never),
    };
    // clang-format on
    return columns;
}

// The pointer points into the static list and stays valid for the rest of the program. The first
// match wins.
const GridColumn* FindGridColumn(const QString& name)
{
    for (const GridColumn& c : GridColumns()) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// Never gives false, as does the final return for a rule value outside the enum. For example, with
// imagesFromDb true ImageFileName is hidden, while HasImages then also needs showImageInfo.
bool GridColumnAllowed(const GridColumn& column, const DbFeatures& features, bool imagesFromDb, bool showImageInfo)
{
    switch (column.rule) {
    case GridColumnRule::Always:
        return true;
    case GridColumnRule::ImageInfo:
        return imagesFromDb && showImageInfo;
    case GridColumnRule::NotImagesFromDb:
        return !imagesFromDb;
    case GridColumnRule::EbayDatabaseVersion:
        return features.HasEBay();
    case GridColumnRule::Never:
        return false;
    }
    return false;
}

bool GridColumnOffered(const GridColumn& column)
{
    // HasImages and EBAY have empty captions, so they are never offered even where a rule allows
    // them. LP_KFZ, with caption "Kfz" and rule Always, is offered.
    return column.rule != GridColumnRule::Never && !column.caption.isEmpty();
}

QStringList VisibleGridColumns(const DbFeatures& features, bool imagesFromDb, bool showImageInfo)
{
    // Keeps the default order and each name's listed spelling.
    QStringList names;
    for (const GridColumn& c : GridColumns()) {
        if (GridColumnAllowed(c, features, imagesFromDb, showImageInfo)) {
            names.append(c.name);
        }
    }
    return names;
}

QStringList PinGridColumns(const QStringList& order)
{
    // LP_KFZ goes first. HasImages then follows it, or becomes first itself when LP_KFZ is absent.
    QStringList out = order;
    moveAfter(out, QStringLiteral("LP_KFZ"), QString());
    moveAfter(out, QStringLiteral("HasImages"), QStringLiteral("LP_KFZ"));
    return out;
}

QStringList NormalizeGridColumnOrder(const QStringList& order)
{
    QStringList out;
    // Stored names are mapped to the list's spelling and kept once, so "ebay" followed by "EBAY"
    // leaves a single EBAY at the first of those places.
    for (const QString& name : order) {
        const GridColumn* c = FindGridColumn(name);
        if (c != nullptr && indexOf(out, c->name) < 0) {
            out.append(c->name);
        }
    }
    // Known columns the stored order lacks follow in default order. The result therefore holds
    // every column of GridColumns exactly once, and the moves below only reorder it.
    for (const GridColumn& c : GridColumns()) {
        if (indexOf(out, c.name) < 0) {
            out.append(c.name);
        }
    }
    out = PinGridColumns(out);
    // The shipping costs move next to the trade price on their own, independent of the chain
    // below.
    moveAfter(out, QStringLiteral("VERSANDKOSTEN"), QStringLiteral("VKPREIS_GEW"));
    // This chain runs after the pins: EBAY after HasImages, LAGER_NR after EBAY, UGRPTEXT after
    // LAGER_NR. Whatever the stored order was, the grid then starts LP_KFZ, HasImages, EBAY,
    // LAGER_NR, UGRPTEXT.
    moveAfter(out, QStringLiteral("EBAY"), QStringLiteral("HasImages"));
    moveAfter(out, QStringLiteral("LAGER_NR"), QStringLiteral("EBAY"));
    moveAfter(out, QStringLiteral("UGRPTEXT"), QStringLiteral("LAGER_NR"));
    return out;
}

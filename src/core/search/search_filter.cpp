#include "search/search_filter.h"

namespace {

const QString kAnd = QStringLiteral(" and ");

// R + " " + J + " " + condition: every condition after the first is set off by
// "  and  ", and a filter starting on the part side begins with two blanks.
// The database ignores the blanks; the text is kept as it has always been.
QString appended(const QString& result, const QString& joiner, const QString& condition)
{
    return result + QLatin1Char(' ') + joiner + QLatin1Char(' ') + condition;
}

QString priceCondition(int minPrice, bool bruttoPrice)
{
    return bruttoPrice ? QStringLiteral("(vkpreis * ((100 + ust_satz) / 100) > %1)").arg(minPrice)
                       : QStringLiteral("(vkpreis > %1)").arg(minPrice);
}

QString partSelectCondition(const SearchCriteria& c)
{
    if (c.mainGroup.isEmpty()) {
        return {};
    }
    if (!c.subGroup.isEmpty() && !c.partCode.isEmpty()) {
        return QStringLiteral("(part_code = %1)").arg(SqlQuoted(c.partCode));
    }
    if (!c.subGroup.isEmpty()) {
        return QStringLiteral("(part_code in (select part_code from part_kat where (UGrpCode = %1)))")
            .arg(SqlQuoted(c.subGroup));
    }
    // The main group is a number put into the text unquoted: only an integer may go there.
    bool isNumber = false;
    const int group = c.mainGroup.toInt(&isNumber);
    if (!isNumber) {
        return {};
    }
    return QStringLiteral("(part_code in (select part_code from part_kat where (hptgrpnr = %1)))").arg(group);
}

} // namespace

QString SqlQuoted(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

BuiltFilter BuildFilter(const SearchCriteria& c)
{
    QString result;
    QString joiner;

    switch (c.vehiclePage) {
    case VehiclePage::Series:
        if (!c.carMaker.isEmpty()) {
            result = joiner
                     + (c.carModel.isEmpty() ? QStringLiteral("(Fabcode = %1)").arg(SqlQuoted(c.carMaker))
                                             : QStringLiteral("(Modellgrpcode = %1)").arg(SqlQuoted(c.carModel)));
            joiner = kAnd;
        }
        break;
    case VehiclePage::Car:
        if (c.carNo.isEmpty()) {
            return {QString(), true};
        }
        result = joiner + QStringLiteral(" (Fahrzeug_Nr = %1)").arg(SqlQuoted(c.carNo));
        joiner = kAnd;
        break;
    case VehiclePage::StockYard:
        result = joiner
                 + QStringLiteral(" (LP_Id = %1) and (lp_nr >= %2) and (lp_nr <= %3)")
                       .arg(c.stockYardId)
                       .arg(c.noFrom)
                       .arg(c.noTo);
        joiner = kAnd;
        break;
    }

    // The part side is hidden on the stock-yard page and counts only elsewhere.
    if (c.vehiclePage != VehiclePage::StockYard) {
        QString condition;
        switch (c.partPage) {
        case PartPage::Select:
            condition = partSelectCondition(c);
            break;
        case PartPage::Parts:
            // Even without a row: an empty part code finds nothing, which is what was asked.
            condition = QStringLiteral("(part_code = %1)").arg(SqlQuoted(c.searchPartCode));
            break;
        case PartPage::WrGrp:
            condition = QStringLiteral("(part_code in (select part_code from  part_kat where (BAUGRP = %1)))")
                            .arg(c.partGroupId);
            break;
        }
        if (!condition.isEmpty()) {
            result = appended(result, joiner, condition);
        }
    }
    joiner = kAnd;

    if (!result.isEmpty()) {
        if (c.minPrice > 0) {
            result = appended(result, joiner, priceCondition(c.minPrice, c.bruttoPrice));
        }
        if (c.inStockOnly) {
            result = appended(result, joiner, QStringLiteral("(lp_kfz = 0)"));
        }
    }
    return {result, false};
}

QString WholeStockFilter(int minPrice, bool bruttoPrice, bool inStockOnly)
{
    QString filter;
    if (minPrice > 0) {
        filter = priceCondition(minPrice, bruttoPrice);
    }
    if (inStockOnly) {
        filter = filter.isEmpty() ? QStringLiteral("(lp_kfz = 0)") : filter + QStringLiteral(" and (lp_kfz = 0)");
    }
    return filter;
}

QString CarNumbersSql(int minPrice, bool bruttoPrice)
{
    QString sql = QStringLiteral("select distinct(fahrzeug_nr) from lager where anzahl > 0 and ausgebucht = 0");
    if (minPrice > 0) {
        sql += QStringLiteral(" and ") + priceCondition(minPrice, bruttoPrice);
    }
    return sql;
}

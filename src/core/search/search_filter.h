#pragma once

#include <QString>

/** The pages of the vehicle side of the search criteria ("&Baureihe", "&Fahrzeug", "&Lagerplatz"). */
enum class VehiclePage
{
    Series = 0,
    Car = 1,
    StockYard = 2
};

/** The pages of the part side: selection lists, free-text search, construction groups. */
enum class PartPage
{
    Select = 0,
    Parts = 1,
    WrGrp = 2
};

/** The search criteria as the main window holds them when a search starts. */
struct SearchCriteria
{
    VehiclePage vehiclePage = VehiclePage::Series;
    QString carMaker, carModel; // held codes, empty = not chosen
    QString carNo;              // text of cbCarNo
    int stockYardId = 0, noFrom = 1, noTo = 1;
    PartPage partPage = PartPage::Select;
    QString mainGroup, subGroup, partCode; // held values (main group as decimal text)
    QString searchPartCode;                // PART_CODE of the focused row of tblPartSearch (empty when none)
    int partGroupId = 0;                   // BAUGRP_ID of the focused row of tblPartGroup (0 when none)
    int minPrice = 0;
    bool bruttoPrice = false;
    bool inStockOnly = false;
};

struct BuiltFilter
{
    /** The stock filter: an SQL condition without WHERE; empty when there is nothing to search. */
    QString filter;
    /**
     * The vehicle-number page is active and no number is given: the filter is
     * empty and the window tells the user (msgCarNoFailed) and focuses cbCarNo.
     */
    bool carNoMissing = false;
};

/**
 * The stock filter for the criteria. Vehicle conditions come first, then the
 * part condition (not on the stock-yard page), then, only when there is a
 * condition already, the price and in-stock conditions: settings alone never
 * start a search. Text values are quoted with SqlQuoted, so a value holding a
 * quote finds what it says; a main group that is not an integer adds no
 * condition.
 */
BuiltFilter BuildFilter(const SearchCriteria& criteria);

/** The filter of the whole-stock export, from the settings alone; empty when they restrict nothing. */
QString WholeStockFilter(int minPrice, bool bruttoPrice, bool inStockOnly);

/** A value put into SQL text as a quoted literal: quotes doubled, enclosed in single quotes. */
QString SqlQuoted(const QString& value);

/** The query of the car-number list: vehicles with parts in stock, above the price limit when one is set. */
QString CarNumbersSql(int minPrice, bool bruttoPrice);

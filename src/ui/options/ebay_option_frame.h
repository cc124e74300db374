#pragma once

#include "options/ebay_options.h"
#include "options/option_frame.h"

#include <array>
#include <memory>

class QComboBox;
class QRadioButton;
class TPartPropertiesFrame;

namespace Ui {
class TEbayOptionFrame;
}

/**
 * The page of the eBay format: listing settings, item location, payment,
 * best offers, shipping, returns, the vehicle list, the title line, HTML
 * fragments and the two free texts, and the criteria exported as
 * properties. What it loads and saves is LoadEbayOptions / SaveEbayOptions;
 * the page shows it and applies the duration rule of the listing format.
 *
 * "Kategorien" opens the mapping editor over the support folder's
 * "partref.txt" and "category.dat".
 */
class TEbayOptionFrame : public TOptionFrame
{
    Q_OBJECT

public:
    explicit TEbayOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TEbayOptionFrame() override;

    void LoadOptions(const QString& section) override;
    void SaveOptions(TIniBatch& batch) override;
    void ReleaseOptions() override;

    /** The values of the controls of this page (not of the criteria frame). */
    TEbayOptions Options() const;

    TPartPropertiesFrame* PartPropertiesFrame() const { return m_partProperties; }

private:
    void btnExportPathClick();
    void btnCategoriesClick();
    void formatChanged();
    void applyDurationFilter();
    void updateEnabling();
    void showOptions(const TEbayOptions& o);

    std::unique_ptr<Ui::TEbayOptionFrame> m_ui;
    TEbayLists m_lists;
    TPartPropertiesFrame* m_partProperties = nullptr;
    std::array<QRadioButton*, 5> m_paidBy{};
    /** What was loaded: a choice showing no row keeps its stored value. */
    TEbayOptions m_loaded;
    /** The listing format the durations are shown for, and the duration chosen. */
    int m_format = EbayKeys::Format.defaultValue;
    QString m_duration;
    bool m_loading = false;
    QString m_mappingFile;
    QString m_categoryFile;
};

#pragma once

#include "options/general_settings.h"
#include "options/option_frame.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QTabWidget;
class TAppMod;
class TDataMod;
class UserInteraction;

namespace Ui {
class TSetupDlg;
}

/**
 * "Einstellungen": the general settings on page 0 ("Programm") and one page
 * per export format, whose index is the format number. Ok gathers what every
 * page saves into one batch and writes the settings file once; Abbrechen
 * writes nothing.
 *
 * Only the formats of the registry get a page. A page whose options cannot be
 * loaded (a support file missing or damaged) shows why instead of its
 * options and saves nothing; the other pages work as usual.
 */
class TSetupDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 200;
    static constexpr int kPageCount = 10;

    /** Makes the option page of a format number; nullptr for a page without options. */
    using FrameFactory =
        std::function<std::unique_ptr<TOptionFrame>(int formatNumber, const OptionContext& context, QWidget* parent)>;

    /** Runs the opening steps; throws AppError when the parts database cannot give the criteria or the address. */
    TSetupDlg(const TAppMod& app,
              TDataMod& data,
              UserInteraction& ui,
              QWidget* parent = nullptr,
              FrameFactory makeFrame = {});
    ~TSetupDlg() override;

    /** Makes a page current; an index that is no shown page leaves the current page as it is. */
    void SetActivePage(int pageIndex);

    QTabWidget* Pages() const;
    /** The option page loaded on a format's page, nullptr when it has none or its loading failed. */
    TOptionFrame* FrameOf(int pageIndex) const;
    /** The help context of the current page: 200 plus the page's help offset. */
    int HelpContext() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadFormatPages(const FrameFactory& makeFrame);
    void fitSideTabs();
    void showGeneral(const GeneralSettings& s);
    GeneralSettings gatherGeneral() const;
    bool checkFolders();
    void selectFolder(QLineEdit* field);
    void imagesFromDbClicked(bool checked);
    void btnOkClick();
    void btnHelpClick();

    std::unique_ptr<Ui::TSetupDlg> m_form;
    const TAppMod& m_app;
    TDataMod& m_data;
    UserInteraction& m_ui;
    OptionContext m_context;
    QList<Criterion> m_criteria;
    std::array<QComboBox*, 5> m_criterionBoxes{};
    std::array<TOptionFrame*, kPageCount> m_frames{};
    bool m_fitSideTabs = false; // no stored size: the first showing fits the side tabs
};

/**
 * Shows the settings dialog on a page (0 "Programm", else a format number)
 * and returns whether it was closed with Ok. When it cannot open, the user is
 * told why and the answer is false.
 */
bool ShowSetupDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, int page, QWidget* parent);

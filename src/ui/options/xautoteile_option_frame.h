#pragma once

#include "options/option_frame.h"
#include "options/xautoteile_options.h"

#include <memory>

namespace Ui {
class TXAutoteileOptionFrame;
}

/**
 * The page of the 3x-Autoteile format: export folder, delimiter and
 * qualifier, and the field count and line identifier of its three kinds of
 * record. Unlike the other pages it reports a default export folder that
 * cannot be made (SaveOptions throws AppError).
 */
class TXAutoteileOptionFrame : public TOptionFrame
{
    Q_OBJECT

public:
    explicit TXAutoteileOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TXAutoteileOptionFrame() override;

    void LoadOptions(const QString& section) override;
    void SaveOptions(TIniBatch& batch) override;

    TXAutoteileOptions Options() const;

private:
    void btnExportPathClick();

    std::unique_ptr<Ui::TXAutoteileOptionFrame> m_ui;
};

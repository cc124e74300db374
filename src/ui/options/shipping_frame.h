#pragma once

#include "options/option_frame.h"
#include "options/shipping_options.h"

#include <QWidget>

#include <memory>

class TIniBatch;

namespace Ui {
class TShippingFrame;
}

/**
 * The page "Versandkosten" of a format's options: whether only parts with
 * shipping costs are exported, and what happens to the others when all are.
 * What is read and written is LoadShippingOptions/SaveShippingOptions.
 */
class TShippingFrame : public QWidget
{
    Q_OBJECT

public:
    TShippingFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TShippingFrame() override;

    void LoadFromSection(const QString& section);
    void SaveToSection(TIniBatch& batch, const QString& section) const;

    ShippingOptions Options() const;
    void SetOptions(const ShippingOptions& options);

private:
    void applyControlStates();

    std::unique_ptr<Ui::TShippingFrame> m_ui;
    OptionContext m_context;
};

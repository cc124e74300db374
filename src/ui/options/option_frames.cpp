#include "options/option_frames.h"

#include "options/bmecat_option_frame.h"
#include "options/csv_option_frame.h"
#include "options/ebay_option_frame.h"
#include "options/format_registry.h"
#include "options/option_frame.h"
#include "options/xautoteile_option_frame.h"

std::unique_ptr<TOptionFrame> CreateOptionFrame(int formatNumber, const OptionContext& context, QWidget* parent)
{
    switch (formatNumber) {
    case FormatAutoScout:
        return std::make_unique<TAS24OptionFrame>(context, parent);
    case FormatMotoso:
        return std::make_unique<TMotosoOptionFrame>(context, parent);
    case FormatXAutoteile:
        return std::make_unique<TXAutoteileOptionFrame>(context, parent);
    case FormatEBay:
        return std::make_unique<TEbayOptionFrame>(context, parent);
    case FormatZedor:
        return std::make_unique<TZedorOptionFrame>(context, parent);
    case FormatAutoteilePlus:
        return std::make_unique<TATPOptionFrame>(context, parent);
    case FormatTeilehaber:
        return std::make_unique<TthOptionFrame>(context, parent);
    case FormatATM:
        return std::make_unique<TATMOptionFrame>(context, parent);
    default:
        break;
    }
    return nullptr;
}

#include "options/option_frames.h"

#include "options/csv_option_frame.h"
#include "options/format_registry.h"
#include "options/option_frame.h"
#include "options/xautoteile_option_frame.h"

std::unique_ptr<TOptionFrame> CreateOptionFrame(int formatNumber, const OptionContext& context, QWidget* parent)
{
    switch (formatNumber) {
    case FormatXAutoteile:
        return std::make_unique<TXAutoteileOptionFrame>(context, parent);
    case FormatTeilehaber:
        return std::make_unique<TthOptionFrame>(context, parent);
    case FormatATM:
        return std::make_unique<TATMOptionFrame>(context, parent);
    default:
        break;
    }
    return nullptr;
}

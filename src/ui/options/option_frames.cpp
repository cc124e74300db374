/*
 * Maps a format number to its option page: the format registry's traits for that number choose
 * which frame class is built with the shared context and parent. The caller owns the returned
 * frame. A page kind of None, or any kind without a case here, gives nullptr, which means the
 * format has no option page.
 */
#include "options/option_frames.h"

#include "options/bmecat_option_frame.h"
#include "options/csv_option_frame.h"
#include "options/ebay_option_frame.h"
#include "options/format_table.h"
#include "options/option_frame.h"
#include "options/xautoteile_option_frame.h"

std::unique_ptr<TOptionFrame> CreateOptionFrame(int formatNumber, const OptionContext& context, QWidget* parent)
{
    // Each case builds a new frame for the kind that FormatTraitsOf reports, so the page depends
    // only on the registry entry and not on the number itself.
    switch (FormatTraitsOf(formatNumber).optionPage) {
    case OptionPageKind::AutoScout:
        return std::make_unique<TAS24OptionFrame>(context, parent);
    case OptionPageKind::Motoso:
        return std::make_unique<TMotosoOptionFrame>(context, parent);
    case OptionPageKind::XAutoteile:
        return std::make_unique<TXAutoteileOptionFrame>(context, parent);
    case OptionPageKind::EBay:
        return std::make_unique<TEbayOptionFrame>(context, parent);
    case OptionPageKind::Zedor:
        return std::make_unique<TZedorOptionFrame>(context, parent);
    case OptionPageKind::AutoteilePlus:
        return std::make_unique<TATPOptionFrame>(context, parent);
    case OptionPageKind::Teilehaber:
        return std::make_unique<TthOptionFrame>(context, parent);
    case OptionPageKind::ATM:
        return std::make_unique<TATMOptionFrame>(context, parent);
    case OptionPageKind::None:
        break;
    }
    // Reached for OptionPageKind::None and for any kind that has no case above.
    return nullptr;
}

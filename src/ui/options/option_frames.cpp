#include "options/option_frames.h"

#include "options/format_registry.h"
#include "options/option_frame.h"

std::unique_ptr<TOptionFrame> CreateOptionFrame(int formatNumber, const OptionContext& context, QWidget* parent)
{
    switch (formatNumber) {
    default:
        break;
    }
    (void)context;
    (void)parent;
    return nullptr;
}

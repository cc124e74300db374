#include "options/option_frame.h"

TOptionFrame::TOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_tag(formatNumber)
{
}

#pragma once

#include <memory>

class QWidget;
class TOptionFrame;
struct OptionContext;

/**
 * The option page of a format number (the settings dialog's page index);
 * nullptr for a number without options (Renet) or outside the registry's
 * numbers.
 */
std::unique_ptr<TOptionFrame> CreateOptionFrame(int formatNumber, const OptionContext& context, QWidget* parent);

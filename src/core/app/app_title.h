#pragma once

/** The application's title: the main window's caption and the name the program is known by. */
inline constexpr char16_t kApplicationTitle[] = u"Holvine Portelo";

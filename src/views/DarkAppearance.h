#pragma once

#include <QColor>

// Whether the desktop runs a dark colour scheme. Qt 6.4 offers no query for the scheme itself,
// so the application palette's window colour decides: darker than mid-grey counts as dark.
class DarkAppearance
{
public:
    static bool IsDark();
    // The desktop's window background colour (the application palette's, not a widget's own).
    static QColor WindowBackground();
};

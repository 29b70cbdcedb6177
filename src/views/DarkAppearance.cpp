/*
 * Reads the active window colour from the application palette; a lightness below 128 (of 255)
 * counts as dark.
 */
#include "DarkAppearance.h"

#include <QGuiApplication>
#include <QPalette>

bool DarkAppearance::IsDark()
{
    return WindowBackground().lightness() < 128;
}

QColor DarkAppearance::WindowBackground()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

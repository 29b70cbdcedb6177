#pragma once

#include <QGuiApplication>
#include <QPalette>

// Restores the application palette when a test has changed it.
class PaletteScope
{
public:
    PaletteScope()
        : mSaved(QGuiApplication::palette())
    {
    }
    ~PaletteScope() { QGuiApplication::setPalette(mSaved); }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette mSaved;
};

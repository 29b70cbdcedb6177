/*
 * Uses the named family when the font database has it, otherwise the system fixed-width font, and
 * sets the pixel size on either one.
 */
#include "MonospaceFont.h"

#include <QFontDatabase>

QFont MonospaceFont::Named(const QString &family, int pixelSize)
{
    QFont font;
    if (QFontDatabase::hasFamily(family))
        font = QFont(family);
    else
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

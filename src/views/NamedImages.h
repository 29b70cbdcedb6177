#pragma once

#include <QPixmap>
#include <QString>

// The application's twelve pictures, looked up by name in the resources (":/images/<name>").
// A picture that is found is kept for the rest of the run, so every caller gets the same
// picture (same cacheKey()); a name that is not found yields a null pixmap and is looked up
// again on its next use.
class NamedImages
{
public:
    static QPixmap word_wrap();
    static QPixmap undo();
    static QPixmap cell_clear();
    static QPixmap logo();
    static QPixmap control_power_blue();
    static QPixmap folder_blue();
    static QPixmap file_save_as();
    static QPixmap encode();
    static QPixmap decode();
    static QPixmap info_rhombus();
    static QPixmap size_grip();
    static QPixmap hash();

    // The lookup behind the twelve operations above, for any name.
    static QPixmap byName(const QString &name);
    // How many times the resources have been searched so far (cache misses).
    static int lookupCount();
};

#pragma once

#include <QFont>
#include <QString>

// The fonts the editor areas and the hash window show text in. The named families come from
// another desktop and are rarely installed here; without them the system's fixed-width font
// stands in, so the text keeps its columns instead of falling back to a proportional face.
class MonospaceFont
{
public:
    static QFont Named(const QString &family, int pixelSize);
};

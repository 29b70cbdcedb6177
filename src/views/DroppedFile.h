#pragma once

#include <QString>

class QMimeData;

// What a drag offers the views: the first dragged item, when that item is a local file of a
// type the views accept ("All Files (*.*)"). Further items of a drag of several are ignored.
class DroppedFile
{
public:
    // The local path of the first item; empty when the drag carries no file there, or when
    // the file-type set is not built yet.
    static QString FirstPath(const QMimeData *data);
};

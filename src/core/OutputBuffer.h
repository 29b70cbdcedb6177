#pragma once

#include <QByteArray>

// Allocates the output of a codec in one piece, its bytes left unset for the codec to write.
class OutputBuffer
{
public:
    // Large buffers are backed by huge pages where the system offers them: touching fresh
    // memory page by page can cost more than the encoding itself.
    static QByteArray allocate(qsizetype size);
};

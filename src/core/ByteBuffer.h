#pragma once

#include <QByteArray>

#include <memory>

// The data Vexlor works on. Once stored, a buffer is never changed: every change of the data
// makes a new buffer, so the undo history and the window can share one without copying.
// A null ByteBuffer is "no buffer at all", distinct from an empty one.
using ByteBuffer = std::shared_ptr<const QByteArray>;

inline ByteBuffer makeBuffer(QByteArray bytes)
{
    return std::make_shared<const QByteArray>(std::move(bytes));
}

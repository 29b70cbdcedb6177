#pragma once

#include "ByteBuffer.h"
#include "TextEncoding.h"

#include <QByteArray>

#include <optional>

// A buffer about to become the window's data, with what showing it takes, worked out before
// anything changes: a command that runs out of memory on large data then stops with the data,
// the views and the undo history as they were.
struct BufferView
{
    enum class Show {
        AsData, // binary data as the notice, text in its recognised encoding
        // As text whatever the bytes: an encoded result, which is ASCII by construction and so
        // shown as UTF-8 without reading it once more (a 4 MB input gives 10 to 12 MB of URL
        // or hex text, each further pass over which the user waits for).
        AsText,
    };

    ByteBuffer buffer;
    bool binary = false; // shown as the binary-data notice
    // The recognised encoding of text; none keeps the current one.
    std::optional<TextEncoding> encoding;
    QByteArray text; // the editor's text (UTF-8) for text

    static BufferView Prepare(ByteBuffer buffer, Show show = Show::AsData);
    // The empty buffer and the empty editor that clearing leaves; the encoding stays.
    static BufferView Cleared();
};

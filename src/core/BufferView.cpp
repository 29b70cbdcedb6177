/*
 * Prepare does the costly work of showing a buffer before the window changes: it decides whether
 * the bytes are binary, recognises their encoding and converts them to UTF-8. Cleared gives the
 * empty state that clearing leaves.
 */
#include "BufferView.h"

#include "DataClassification.h"
#include "EncodingRecognizer.h"
#include "TextConverter.h"

BufferView BufferView::Prepare(ByteBuffer buffer, Show show)
{
    BufferView view;
    if (show == Show::AsText && buffer) {
        // What recognition gives for ASCII: valid UTF-8, taken as it is.
        Q_ASSERT(EncodingRecognizer::Recognize(*buffer).kind() == TextEncoding::Kind::Utf8);
        view.encoding = TextEncoding(TextEncoding::Kind::Utf8);
        view.text = *buffer;
        view.buffer = std::move(buffer);
        return view;
    }
    // A null buffer also reaches here from AsText; it is never binary and gets no encoding or
    // text.
    view.binary = show == Show::AsData && DataClassification::IsBinaryData(buffer);
    if (!view.binary && buffer) {
        view.encoding = EncodingRecognizer::Recognize(*buffer);
        view.text = TextConverter::toUtf8(*buffer, *view.encoding);
    }
    view.buffer = std::move(buffer);
    return view;
}

BufferView BufferView::Cleared()
{
    BufferView view;
    view.buffer = makeBuffer(QByteArray());
    return view;
}

#pragma once

#include "ByteBuffer.h"
#include "TextEncoding.h"

#include <QObject>
#include <QString>

// The main window's data: the byte buffer, its text encoding and its presumed file type, and
// the steps that connect them to the undo history. It knows nothing of widgets; the window
// shows what the signals report.
class BufferModel : public QObject
{
    Q_OBJECT
public:
    explicit BufferModel(QObject *parent = nullptr);

    // No buffer until the first store; afterwards always one, possibly empty.
    ByteBuffer RawData() const { return mRawData; }
    // Stores the very object given (no buffer stores a new empty one) and reports its size.
    void setRawData(ByteBuffer buffer);

    bool IsBinaryData() const;
    bool HasBOM() const;

    TextEncoding Encoding() const { return mEncoding; }
    void setEncoding(const TextEncoding &encoding) { mEncoding = encoding; }

    QString DetectedFileType() const { return mDetectedFileType; }
    QString DetectedFileTypeExt() const { return mDetectedFileTypeExt; }
    // Presumes the buffer's file type from its first bytes.
    void DetectBinaryFileType();

    // Recognises the encoding of `bytes`, makes it the current encoding, reports its label, and
    // returns the text as UTF-8 for the editor.
    QByteArray HandleEncoding(const QByteArray &bytes);
    // Makes a recognised encoding the current one and names it (the second half of
    // HandleEncoding, for callers that recognised and converted the text beforehand).
    void ApplyEncoding(const TextEncoding &encoding);

    // Puts the current buffer into the shared undo history (nothing before the first store).
    void UndoStore();
    // Makes the newest snapshot the buffer; false, changing nothing, when there is none.
    bool UndoRecall();

    // "Untitled." and the detected extension for binary data, "Untitled.txt" for text.
    QString ProposedSaveName() const;

signals:
    void BufferBytesChanged(qint64 size);
    void EncodingTextChanged(const QString &label);

private:
    ByteBuffer mRawData;
    TextEncoding mEncoding;
    QString mDetectedFileType = QStringLiteral("Text");
    QString mDetectedFileTypeExt = QStringLiteral("txt");
};

#pragma once

#include "ByteBuffer.h"
#include "TextEncoding.h"

#include <QObject>
#include <QString>

#include <functional>

// The main window's data: the byte buffer, its text encoding and its presumed file type, and
// the steps that connect them to the undo history. It knows nothing of widgets; the window
// shows what the signals report.
class BufferModel : public QObject
{
    Q_OBJECT
public:
    explicit BufferModel(QObject *parent = nullptr);

    // No buffer until the first store; afterwards always one, possibly empty. Reading takes
    // bytes still owed by setRawDataFrom() first.
    ByteBuffer RawData() const;
    // Stores the very object given (no buffer stores a new empty one) and reports its size.
    void setRawData(ByteBuffer buffer);
    // Stores the bytes that `take` gives, `size` of them, without asking for them yet: they are
    // taken once, when the buffer is first read. The size is reported now. Edits call this on
    // every key, and holding the editor's text on each one would make its next edit copy it.
    // The owner calls TakePendingBytes() before the bytes `take` gives could change otherwise.
    void setRawDataFrom(qint64 size, std::function<QByteArray()> take);
    // Makes owed bytes the buffer now: the one place where they become one.
    void TakePendingBytes() const;
    // The buffer's size without taking owed bytes; -1 before the first store.
    qint64 RawDataSize() const;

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
    // Taking owed bytes changes what the buffer holds in memory, not what it is.
    mutable ByteBuffer mRawData;
    mutable std::function<QByteArray()> mPending;
    qint64 mPendingSize = 0;
    TextEncoding mEncoding;
    QString mDetectedFileType = QStringLiteral("Text");
    QString mDetectedFileTypeExt = QStringLiteral("txt");
};

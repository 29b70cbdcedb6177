/*
 * The buffer is held either as stored bytes or as a promise of bytes from a callback. RawData, and
 * every member that reads through it (IsBinaryData, HasBOM, DetectBinaryFileType, UndoStore,
 * ProposedSaveName), first turns a promise into a buffer. setRawData and setRawDataFrom each
 * replace whichever form was held and emit BufferBytesChanged. Encoding changes that go through
 * ApplyEncoding emit the new label, and undo runs through the UndoManager singleton.
 */
#include "BufferModel.h"

#include "DataClassification.h"
#include "EncodingRecognizer.h"
#include "FileTypeDetector.h"
#include "TextConverter.h"
#include "UndoManager.h"

BufferModel::BufferModel(QObject *parent)
    : QObject(parent)
{
}

ByteBuffer BufferModel::RawData() const
{
    TakePendingBytes();
    return mRawData;
}

void BufferModel::setRawData(ByteBuffer buffer)
{
    // The owed callback goes first: left in place, the next read would take its older bytes over
    // the buffer stored here.
    mPending = nullptr;
    mRawData = buffer ? std::move(buffer) : makeBuffer(QByteArray());
    emit BufferBytesChanged(qint64(mRawData->size()));
}

void BufferModel::setRawDataFrom(qint64 size, std::function<QByteArray()> take)
{
    mPending = std::move(take);
    mPendingSize = size;
    mRawData.reset(); // the bytes it held are no longer the buffer
    emit BufferBytesChanged(size);
}

void BufferModel::TakePendingBytes() const
{
    if (!mPending)
        return;
    // Built before anything changes: should memory run out, the bytes are still owed.
    ByteBuffer taken = makeBuffer(mPending());
    mRawData = std::move(taken);
    mPending = nullptr;
}

qint64 BufferModel::RawDataSize() const
{
    if (mPending)
        return mPendingSize;
    // After setRawData there is always a buffer, so -1 only means nothing was ever stored.
    return mRawData ? qint64(mRawData->size()) : -1;
}

bool BufferModel::IsBinaryData() const
{
    return DataClassification::IsBinaryData(RawData());
}

bool BufferModel::HasBOM() const
{
    return DataClassification::HasBOM(RawData());
}

void BufferModel::DetectBinaryFileType()
{
    const ByteBuffer buffer = RawData();
    const FileTypeGuess guess
        = FileTypeDetector::Detect(buffer ? QByteArrayView(*buffer) : QByteArrayView());
    mDetectedFileType = guess.label;
    mDetectedFileTypeExt = guess.extension;
}

QByteArray BufferModel::HandleEncoding(const QByteArray &bytes)
{
    ApplyEncoding(EncodingRecognizer::Recognize(bytes));
    return TextConverter::toUtf8(bytes, mEncoding);
}

void BufferModel::ApplyEncoding(const TextEncoding &encoding)
{
    mEncoding = encoding;
    emit EncodingTextChanged(mEncoding.label());
}

void BufferModel::UndoStore()
{
    // Reading through RawData takes owed bytes first, so the snapshot holds the editor's latest
    // text.
    if (const ByteBuffer buffer = RawData())
        UndoManager::This().Store(buffer);
}

bool BufferModel::UndoRecall()
{
    UndoManager &history = UndoManager::This();
    if (history.Count() < 1)
        return false;
    // setRawData emits the restored buffer's size, so the window updates as it would for any other
    // store.
    setRawData(history.GetLast());
    return true;
}

QString BufferModel::ProposedSaveName() const
{
    // IsBinaryData reads through RawData, so asking for a name also takes any owed bytes.
    return QStringLiteral("Untitled.")
        + (IsBinaryData() ? mDetectedFileTypeExt : QStringLiteral("txt"));
}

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

void BufferModel::setRawData(ByteBuffer buffer)
{
    mRawData = buffer ? std::move(buffer) : makeBuffer(QByteArray());
    emit BufferBytesChanged(qint64(mRawData->size()));
}

bool BufferModel::IsBinaryData() const
{
    return DataClassification::IsBinaryData(mRawData);
}

bool BufferModel::HasBOM() const
{
    return DataClassification::HasBOM(mRawData);
}

void BufferModel::DetectBinaryFileType()
{
    const FileTypeGuess guess
        = FileTypeDetector::Detect(mRawData ? QByteArrayView(*mRawData) : QByteArrayView());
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
    if (mRawData)
        UndoManager::This().Store(mRawData);
}

bool BufferModel::UndoRecall()
{
    UndoManager &history = UndoManager::This();
    if (history.Count() < 1)
        return false;
    setRawData(history.GetLast());
    return true;
}

QString BufferModel::ProposedSaveName() const
{
    return QStringLiteral("Untitled.")
        + (IsBinaryData() ? mDetectedFileTypeExt : QStringLiteral("txt"));
}

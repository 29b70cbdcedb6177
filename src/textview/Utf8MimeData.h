#pragma once

#include <QByteArray>
#include <QMimeData>

// Plain text held as UTF-8 bytes, converted to a QString only when a reader asks for it.
class Utf8MimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit Utf8MimeData(QByteArray utf8);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray mUtf8;
};

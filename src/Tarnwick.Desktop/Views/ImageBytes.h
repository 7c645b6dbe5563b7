#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>

namespace Tarnwick::Desktop {

// Image-file bytes to a picture: a non-empty byte array that decodes gives the picture;
// anything else (nothing, an empty array, another type, bytes that are no image) gives a null
// image, never a failure.
class ImageBytes
{
public:
    static QImage Convert(const QVariant &value);
};

// A picture given as image-file bytes, fitted into the item with its proportions kept. Nothing is
// drawn for bytes that are not a picture.
class BytesImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ Bytes WRITE SetBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool valid READ IsValid NOTIFY bytesChanged)

public:
    explicit BytesImage(QQuickItem *parent = nullptr);

    QByteArray Bytes() const { return m_bytes; }
    void SetBytes(const QByteArray &bytes);
    bool IsValid() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void bytesChanged();

private:
    QByteArray m_bytes;
    QImage m_image;
};

} // namespace Tarnwick::Desktop

#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQmlIntegration>

namespace Tarnwick::Desktop {

// Image-file bytes to a picture: a non-empty byte array that decodes gives the picture;
// anything else (nothing, an empty array, another type, bytes that are no image) gives a null
// image, never a failure.
class ImageBytes
{
public:
    static QImage Convert(const QVariant &value);
};

// An item that draws a picture given as image-file bytes; how it is drawn is the subclass's.
// Nothing is drawn for bytes that are not a picture.
class BytesPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QByteArray bytes READ Bytes WRITE SetBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool valid READ IsValid NOTIFY bytesChanged)

public:
    explicit BytesPicture(QQuickItem *parent = nullptr);

    QByteArray Bytes() const { return m_bytes; }
    void SetBytes(const QByteArray &bytes);
    bool IsValid() const { return !m_image.isNull(); }

signals:
    void bytesChanged();

protected:
    const QImage &Image() const { return m_image; }
    // Where the picture goes, centred in the item: whole (KeepAspectRatio) or filling it with the
    // longer side cropped (KeepAspectRatioByExpanding). Empty when there is nothing to draw.
    QRectF Placed(Qt::AspectRatioMode mode) const;

private:
    QByteArray m_bytes;
    QImage m_image;
};

// A picture given as image-file bytes, fitted into the item with its proportions kept.
// The base is named in full: the QML type registrar does not look it up in the namespace.
class BytesImage : public Tarnwick::Desktop::BytesPicture
{
    Q_OBJECT
    QML_ELEMENT

public:
    using BytesPicture::BytesPicture;

    void paint(QPainter *painter) override;
};

} // namespace Tarnwick::Desktop

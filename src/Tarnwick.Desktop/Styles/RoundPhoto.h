#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>

namespace Tarnwick::Desktop {

// A picture given as image-file bytes, cut to a circle and filling it uniformly (the longer
// side is cropped). Nothing is drawn for bytes that are not a picture.
class RoundPhoto : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ Bytes WRITE SetBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool valid READ IsValid NOTIFY bytesChanged)

public:
    explicit RoundPhoto(QQuickItem *parent = nullptr);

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

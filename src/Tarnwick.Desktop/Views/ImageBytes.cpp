#include "ImageBytes.h"

#include <QPainter>

namespace Tarnwick::Desktop {

QImage ImageBytes::Convert(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

BytesPicture::BytesPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BytesPicture::SetBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    m_image = ImageBytes::Convert(QVariant(bytes));
    emit bytesChanged();
    update();
}

QRectF BytesPicture::Placed(Qt::AspectRatioMode mode) const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QSizeF placed = QSizeF(m_image.size()).scaled(size(), mode);
    return QRectF((width() - placed.width()) / 2, (height() - placed.height()) / 2, placed.width(), placed.height());
}

void BytesImage::paint(QPainter *painter)
{
    const QRectF target = Placed(Qt::KeepAspectRatio);
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, Image());
}

} // namespace Tarnwick::Desktop

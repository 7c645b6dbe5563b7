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

BytesImage::BytesImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BytesImage::SetBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    m_image = ImageBytes::Convert(QVariant(bytes));
    emit bytesChanged();
    update();
}

void BytesImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->drawImage(target, m_image);
}

} // namespace Tarnwick::Desktop

#pragma once

#include "Tarnwick.Assistant/AssistantRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace Tarnwick::Desktop {

// One image attached to a question or shown with a sent one. Never changes after it is made.
class AssistantImageViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation when an image is attached.")
    Q_PROPERTY(QByteArray bytes READ Bytes CONSTANT)
    Q_PROPERTY(QString sizeText READ SizeText CONSTANT)
    Q_PROPERTY(QString mediaType READ MediaType CONSTANT)

public:
    AssistantImageViewModel(const QString &mediaType, QByteArray bytes, QObject *parent = nullptr);

    // The media type and the bytes in base64, as sent.
    const Assistant::AssistantImage &Image() const { return m_image; }
    QByteArray Bytes() const { return m_bytes; }
    QString MediaType() const { return m_image.MediaType; }

    // Whole kilobytes up to 999,999 bytes, then megabytes with one decimal at most (decimal units).
    QString SizeText() const;

private:
    Assistant::AssistantImage m_image;
    QByteArray m_bytes;
};

} // namespace Tarnwick::Desktop

#include "AssistantImageViewModel.h"

#include "Tarnwick.Assistant/AssistantImages.h"

namespace Tarnwick::Desktop {

AssistantImageViewModel::AssistantImageViewModel(const QString &mediaType, QByteArray bytes, QObject *parent)
    : QObject(parent), m_image{mediaType, QString::fromLatin1(bytes.toBase64())}, m_bytes(std::move(bytes))
{
}

QString AssistantImageViewModel::SizeText() const
{
    const qint64 count = m_bytes.size();
    if (count > 999'999)
        return Assistant::AssistantImages::Megabytes(count) + QStringLiteral(" MB");
    return QString::number(count / 1000) + QStringLiteral(" KB");
}

} // namespace Tarnwick::Desktop

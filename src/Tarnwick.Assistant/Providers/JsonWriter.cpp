#include "JsonWriter.h"

#include "Tarnwick.Assistant/JsonText.h"

namespace Tarnwick::Assistant::Providers {

void JsonWriter::BeforeValue()
{
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (!m_filled.empty()) {
        if (m_filled.back())
            m_text += QLatin1Char(',');
        m_filled.back() = true;
    }
}

void JsonWriter::BeginObject()
{
    BeforeValue();
    m_text += QLatin1Char('{');
    m_filled.push_back(false);
}

void JsonWriter::EndObject()
{
    m_text += QLatin1Char('}');
    m_filled.pop_back();
}

void JsonWriter::BeginArray()
{
    BeforeValue();
    m_text += QLatin1Char('[');
    m_filled.push_back(false);
}

void JsonWriter::EndArray()
{
    m_text += QLatin1Char(']');
    m_filled.pop_back();
}

void JsonWriter::Name(QLatin1StringView name)
{
    BeforeValue();
    m_text += JsonText::Quote(QString(name));
    m_text += QLatin1Char(':');
    m_afterName = true;
}

void JsonWriter::String(const QString &text)
{
    BeforeValue();
    m_text += JsonText::Quote(text);
}

void JsonWriter::Number(qint64 number)
{
    BeforeValue();
    m_text += QString::number(number);
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_text += value ? QLatin1String("true") : QLatin1String("false");
}

void JsonWriter::Null()
{
    BeforeValue();
    m_text += QLatin1String("null");
}

void JsonWriter::Raw(QStringView json)
{
    BeforeValue();
    m_text += json;
}

} // namespace Tarnwick::Assistant::Providers

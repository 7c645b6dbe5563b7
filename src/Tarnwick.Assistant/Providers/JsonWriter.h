#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Tarnwick::Assistant::Providers {

// Writes compact JSON in one pass, members in the order they are written, strings escaped as
// JsonText does. The caller keeps the nesting right.
class JsonWriter
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();

    // The name of the next member of the object being written.
    void Name(QLatin1StringView name);

    void String(const QString &text);
    void Number(qint64 number);
    void Bool(bool value);
    void Null();
    // Text that is JSON already, written as it stands.
    void Raw(QStringView json);

    // A member with a string value.
    void Member(QLatin1StringView name, const QString &text)
    {
        Name(name);
        String(text);
    }

    const QString &Text() const { return m_text; }

private:
    void BeforeValue();

    QString m_text;
    // Per open object or array: whether it holds an element yet.
    std::vector<bool> m_filled;
    bool m_afterName = false;
};

} // namespace Tarnwick::Assistant::Providers

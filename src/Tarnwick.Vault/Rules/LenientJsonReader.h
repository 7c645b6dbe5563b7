#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace Tarnwick::Vault {

// A fault in a JSON text: what is wrong, where it lies, and the JSON path of the value that
// was being read ("$.vault.secrets['db-*'].allowed[2]"; empty before the first value began).
class LenientJsonException : public Core::Error
{
public:
    LenientJsonException(const QString &description, int line, int column, const QString &path);

    const QString &Description() const { return m_description; }
    int Line() const { return m_line; }     // from 1
    int Column() const { return m_column; } // from 1, in UTF-16 units
    const QString &Path() const { return m_path; }

private:
    QString m_description;
    int m_line;
    int m_column;
    QString m_path;
};

// A pull reader over JSON text written by hand: it skips // and /* */ comments, takes a comma
// after the last element of an object or array, and ignores a leading byte-order mark. Names
// are handed out as written; matching them is the caller's business. Nesting deeper than
// MaxDepth is refused, so a hostile text cannot exhaust the stack of a reader built on it.
// Every failure is a LenientJsonException at the current place and path.
class LenientJsonReader
{
public:
    static constexpr int MaxDepth = 64;

    enum class Kind
    {
        Object,
        Array,
        String,
        Number,
        True,
        False,
        Null,
    };

    // The text must outlive the reader.
    explicit LenientJsonReader(QStringView text);

    // The kind of the next value, which stays unread.
    Kind Peek();
    void BeginObject();
    // The name of the next property of the object begun last, or none at its end (which it
    // then leaves). The property's value must be read or skipped before the next call.
    std::optional<QString> NextProperty();
    void BeginArray();
    // Whether the array begun last has another element; false at its end (which it leaves).
    bool NextElement();
    QString ReadString();
    bool ReadBool();
    void Skip();
    // After the top-level value: only white space and comments may follow.
    void ReadEnd();

    // Fails at the start of the next value, naming the path of the value being read.
    [[noreturn]] void Fail(const QString &description);
    static QString DescribeKind(Kind kind);

private:
    struct Frame
    {
        bool isArray = false;
        bool started = false; // an element or a property has been seen
        QString name;         // the current property's name, as written
        int index = -1;       // the current element's index
    };

    QString Path() const;
    [[noreturn]] void FailAt(qsizetype position, const QString &description);
    void SkipSpace();
    QChar Current() const;
    void Push(bool isArray);
    QString ScanString();
    void ScanNumber();
    void ScanLiteral(QStringView literal);
    void SkipValue(int depth);

    QStringView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
    qsizetype m_lineStart = 0;
    bool m_rootBegun = false;
    std::vector<Frame> m_frames;
};

} // namespace Tarnwick::Vault

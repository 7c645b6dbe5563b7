#include "RulesFileReader.h"

#include "LenientJsonReader.h"
#include "RulesValidation.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>

#include <exception>

namespace Tarnwick::Vault {

namespace {

using Kind = LenientJsonReader::Kind;

// Property names match without regard to case, as users write them in any case.
bool Is(const QString &name, QLatin1StringView expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// A null stands for the property's default, as if it were absent.
bool TakeNull(LenientJsonReader &reader)
{
    if (reader.Peek() != Kind::Null)
        return false;
    reader.Skip();
    return true;
}

bool ReadFlag(LenientJsonReader &reader)
{
    return TakeNull(reader) ? false : reader.ReadBool();
}

std::optional<SecretRule> ReadRule(LenientJsonReader &reader)
{
    if (TakeNull(reader))
        return std::nullopt;
    SecretRule rule;
    reader.BeginObject();
    while (const auto name = reader.NextProperty()) {
        if (Is(*name, QLatin1StringView("required"))) {
            rule.Required = ReadFlag(reader);
        } else if (Is(*name, QLatin1StringView("differs"))) {
            rule.Differs = ReadFlag(reader);
        } else if (Is(*name, QLatin1StringView("pattern"))) {
            rule.Pattern = TakeNull(reader) ? std::nullopt : std::optional<QString>(reader.ReadString());
        } else if (Is(*name, QLatin1StringView("allowed"))) {
            if (TakeNull(reader)) {
                rule.Allowed.reset();
                continue;
            }
            // A null entry could never equal a value; it is refused rather than read as "".
            std::vector<QString> allowed;
            reader.BeginArray();
            while (reader.NextElement())
                allowed.push_back(reader.ReadString());
            rule.Allowed = std::move(allowed);
        } else {
            reader.Skip();
        }
    }
    return rule;
}

std::vector<std::pair<QString, std::optional<SecretRule>>> ReadSecrets(LenientJsonReader &reader)
{
    std::vector<std::pair<QString, std::optional<SecretRule>>> secrets;
    if (TakeNull(reader))
        return secrets;
    // A key written twice (exactly) is one entry of the map: the later rule in the earlier place.
    QHash<QString, std::size_t> positions;
    reader.BeginObject();
    while (auto key = reader.NextProperty()) {
        std::optional<SecretRule> rule = ReadRule(reader);
        const auto found = positions.constFind(*key);
        if (found != positions.constEnd()) {
            secrets[*found].second = std::move(rule);
        } else {
            positions.insert(*key, secrets.size());
            secrets.emplace_back(std::move(*key), std::move(rule));
        }
    }
    return secrets;
}

std::vector<std::optional<QString>> ReadIgnore(LenientJsonReader &reader)
{
    std::vector<std::optional<QString>> ignore;
    if (TakeNull(reader))
        return ignore;
    reader.BeginArray();
    while (reader.NextElement())
        ignore.push_back(TakeNull(reader) ? std::nullopt : std::optional<QString>(reader.ReadString()));
    return ignore;
}

std::optional<VaultRulesSection> ReadSection(LenientJsonReader &reader)
{
    if (TakeNull(reader))
        return std::nullopt;
    VaultRulesSection section;
    reader.BeginObject();
    while (const auto name = reader.NextProperty()) {
        if (Is(*name, QLatin1StringView("secrets")))
            section.Secrets = ReadSecrets(reader);
        else if (Is(*name, QLatin1StringView("ignore")))
            section.Ignore = ReadIgnore(reader);
        else
            reader.Skip();
    }
    return section;
}

void ThrowIfStopped(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw Core::OperationCanceled();
}

QString Decode(const QByteArray &bytes)
{
    // A byte-order mark decides the encoding (and is dropped); without one the text is UTF-8,
    // with invalid sequences replaced rather than refused.
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

VaultRulesDocument RulesFileReader::ReadDocument(QStringView text)
{
    LenientJsonReader reader(text);
    VaultRulesDocument document;
    if (!TakeNull(reader)) {
        const Kind kind = reader.Peek();
        if (kind != Kind::Object)
            reader.Fail(QStringLiteral("a rules file holds one object, not ") + LenientJsonReader::DescribeKind(kind));
        reader.BeginObject();
        while (const auto name = reader.NextProperty()) {
            if (Is(*name, QLatin1StringView("vault")))
                document.Vault = ReadSection(reader);
            else
                reader.Skip();
        }
    }
    reader.ReadEnd();
    return document;
}

VaultRules RulesFileReader::Parse(QStringView text, const QString &source)
{
    VaultRulesDocument document;
    try {
        document = ReadDocument(text);
    } catch (const LenientJsonException &e) {
        const QString where = e.Path().isEmpty() ? QStringLiteral("the start of the file") : e.Path();
        std::throw_with_nested(VaultRulesException(source + QStringLiteral(" line ") + QString::number(e.Line()) +
                                                   QStringLiteral(": not valid rules JSON at ") + where +
                                                   QLatin1Char('.')));
    }
    // Patterns are compiled in file order up to the first null rule, which building the rules
    // refuses: whichever fault comes first in the file is the one reported.
    if (document.Vault) {
        for (const auto &[key, rule] : document.Vault->Secrets) {
            if (!rule)
                break;
            RulePatterns::Compile(key, rule->Pattern, source);
        }
    }
    return VaultRules::FromDocument(document, source);
}

QCoro::Task<VaultRules> RulesFileReader::LoadAsync(QString path, std::stop_token stop)
{
    ThrowIfStopped(stop);
    auto unreadable = [&path](const QString &reason) {
        return RulesFileReadException(path + QStringLiteral(": the rules file cannot be read (") + reason +
                                      QStringLiteral(")."));
    };
    // Opening a folder succeeds on some systems and then reads nothing; it is no rules file.
    if (QFileInfo(path).isDir())
        throw unreadable(QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.errorString());
    // A file picked by mistake (a log, a disk image, a device) must not take all memory: one
    // byte more than the limit tells that it is too large, whatever size it claims.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw unreadable(file.errorString());
    if (bytes.size() > MaxFileBytes)
        throw unreadable(
            QStringLiteral("it is larger than %1 MiB, too large for a rules file").arg(MaxFileBytes >> 20));
    file.close();
    ThrowIfStopped(stop);
    const QString text = Decode(bytes);
    co_return Parse(text, path);
}

QCoro::Task<VaultRules> RulesFileReader::LoadOptionalAsync(std::optional<QString> path, std::stop_token stop)
{
    if (!path)
        co_return VaultRules::Empty();
    // A blank name could still name a file in the working folder; the settings never mean it.
    if (path->trimmed().isEmpty() || !QFileInfo(*path).isFile())
        throw RulesFileNotFoundException(QStringLiteral("Rules file not found: ") + *path);
    co_return co_await LoadAsync(*path, stop);
}

} // namespace Tarnwick::Vault

#pragma once

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Vault/VaultRules.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>

#include <optional>
#include <stop_token>

namespace Tarnwick::Vault {

// The rules file named in the settings does not exist (or the name is empty or blank).
class RulesFileNotFoundException : public Core::Error
{
public:
    using Core::Error::Error;
};

// The rules file exists but cannot be read: no access, a folder, or far too large.
class RulesFileReadException : public Core::Error
{
public:
    using Core::Error::Error;
};

// Reads the rules file `tarnwick.json` into a VaultRules. The file is only ever read.
class RulesFileReader
{
public:
    // Far beyond any hand-written rules file; a larger file fails as unreadable.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // The empty rules for an absent path; otherwise LoadAsync, after a check that the path
    // names an existing file. An empty or blank path names none.
    static QCoro::Task<VaultRules> LoadOptionalAsync(std::optional<QString> path, std::stop_token stop = {});

    // Reads the whole file as UTF-8 (or as the byte-order mark says) and parses it; the path as
    // given begins every message. Fails with RulesFileReadException, VaultRulesException or
    // Core::OperationCanceled.
    static QCoro::Task<VaultRules> LoadAsync(QString path, std::stop_token stop = {});

    // Parses the text of a rules file and compiles its patterns; the first fault fails it with
    // a VaultRulesException whose message begins with `source`. A fault of the JSON text or of a
    // pattern is nested in it (std::rethrow_if_nested) as a LenientJsonException or a
    // RulePatternException.
    static VaultRules Parse(QStringView text, const QString &source);

    // The file's content as read, nothing compiled or checked beyond the JSON and its types.
    // Fails with LenientJsonException.
    static VaultRulesDocument ReadDocument(QStringView text);
};

} // namespace Tarnwick::Vault

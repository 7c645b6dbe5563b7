#include "KeyVaultActions.h"

#include "CompareViewModel.h"
#include "MainViewModel.h"
#include "VaultChoiceViewModel.h"
#include "VaultListViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultChecks.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Assistant::AssistantAction;
using nlohmann::json;

namespace {

const char *const VaultParameter =
    R"("vault":{"type":"string","description":"The vault's name. Left out, the vault open in the editor."})";

QString ListSecretsSchema()
{
    return QStringLiteral(R"({"type":"object","properties":{)") + QLatin1String(VaultParameter) +
           QStringLiteral(R"(,"filter":{"type":"string","description":"Part of a name, to narrow the list."}}})");
}

QString CompareVaultsSchema()
{
    return QStringLiteral(
        R"({"type":"object","properties":{"vaults":{"type":"array","items":{"type":"string"},"description":"Two or more vault names. Left out, the vaults ticked on the Compare tab, else every vault."},"values":{"type":"boolean","description":"True to compare values as letters, false for names only."}}})");
}

// Both show_history and select_secret name one secret in one vault.
QString OneSecretSchema()
{
    return QStringLiteral(R"({"type":"object","properties":{)") + QLatin1String(VaultParameter) +
           QStringLiteral(R"(,"secret":{"type":"string","description":"The secret's name."}},"required":["secret"]})");
}

QString CheckRulesSchema()
{
    return QStringLiteral(
        R"({"type":"object","properties":{"vaults":{"type":"array","items":{"type":"string"},"description":"The vault names to check. Left out, every vault."}}})");
}

// A text parameter: a JSON string, trimmed, none when blank.
std::optional<QString> Text(const json &arguments, const char *name)
{
    const QString text = Core::Text::MemberTextOrEmpty(arguments, name).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// A list parameter: the non-blank strings of a JSON array, trimmed, in order.
std::vector<QString> Strings(const json &arguments, const char *name)
{
    std::vector<QString> strings;
    const auto found = arguments.find(name);
    if (found == arguments.end() || !found->is_array())
        return strings;
    for (const json &element : *found) {
        if (!element.is_string())
            continue;
        const QString text = QString::fromStdString(element.get<std::string>()).trimmed();
        if (!text.isEmpty())
            strings.push_back(text);
    }
    return strings;
}

QString Names(const std::vector<Vault::VaultInfo> &vaults)
{
    QStringList names;
    for (const Vault::VaultInfo &vault : vaults)
        names.push_back(vault.Name);
    return names.join(QStringLiteral(", "));
}

std::optional<Vault::VaultInfo> VaultFor(MainViewModel &main, const std::optional<QString> &name, QString &error)
{
    error.clear();
    if (!name) {
        if (main.Editor())
            return main.Editor()->Vault();
        error = QStringLiteral("No vault is open. Give the vault's name, or ask the user to pick one in the list.");
        return std::nullopt;
    }
    const std::vector<Vault::VaultInfo> all = main.Vaults()->AllVaults();
    for (const Vault::VaultInfo &vault : all) {
        if (vault.Name.compare(*name, Qt::CaseInsensitive) == 0)
            return vault;
    }
    error = QStringLiteral("There is no vault called ") + *name + QStringLiteral(". The vaults are ") + Names(all) +
            QStringLiteral(".");
    return std::nullopt;
}

std::optional<std::vector<Vault::VaultInfo>> VaultsFor(MainViewModel &main, const std::vector<QString> &names,
                                                       QString &error, const std::vector<Vault::VaultInfo> &defaults)
{
    std::vector<Vault::VaultInfo> vaults;
    error.clear();
    if (!names.empty()) {
        // Every name is looked up before the cut, so a wrong name past the eighth still answers.
        for (const QString &name : names) {
            std::optional<Vault::VaultInfo> vault = VaultFor(main, name, error);
            if (!vault)
                return std::nullopt;
            vaults.push_back(*vault);
        }
    } else {
        vaults = defaults.empty() ? main.Vaults()->AllVaults() : defaults;
    }
    if (vaults.size() > static_cast<std::size_t>(KeyVaultActions::MaxVaults))
        vaults.resize(KeyVaultActions::MaxVaults);
    return vaults;
}

QCoro::Task<QString> ListSecretsAsync(MainViewModel &main, KeyVaultServices &services, json arguments,
                                      std::stop_token stop)
{
    QString error;
    const std::optional<Vault::VaultInfo> vault = VaultFor(main, Text(arguments, "vault"), error);
    if (!vault)
        co_return error;
    const std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
    const QUrl address = vault->VaultUri;
    const std::vector<Vault::SecretSummary> secrets = co_await service->GetSecretsAsync(address, false, stop);
    const std::optional<QString> filter = Text(arguments, "filter");
    QStringList lines;
    for (const Vault::SecretSummary &secret : secrets) {
        if (filter && !secret.Name.contains(*filter, Qt::CaseInsensitive))
            continue;
        QString line = secret.Name + QStringLiteral(": ") +
                       (secret.Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")) +
                       QStringLiteral(", updated ") + KeyVaultActions::Day(secret.UpdatedOn);
        if (secret.ExpiresOn)
            line += QStringLiteral(", expires ") + KeyVaultActions::Day(secret.ExpiresOn);
        if (secret.Attention != Vault::SecretAttention::None)
            line += QStringLiteral(", ") + KeyVaultActions::Attention(secret.Attention);
        lines.push_back(line);
    }
    if (lines.isEmpty()) {
        if (filter)
            co_return QStringLiteral("No secret in ") + vault->Name + QStringLiteral(" has ") + *filter +
                QStringLiteral(" in its name.");
        co_return vault->Name + QStringLiteral(" has no secrets.");
    }
    co_return vault->Name + QStringLiteral(": ") + QString::number(lines.size()) + QStringLiteral(" of ") +
        QString::number(secrets.size()) + QStringLiteral(" secrets\n") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> CompareAsync(MainViewModel &main, KeyVaultServices &services, json arguments, std::stop_token stop)
{
    std::vector<Vault::VaultInfo> ticked;
    for (const VaultChoiceViewModel *choice : main.Compare()->Choices()) {
        if (choice->IsChecked())
            ticked.push_back(choice->Vault());
    }
    QString error;
    const std::optional<std::vector<Vault::VaultInfo>> found =
        VaultsFor(main, Strings(arguments, "vaults"), error, ticked);
    if (!found)
        co_return error;
    const std::vector<Vault::VaultInfo> vaults = *found;
    if (vaults.size() < 2)
        co_return QStringLiteral("Give two or more vaults to compare.");
    const auto values = arguments.find("values");
    const bool byValue = values != arguments.end() && values->is_boolean() && values->get<bool>();
    const VaultChecks::Comparison comparison = co_await VaultChecks::CompareAsync(services, vaults, byValue, stop);
    QStringList lines;
    if (comparison.ByValue) {
        const Vault::ValueDriftReport &report = *comparison.ByValue;
        for (const Vault::ValueDriftRow &row : report.Rows()) {
            if (!row.HasDrift())
                continue;
            QStringList cells;
            for (std::size_t i = 0; i < vaults.size() && i < row.Cells.size(); ++i)
                cells.push_back(vaults[i].Name + QLatin1Char(' ') + Labels::Cell(row.Cells[i]));
            QString line = row.SecretName + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
            if (row.ExpectedToDiffer)
                line += QStringLiteral(" (expected to differ)");
            lines.push_back(line);
        }
        co_return QStringLiteral("Compared ") + Names(vaults) +
            QStringLiteral(" by value; the same letter means the same value, - means missing, off means disabled. ") +
            QString::number(lines.size()) + QStringLiteral(" of ") + QString::number(report.Rows().size()) +
            QStringLiteral(" secrets are missing somewhere or differ.\n") + lines.join(QLatin1Char('\n'));
    }
    const Vault::NameDriftReport &report = *comparison.ByName;
    for (const Vault::NameDriftRow &row : report.Rows()) {
        if (!row.HasDrift())
            continue;
        QStringList cells;
        for (std::size_t i = 0; i < vaults.size() && i < row.Present.size(); ++i)
            cells.push_back(vaults[i].Name + QLatin1Char(' ') +
                            (row.Present[i] ? QStringLiteral("yes") : QStringLiteral("missing")));
        lines.push_back(row.SecretName + QStringLiteral(": ") + cells.join(QStringLiteral(", ")));
    }
    co_return QStringLiteral("Compared ") + Names(vaults) + QStringLiteral(" by name. ") +
        QString::number(lines.size()) + QStringLiteral(" of ") + QString::number(report.Rows().size()) +
        QStringLiteral(" secret names are not in every vault.\n") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> HistoryAsync(MainViewModel &main, KeyVaultServices &services, json arguments, std::stop_token stop)
{
    QString error;
    const std::optional<Vault::VaultInfo> vault = VaultFor(main, Text(arguments, "vault"), error);
    if (!vault)
        co_return error;
    const std::optional<QString> secret = Text(arguments, "secret");
    if (!secret)
        co_return QStringLiteral("Give the secret's name.");
    const std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
    const Vault::VaultReference reference = KeyVaultServices::ToReference(*vault);
    const std::optional<QString> tenant = services.TenantId();
    const Vault::SecretHistory history =
        co_await service->GetSecretHistoryAsync(reference, *secret, true, false, tenant, stop);
    if (history.Versions.empty())
        co_return *secret + QStringLiteral(" has no versions in ") + vault->Name + QStringLiteral(".");
    QStringList lines;
    for (const Vault::SecretVersionEntry &version : history.Versions) {
        QString line = KeyVaultActions::Short(version.Version) + QStringLiteral(": created ") +
                       KeyVaultActions::Day(version.CreatedOn) + QStringLiteral(", ") +
                       (version.Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        if (version.IsCurrent)
            line += QStringLiteral(", current");
        if (version.Value)
            line += QStringLiteral(", value ") + Labels::Cell(*version.Value);
        lines.push_back(line);
    }
    co_return *secret + QStringLiteral(" in ") + vault->Name + QStringLiteral(": ") +
        QString::number(history.Versions.size()) +
        QStringLiteral(" versions, newest first; the same letter means the same value.\n") +
        lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> CheckRulesAsync(MainViewModel &main, KeyVaultServices &services, json arguments,
                                     std::stop_token stop)
{
    const std::optional<QString> rulesFile = services.Settings().Current().RulesFile;
    if (!rulesFile || rulesFile->trimmed().isEmpty())
        co_return QStringLiteral("No rules file is set. The user picks a tarnwick.json file in Settings.");
    QString error;
    const std::optional<std::vector<Vault::VaultInfo>> found = VaultsFor(main, Strings(arguments, "vaults"), error, {});
    if (!found)
        co_return error;
    const std::vector<Vault::VaultInfo> vaults = *found;
    const Vault::RuleCheckReport report = co_await VaultChecks::CheckRulesAsync(services, vaults, stop);
    QStringList lines;
    for (const Vault::RuleProblem &problem : report.Problems)
        lines.push_back(problem.VaultName + QStringLiteral(", ") + problem.SecretName + QStringLiteral(": ") +
                        problem.Message);
    for (const Vault::RuleProblem &unchecked : report.NotChecked)
        lines.push_back(unchecked.VaultName + QStringLiteral(", ") + unchecked.SecretName +
                        QStringLiteral(": not checked, ") + unchecked.Message);
    QString head = report.Passed() ? QStringLiteral("Every rule passed on ") + Names(vaults) + QStringLiteral(".")
                                   : QString::number(report.Problems.size()) + QStringLiteral(" problems on ") +
                                         Names(vaults) + QStringLiteral(".");
    if (!lines.isEmpty())
        head += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    co_return head;
}

QString Select(MainViewModel &main, const json &arguments)
{
    QString error;
    const std::optional<Vault::VaultInfo> vault = VaultFor(main, Text(arguments, "vault"), error);
    if (!vault)
        return error;
    const QString filter = Text(arguments, "secret").value_or(QString());
    main.OpenInEditor(*vault, filter);
    if (filter.isEmpty())
        return QStringLiteral("Opened ") + vault->Name + QStringLiteral(" in the editor.");
    return QStringLiteral("Opened ") + vault->Name + QStringLiteral(" in the editor, filtered to ") + filter +
           QStringLiteral(".");
}

QCoro::Task<QString> Dispatch(MainViewModel &main, KeyVaultServices &services, QString name, json arguments,
                              std::stop_token stop)
{
    // Signed out, the vault list is empty: without this the model would hear that the vault it
    // named does not exist, and tell the user so.
    const std::vector<AssistantAction> &offered = KeyVaultActions::Offered();
    const bool offeredName = std::any_of(offered.begin(), offered.end(),
                                         [&name](const AssistantAction &action) { return action.Name == name; });
    if (offeredName && !main.Account().IsSignedIn())
        co_return QStringLiteral("The user is signed out and must sign in to Tarnwick before the vaults can be read.");
    if (name == QLatin1String("list_secrets"))
        co_return co_await ListSecretsAsync(main, services, std::move(arguments), stop);
    if (name == QLatin1String("compare_vaults"))
        co_return co_await CompareAsync(main, services, std::move(arguments), stop);
    if (name == QLatin1String("show_history"))
        co_return co_await HistoryAsync(main, services, std::move(arguments), stop);
    if (name == QLatin1String("check_rules"))
        co_return co_await CheckRulesAsync(main, services, std::move(arguments), stop);
    if (name == QLatin1String("select_secret"))
        co_return Select(main, arguments);
    co_return QStringLiteral("There is no action called ") + name + QStringLiteral(".");
}

} // namespace

const std::vector<AssistantAction> &KeyVaultActions::Offered()
{
    static const std::vector<AssistantAction> offered{
        {QStringLiteral("list_secrets"),
         QStringLiteral("Lists the secret names in a vault with when each changed, whether it is enabled, when it "
                        "expires and what needs attention. Never a value."),
         ListSecretsSchema(), false},
        {QStringLiteral("compare_vaults"),
         QStringLiteral("Compares vaults by secret name, or by value as letters where the same letter means the same "
                        "value, with the rules file applied. Never shows a value."),
         CompareVaultsSchema(), false},
        {QStringLiteral("show_history"),
         QStringLiteral("Reads a secret's versions in one vault, newest first, with letters showing which versions "
                        "share a value. Never a value."),
         OneSecretSchema(), false},
        {QStringLiteral("check_rules"),
         QStringLiteral("Checks vaults against the tarnwick.json rules file set in Settings: required secrets missing, "
                        "and values that break an allowed or pattern rule."),
         CheckRulesSchema(), false},
        {QStringLiteral("select_secret"),
         QStringLiteral("Opens a vault in the editor, filtered to one secret, so the user sees it."), OneSecretSchema(),
         false},
    };
    return offered;
}

Assistant::AssistantActions KeyVaultActions::Create(MainViewModel &main, KeyVaultServices &services)
{
    Assistant::AssistantActions actions;
    actions.Offered = Offered();
    MainViewModel *mainPointer = &main;
    KeyVaultServices *servicesPointer = &services;
    actions.Run = [mainPointer, servicesPointer](Assistant::AssistantCall call, std::stop_token stop) {
        return RunAsync(*mainPointer, *servicesPointer, std::move(call), std::move(stop));
    };
    return actions;
}

QCoro::Task<QString> KeyVaultActions::RunAsync(MainViewModel &main, KeyVaultServices &services,
                                               Assistant::AssistantCall call, std::stop_token stop)
{
    const std::string text =
        call.Arguments.trimmed().isEmpty() ? std::string("{}") : call.Arguments.toUtf8().toStdString();
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error &failure) {
        throw Core::Error(QStringLiteral("The arguments are not JSON: ") + QString::fromUtf8(failure.what()));
    }
    json arguments = document.is_object() ? std::move(document) : json::object();
    try {
        co_return co_await Dispatch(main, services, call.Name, std::move(arguments), stop);
    } catch (const Core::OperationCanceled &) {
        throw;
    } catch (...) {
        // The assistant keeps the names that begin the lines of an action's result; a failure's
        // own lines are scrubbed here, so that a "Password: x" line of it is never taken for one.
        co_return QStringLiteral("The action failed: ") +
            Core::SecretScrubber::Scrub(Tarnwick::Desktop::ErrorText::Short(std::current_exception()));
    }
}

QString KeyVaultActions::Day(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return QStringLiteral("unknown");
    return moment->toString(QStringLiteral("yyyy-MM-dd"));
}

QString KeyVaultActions::Short(const QString &version)
{
    return version.size() > 8 ? version.left(8) : version;
}

QString KeyVaultActions::Attention(Vault::SecretAttention attention)
{
    switch (attention) {
    case Vault::SecretAttention::Stale: return QStringLiteral("not changed for a year");
    case Vault::SecretAttention::ExpiresSoon: return QStringLiteral("expires soon");
    case Vault::SecretAttention::Expired: return QStringLiteral("expired");
    case Vault::SecretAttention::None: break;
    }
    return QString();
}

std::optional<QString> KeyVaultActions::RulesText(const KeyVaultServices &services)
{
    const std::optional<QString> path = services.Settings().Current().RulesFile;
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    QFile file(*path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Enough to cut at the limit without reading a huge file whole.
    const QByteArray bytes = file.read(static_cast<qint64>(RulesTextLimit) * 8 + 4096);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes).trimmed();
    if (text.size() > RulesTextLimit)
        text = text.left(RulesTextLimit) + QStringLiteral("\n(cut here)");
    return QStringLiteral("From ") + QFileInfo(*path).fileName() + QStringLiteral(":\n") + text;
}

} // namespace Tarnwick::KeyVault::Desktop

#include "RulesCheckViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultChecks.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::RelayCommand;

RuleProblemViewModel::RuleProblemViewModel(RulesCheckViewModel *owner, const Vault::RuleProblem &problem,
                                           std::optional<Vault::VaultInfo> vault, bool notChecked, QObject *parent)
    : ViewModelBase(parent), m_owner(owner), m_vaultName(problem.VaultName), m_secretName(problem.SecretName),
      m_message(problem.Message), m_vault(std::move(vault)), m_notChecked(notChecked)
{
}

RelayCommand *RuleProblemViewModel::OpenCommand()
{
    if (!m_openCommand)
        m_openCommand = new RelayCommand([this] { Open(); }, {}, this);
    return m_openCommand;
}

void RuleProblemViewModel::Open()
{
    if (m_owner)
        m_owner->Open(this);
}

RulesCheckViewModel::RulesCheckViewModel(KeyVaultServices &services, VaultsFunction vaults,
                                         OpenInEditorFunction openInEditor, QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_vaults(std::move(vaults)),
      m_openInEditor(std::move(openInEditor)), m_choices(new VaultChoiceListModel(this)),
      m_problems(new ProblemsListModel(
          {{"secretName", [](RuleProblemViewModel *const &row) { return QVariant(row->SecretName()); }},
           {"row", [](RuleProblemViewModel *const &row) { return QVariant::fromValue(row); }}},
          this))
{
}

QString RulesCheckViewModel::RulesFileText() const
{
    const std::optional<QString> &path = m_services.Settings().Current().RulesFile;
    return path ? *path : QStringLiteral("No rules file is set. Choose one in Settings.");
}

AsyncRelayCommand *RulesCheckViewModel::CheckCommand()
{
    if (!m_checkCommand)
        m_checkCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return CheckAsync(); }), {}, this);
    return m_checkCommand;
}

void RulesCheckViewModel::SyncChoices()
{
    VaultChoiceViewModel::Sync(*m_choices, m_vaults ? m_vaults() : std::vector<Vault::VaultInfo>{});
    Announce(&RulesCheckViewModel::rulesFileTextChanged);
}

QCoro::Task<void> RulesCheckViewModel::CheckAsync()
{
    const std::optional<QString> path = m_services.Settings().Current().RulesFile;
    // Fixed for the whole run: ticks changed meanwhile, or a reloaded list, do not change it.
    const std::vector<Vault::VaultInfo> ticked = m_choices->CheckedVaults();
    SetError(std::nullopt);
    Announce(&RulesCheckViewModel::rulesFileTextChanged);
    if (!path) {
        SetError(QStringLiteral("Choose a tarnwick.json rules file in Settings first."));
        co_return;
    }
    if (ticked.empty()) {
        SetError(QStringLiteral("Tick at least one vault to check."));
        co_return;
    }

    KeyVaultServices &services = m_services;
    auto fetch = [&services, ticked]() -> QCoro::Task<Vault::RuleCheckReport> {
        Vault::RuleCheckReport report = co_await VaultChecks::CheckRulesAsync(services, ticked);
        co_return report;
    };
    auto apply = [this, ticked](const Vault::RuleCheckReport &report) { Apply(report, ticked); };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void RulesCheckViewModel::Clear()
{
    ClearScreen();
    m_retiredRows.Retire(m_problems->Rows());
    m_problems->Reset({});
    SetProperty(m_summary, std::optional<QString>(), &RulesCheckViewModel::summaryChanged);
}

void RulesCheckViewModel::Apply(const Vault::RuleCheckReport &report, const std::vector<Vault::VaultInfo> &ticked)
{
    const auto vaultNamed = [&ticked](const QString &name) -> std::optional<Vault::VaultInfo> {
        const auto found = std::find_if(ticked.begin(), ticked.end(),
                                        [&name](const Vault::VaultInfo &vault) { return vault.Name == name; });
        if (found == ticked.end())
            return std::nullopt;
        return *found;
    };
    std::vector<RuleProblemViewModel *> rows;
    rows.reserve(report.Problems.size() + report.NotChecked.size());
    for (const Vault::RuleProblem &problem : report.Problems)
        rows.push_back(new RuleProblemViewModel(this, problem, vaultNamed(problem.VaultName), false, this));
    for (const Vault::RuleProblem &problem : report.NotChecked)
        rows.push_back(new RuleProblemViewModel(this, problem, vaultNamed(problem.VaultName), true, this));
    m_retiredRows.Retire(m_problems->Rows());
    m_problems->Reset(std::move(rows));

    const int n = static_cast<int>(ticked.size());
    const int p = static_cast<int>(report.Problems.size());
    const int c = static_cast<int>(report.NotChecked.size());
    const QString values = QString::number(report.ValuesChecked) + QStringLiteral(" values checked.");
    QString summary;
    if (report.Passed()) {
        summary = QStringLiteral("All ") + QString::number(n) +
                  (n == 1 ? QStringLiteral(" vault passes. ") : QStringLiteral(" vaults pass. ")) + values;
    } else {
        summary = QString::number(p) + (p == 1 ? QStringLiteral(" problem") : QStringLiteral(" problems")) +
                  (c != 0 ? QStringLiteral(" and ") + QString::number(c) + QStringLiteral(" not checked") : QString()) +
                  QStringLiteral(" in ") + QString::number(n) +
                  (n == 1 ? QStringLiteral(" vault. ") : QStringLiteral(" vaults. ")) + values;
    }
    SetProperty(m_summary, std::optional<QString>(summary), &RulesCheckViewModel::summaryChanged);
}

void RulesCheckViewModel::Open(RuleProblemViewModel *row)
{
    if (row && row->Vault() && m_openInEditor)
        m_openInEditor(*row->Vault(), row->SecretName());
}

} // namespace Tarnwick::KeyVault::Desktop

#include "FindViewModel.h"

#include "Tarnwick.Vault/SecretFingerprint.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/RegionNames.h"

#include "Tarnwick.Vault/IVaultService.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <QStringList>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;
using Tarnwick::Desktop::RelayCommand;

FindRowViewModel::FindRowViewModel(FindViewModel *owner, QString secretName, Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent), m_owner(owner), m_secretName(std::move(secretName)), m_vault(std::move(vault))
{
}

QString FindRowViewModel::Region() const
{
    return Tarnwick::Desktop::RegionNames::Label(m_vault.Location);
}

RelayCommand *FindRowViewModel::OpenCommand()
{
    if (!m_openCommand) {
        m_openCommand = new RelayCommand(
            [this] {
                if (m_owner)
                    m_owner->Open(this);
            },
            {}, this);
    }
    return m_openCommand;
}

AsyncRelayCommand *FindRowViewModel::CopyValueCommand()
{
    if (!m_copyValueCommand) {
        m_copyValueCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this]() -> QCoro::Task<void> {
                                                       if (m_owner)
                                                           return m_owner->CopyValueAsync(this);
                                                       return []() -> QCoro::Task<void> { co_return; }();
                                                   }),
                                                   {}, this);
    }
    return m_copyValueCommand;
}

bool FindRowViewModel::IsCopying() const
{
    return m_copyValueCommand && m_copyValueCommand->IsRunning();
}

RelayCommand *FindRowViewModel::ShowHistoryCommand()
{
    if (!m_showHistoryCommand) {
        m_showHistoryCommand = new RelayCommand(
            [this] {
                if (m_owner)
                    m_owner->ShowHistory(this);
            },
            {}, this);
    }
    return m_showHistoryCommand;
}

FindViewModel::FindViewModel(KeyVaultServices &services, VaultsFunction vaults, OpenInEditorFunction openInEditor,
                             QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_vaults(std::move(vaults)),
      m_openInEditor(std::move(openInEditor)),
      m_results(new ResultsListModel(
          {{"secretName", [](FindRowViewModel *const &row) { return QVariant(row->SecretName()); }},
           {"row", [](FindRowViewModel *const &row) { return QVariant::fromValue(row); }}},
          this))
{
}

AsyncRelayCommand *FindViewModel::SearchCommand()
{
    if (!m_searchCommand)
        m_searchCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return SearchAsync(); }), {}, this);
    return m_searchCommand;
}

QCoro::Task<void> FindViewModel::SearchAsync()
{
    // One snapshot for the whole search: a match of a vault no longer in it is dropped.
    const std::vector<Vault::VaultInfo> vaults = m_vaults ? m_vaults() : std::vector<Vault::VaultInfo>{};
    SetError(std::nullopt);
    if (vaults.empty()) {
        SetError(QStringLiteral("There are no vaults to search yet. Sign in, or refresh the vault list."));
        co_return;
    }
    KeyVaultServices &services = m_services;
    const QString text = m_text.trimmed();
    auto fetch = [&services, vaults, text]() -> QCoro::Task<Vault::SecretSearchResult> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        Vault::SecretSearchResult result = co_await service->FindSecretsAsync(vaults, text, false);
        co_return result;
    };
    auto apply = [this, vaults](Vault::SecretSearchResult result, const Tarnwick::Desktop::LoadTicket &ticket) {
        return ApplyAsync(std::move(result), vaults, ticket);
    };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

QCoro::Task<void> FindViewModel::ApplyAsync(Vault::SecretSearchResult result, std::vector<Vault::VaultInfo> vaults,
                                            Tarnwick::Desktop::LoadTicket ticket)
{
    QPointer<FindViewModel> self(this);
    // The listed vaults by address, once: a search of every name matches each vault many
    // times. Backwards, so that the first of two listed vaults at one address wins.
    QHash<QString, const Vault::VaultInfo *> byAddress;
    for (auto vault = vaults.rbegin(); vault != vaults.rend(); ++vault)
        byAddress.insert(VaultAddress::Key(vault->VaultUri), &*vault);
    // Each match's own address only once more: matches in name order take turns between
    // the vaults, so the same few addresses come back on every other row.
    QHash<QUrl, const Vault::VaultInfo *> listedAt;
    QSet<const Vault::VaultInfo *> matchedVaults;
    const auto make = [&](std::size_t i) -> FindRowViewModel * {
        const Vault::SecretMatch &match = result.Matches[i];
        auto at = listedAt.constFind(match.VaultUri);
        if (at == listedAt.cend())
            at = listedAt.insert(match.VaultUri, byAddress.value(VaultAddress::Key(match.VaultUri)));
        const Vault::VaultInfo *vault = *at;
        if (!vault)
            return nullptr;
        matchedVaults.insert(vault);
        return new FindRowViewModel(self, match.SecretName, *vault, self);
    };
    const auto current = [&ticket] { return ticket.IsCurrent(); };
    const std::size_t count = result.Matches.size();
    std::optional<std::vector<FindRowViewModel *>> rows =
        co_await MakeRowsAsync<FindRowViewModel>(self, count, RowsPerTurn, current, make);
    // Superseded while the rows were made: they went, and nothing is shown.
    if (!rows)
        throw Core::OperationCanceled();
    self->Apply(std::move(*rows), static_cast<int>(matchedVaults.size()), result.Problems);
}

void FindViewModel::Apply(std::vector<FindRowViewModel *> rows, int vaultCount, const std::vector<QString> &problems)
{
    m_retiredRows.Retire(m_results->Rows());
    m_results->Reset(std::move(rows));

    const int n = m_results->Count();
    const int m = vaultCount;
    SetProperty(m_summary,
                std::optional<QString>(
                    QString::number(n) + (n == 1 ? QStringLiteral(" match in ") : QStringLiteral(" matches in ")) +
                    QString::number(m) + (m == 1 ? QStringLiteral(" vault.") : QStringLiteral(" vaults."))),
                &FindViewModel::summaryChanged);

    QStringList names;
    QStringList details;
    for (const QString &problem : problems) {
        const qsizetype colon = problem.indexOf(QStringLiteral(": "));
        names << (colon < 0 ? problem : problem.left(colon));
        details << problem;
    }
    if (names.isEmpty()) {
        SetProperty(m_problems, std::optional<QString>(), &FindViewModel::problemsChanged);
        SetProperty(m_problemsDetail, std::optional<QString>(), &FindViewModel::problemsDetailChanged);
    } else {
        SetProperty(m_problems,
                    std::optional<QString>(QStringLiteral("Not searched, because they could not be listed: ") +
                                           names.join(QStringLiteral(", ")) + QStringLiteral(". Hover for why.")),
                    &FindViewModel::problemsChanged);
        SetProperty(m_problemsDetail, std::optional<QString>(details.join(QStringLiteral("\n\n"))),
                    &FindViewModel::problemsDetailChanged);
    }
}

void FindViewModel::Clear()
{
    ClearScreen();
    m_retiredRows.Retire(m_results->Rows());
    m_results->Reset({});
    SetProperty(m_summary, std::optional<QString>(), &FindViewModel::summaryChanged);
    SetProperty(m_problems, std::optional<QString>(), &FindViewModel::problemsChanged);
    SetProperty(m_problemsDetail, std::optional<QString>(), &FindViewModel::problemsDetailChanged);
}

void FindViewModel::Open(FindRowViewModel *row)
{
    if (row && m_openInEditor)
        m_openInEditor(row->Vault(), row->SecretName());
}

QCoro::Task<void> FindViewModel::CopyValueAsync(FindRowViewModel *row)
{
    if (!row)
        co_return;
    QPointer<FindViewModel> self(this);
    const QString name = row->SecretName();
    const Vault::VaultInfo vault = row->Vault();
    SetError(std::nullopt);
    // Cleared meanwhile (signed out): the value is the last account's, and the copy's end is no
    // longer anybody's to see.
    const int clears = ClearCount();
    const auto cleared = [&self, clears] { return self && self->ClearCount() != clears; };
    KeyVaultServices &services = m_services;
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        Vault::RevealedSecret revealed = co_await service->GetSecretValueAsync(vault.VaultUri, name);
        if (cleared()) {
            Vault::WipeText(revealed.Value);
            co_return;
        }
        bool keptOut = false;
        try {
            keptOut = services.Clipboard()(revealed.Value);
        } catch (...) {
            Vault::WipeText(revealed.Value);
            throw;
        }
        Vault::WipeText(revealed.Value);
        if (self)
            self->SetStatus(QStringLiteral("Copied ") + name + QStringLiteral(" from ") + vault.Name +
                            (keptOut ? QStringLiteral(". It is kept out of clipboard history.")
                                     : QStringLiteral(". Clear the clipboard when you are done.")));
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self && !cleared())
            self->SetError(QStringLiteral("Could not copy ") + name + QStringLiteral(": ") + text);
    }
}

void FindViewModel::ShowHistory(FindRowViewModel *row)
{
    if (row)
        m_services.Windows().OpenHistory(m_services, row->Vault(), row->SecretName(), {});
}

} // namespace Tarnwick::KeyVault::Desktop

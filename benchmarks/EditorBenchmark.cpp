// The vault editor over a vault of 5,000 secrets, in its real view in an offscreen window:
// the time from the list's answer to the first frame that shows it, the time of each filter
// keystroke (the editor's filtering, and filtering with the frame that shows it), and the
// process's resident memory once the list is on screen.
//
//   EditorBenchmark [secrets] [runs]

#include "KeyVaultDesktop/StandIns.h"
#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultEditorViewModel.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"
#include "Tarnwick.Desktop/Views/QmlModule.h"

#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Identity/ISignInService.h"
#include "Tarnwick.Vault/IVaultService.h"

#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "ScreenMeasures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

void qml_register_types_Tarnwick_KeyVault_Desktop();

using namespace Tarnwick;
using Tarnwick::Benchmarks::ResidentMegabytes;
using Tarnwick::Benchmarks::UntilFramed;
using Tarnwick::Testing::NoDialogs;
using Tarnwick::Testing::NoPhotos;
using Tarnwick::Testing::NoWindows;
using Tarnwick::Testing::SignedIn;

namespace {

Core::Error NotHere()
{
    return Core::Error(std::string("not measured"));
}

// Answers the list at once: the measurement starts where the last page has arrived.
class ListingService final : public Vault::IVaultService
{
public:
    std::vector<Vault::SecretSummary> summaries;

    QCoro::Task<std::vector<Vault::SecretSummary>> GetSecretsAsync(QUrl, bool, std::stop_token) override
    {
        auto copy = summaries;
        co_return copy;
    }
    QCoro::Task<std::vector<Vault::VaultInfo>> GetVaultsAsync(std::optional<QString>, std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::NameDriftReport> GetNameDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                          std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::ValueDriftReport> GetValueDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                            std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::RevealedSecret> GetSecretValueAsync(QUrl, QString, std::stop_token) override { throw NotHere(); }
    QCoro::Task<std::vector<Vault::SecretValue>> GetSecretValuesAsync(QUrl, std::vector<QString>,
                                                                      std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretVersionValue>> GetSecretVersionValuesAsync(QUrl, QString, std::vector<QString>,
                                                                                    std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::SecretSearchResult> FindSecretsAsync(std::vector<Vault::VaultInfo>, QString, bool,
                                                            std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::ValueDriftReport> GetSecretStateAsync(std::vector<Vault::VaultReference>, QString,
                                                             std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretWriteResult>> SetSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                      QString, std::optional<QString>,
                                                                      std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretAddResult>> AddSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                    QString, std::optional<QString>, bool,
                                                                    std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretWriteResult>>
    CopySecretAsync(Vault::VaultReference, std::vector<Vault::VaultReference>, QString, std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretSyncResult>> SyncSecretsAsync(Vault::VaultReference,
                                                                       std::vector<Vault::VaultReference>,
                                                                       std::vector<QString>, std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::SecretWriteResult> RollbackSecretAsync(Vault::VaultReference, QString, QString,
                                                              std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretDeleteResult>> DeleteSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                          std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::DeletedSecretInfo>> GetDeletedSecretsAsync(QUrl, std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<std::vector<Vault::SecretRecoverResult>> RecoverSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                            std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::RuleCheckReport> CheckRulesAsync(std::vector<Vault::VaultReference>, Vault::VaultRules, bool,
                                                        std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::SecretHistory> GetSecretHistoryAsync(Vault::VaultReference, QString, bool, bool,
                                                            std::optional<QString>, std::stop_token) override
    {
        throw NotHere();
    }
    QCoro::Task<Vault::VaultChanges> GetVaultChangesAsync(Vault::VaultReference, int, std::optional<QString>,
                                                          std::stop_token) override
    {
        throw NotHere();
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Desktop::QmlModule::ChooseControlStyle();
    QGuiApplication app(argc, argv);
    const int secrets = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    QTemporaryDir data;
    Desktop::SettingsStore settings(data.filePath(QStringLiteral("desktop.json")));
    SignedIn signIn;
    NoPhotos photos;
    Desktop::AccountViewModel account(signIn, settings, photos);
    Testing::Await(account.RefreshAsync());
    NoDialogs dialogs;
    NoWindows windows;
    auto service = std::make_shared<ListingService>();
    for (int i = 0; i < secrets; ++i) {
        Vault::SecretSummary summary;
        summary.Name = QStringLiteral("app%1-secret-%2").arg(i % 40).arg(i);
        summary.UpdatedOn = QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(12, 0), Qt::UTC);
        summary.Attention = static_cast<Vault::SecretAttention>(i % 4 == 0 ? i % 3 + 1 : 0);
        summary.ExpiresOn = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
        service->summaries.push_back(summary);
    }
    KeyVault::Desktop::KeyVaultServices services(
        [service](std::shared_ptr<Core::TokenCredential>) -> std::shared_ptr<Vault::IVaultService> { return service; },
        [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, account,
        settings, dialogs, [](const QString &) { return false; }, windows);

    QQmlEngine engine;
    Desktop::QmlModule::PrepareEngine(engine);
    qml_register_types_Tarnwick_KeyVault_Desktop();
    Vault::VaultInfo info{QStringLiteral("kv-big"),
                          QUrl(QStringLiteral("https://kv-big.vault.test/")),
                          QStringLiteral("westeurope"),
                          QStringLiteral("rg"),
                          {},
                          QStringLiteral("Production"),
                          {},
                          {}};
    KeyVault::Desktop::VaultEditorViewModel editor(info, services, [] { return std::vector<Vault::VaultInfo>{}; });

    auto hosted = Benchmarks::HostView(engine, QStringLiteral("VaultEditorView.qml"), &editor);
    if (!hosted)
        return 1;
    QQuickWindow *window = hosted->window;
    const double before = ResidentMegabytes();

    std::vector<double> applied;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        Testing::Await(editor.LoadAsync());
        applied.push_back(UntilFramed(*window, clock));
    }
    const double loaded = ResidentMegabytes();

    // Typing "app17-secret-1" and then deleting it again, one keystroke at a time.
    const bool eachStep = qEnvironmentVariableIsSet("EDITOR_BENCHMARK_STEPS");
    std::vector<int> shownRows;
    const Benchmarks::Keystrokes keys =
        Benchmarks::TypeAndDelete(*window, QStringLiteral("app17-secret-1"), [&](const QString &text) {
            editor.SetFilter(text);
            shownRows.push_back(static_cast<int>(editor.Secrets().size()));
        });
    if (eachStep) {
        for (std::size_t i = 0; i < keys.texts.size(); ++i)
            std::printf("  %-16s %5d rows  %7.2f ms  %7.2f ms\n", qPrintable(keys.texts[i]), shownRows[i], keys.only[i],
                        keys.framed[i]);
    }

    std::printf("Vault editor over %d secrets, offscreen software rendering, 1280x780\n", secrets);
    Benchmarks::ReportTimes("list applied and painted after the answer", applied);
    Benchmarks::ReportTimes("filter keystroke (editor)", keys.only);
    Benchmarks::ReportTimes("filter keystroke with its frame", keys.framed);
    std::printf("%-44s %7.1f MB (before the list %7.1f MB)\n", "resident memory with the list on screen", loaded,
                before);
    std::printf("rows shown at the end: %d\n", static_cast<int>(editor.Secrets().size()));
    // The view goes before its editor.
    hosted.reset();
    return 0;
}

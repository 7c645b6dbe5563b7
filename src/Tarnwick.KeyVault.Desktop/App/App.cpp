#include "App.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/Views/MainWindowActions.h"

#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"
#include "Tarnwick.Desktop/Services/DialogService.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/Settings/ThemeSwitcher.h"
#include "Tarnwick.Desktop/Styles/Appearance.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"
#include "Tarnwick.Desktop/ViewModels/UpdateChecks.h"
#include "Tarnwick.Desktop/Views/QmlModule.h"
#include "Tarnwick.Desktop/Views/WindowPlacement.h"
#include "Tarnwick.Desktop/Views/WindowPresenter.h"

#include "Tarnwick.Assistant/AssistantService.h"
#include "Tarnwick.Assistant/Providers/ProviderHttp.h"

#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "Tarnwick.Vault/VaultService.h"

#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Azure/ResourceGraphService.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Identity/SignInService.h"
#include "Tarnwick.Core/Platform/ClipboardWriter.h"
#include "Tarnwick.Core/Platform/OsSecretStore.h"
#include "Tarnwick.Core/TarnwickPaths.h"
#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QDir>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

// Made by the QML type registrar for the application's module, which has no plugin.
void qml_register_types_Tarnwick_KeyVault_Desktop();

namespace Tarnwick::KeyVault::Desktop {

namespace {

using namespace std::chrono_literals;

const QString ModuleFolder = QStringLiteral("qrc:/qt/qml/Tarnwick/KeyVault/Desktop/");

void PrepareEngine(QQmlEngine &engine)
{
    Tarnwick::Desktop::QmlModule::PrepareEngine(engine);
    static const bool registered = [] {
        qml_register_types_Tarnwick_KeyVault_Desktop();
        return true;
    }();
    Q_UNUSED(registered);
}

std::shared_ptr<Core::Http::HttpClient> MakeHttpClient(const KeyVaultEnvironment &environment,
                                                       std::chrono::milliseconds timeout)
{
    Core::Http::HttpClientOptions options;
    options.timeout = timeout;
    options.trustedRoots = environment.TrustedRoots;
    return std::make_shared<Core::Http::HttpClient>(options);
}

QQuickWindow *MakeWindow(QQmlEngine &engine, const QString &file, const QVariantMap &properties)
{
    QQmlComponent component(&engine, QUrl(ModuleFolder + file));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    if (!window)
        throw Core::Error(
            QStringLiteral("The window %1 could not be made: %2").arg(file, component.errorString().trimmed()));
    made.release();
    return window;
}

} // namespace

App::App(KeyVaultEnvironment environment) : m_environment(std::move(environment))
{
}

App::~App()
{
    // At exit Qt would hand a copied value to a running clipboard manager.
    Core::ClipboardWriter::ClearAtExit();
    if (m_mainWindow)
        delete m_mainWindow.data();
    if (m_attached)
        Tarnwick::Desktop::CrashHandler::Detach();
    Tarnwick::Desktop::Appearance::Instance().Follow(nullptr);
    m_main.reset();
    m_services.reset();
}

void App::PrepareToolkit()
{
    // Qt Quick's software renderer draws these plain views quickly and works on every display,
    // remote sessions and virtual ones without a GPU driver included; Fusion paints with the
    // palette the shared styles set.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Tarnwick::Desktop::QmlModule::ChooseControlStyle();
}

void App::Start()
{
    const KeyVaultEnvironment &environment = m_environment;
    if (environment.DataFolder)
        Core::TarnwickPaths::SetAppDataFolderOverride(environment.DataFolder);
    const QDir data(Core::TarnwickPaths::AppDataFolder());

    // The toolkit: the engine with the desktop library's styles and this application's views.
    m_engine = std::make_unique<QQmlEngine>();
    PrepareEngine(*m_engine);
    m_presenter = std::make_unique<Tarnwick::Desktop::WindowPresenter>(*m_engine);
    Tarnwick::Desktop::WindowPresenter &presenter = *m_presenter;
    QPointer<QQuickWindow> *mainWindow = &m_mainWindow;
    const auto owner = [mainWindow]() -> QWindow * { return mainWindow->data(); };

    // 1. The settings, loaded at once; an unreadable file gives the defaults (nothing could show
    //    the failure yet).
    m_settings = std::make_unique<Tarnwick::Desktop::SettingsStore>(data.filePath(QStringLiteral("desktop.json")));
    m_settings->SetCurrent(m_settings->LoadAtStart());
    // 2. The theme follower.
    m_theme = std::make_unique<Tarnwick::Desktop::ThemeSwitcher>();
    m_theme->Follow(*m_settings);
    Tarnwick::Desktop::Appearance::Instance().Follow(m_theme.get());
    // 3. The crash handling, which also posts the check for the last run's crash.
    Tarnwick::Desktop::CrashHandler::Hooks hooks;
    hooks.Show = [&presenter](QWindow *window, QString report, bool lastTime) {
        return presenter.ShowCrashAsync(window, QString::fromLatin1(AppName), std::move(report), lastTime);
    };
    hooks.MainWindow = owner;
    Tarnwick::Desktop::CrashHandler::Attach(QString::fromLatin1(AppName), std::move(hooks));
    m_attached = true;
    // 4. The diagnostics switch.
    Tarnwick::Desktop::DiagnosticsSwitch::Follow(*m_settings);
    // 5. The sign-in service; a credential request never opens the browser on its own.
    Core::SignInServiceOptions signInOptions;
    signInOptions.Cloud = environment.Cloud;
    signInOptions.TokenCacheStorage = environment.TokenCacheStorage;
    signInOptions.Http.trustedRoots = environment.TrustedRoots;
    signInOptions.Launcher = environment.Browser;
    m_signIn = std::make_unique<Core::SignInService>(data.filePath(QStringLiteral("account.json")), false,
                                                     std::move(signInOptions));
    // 6. The profile photo over a client of its own (20 seconds).
    m_photos = std::make_unique<Core::ProfilePhotoService>(MakeHttpClient(environment, 20s), environment.Cloud.Graph);
    // 7. The account.
    m_account = std::make_unique<Tarnwick::Desktop::AccountViewModel>(*m_signIn, *m_settings, *m_photos);
    // 8. The two factories. Each Azure client class keeps one long-lived HTTP client; these are
    //    made once here so that they trust the environment's roots.
    const auto rest = MakeHttpClient(environment, 100s);
    const auto probe = MakeHttpClient(environment, 15s);
    const QString resourceManager = environment.Cloud.ResourceManager.toString(QUrl::FullyEncoded);
    const QString logAnalytics = environment.Cloud.LogAnalytics.toString(QUrl::FullyEncoded);
    Vault::SecretClientOptions secretOptions;
    // One long-lived client for every vault, so connections outlive the operations.
    secretOptions.transport = MakeHttpClient(environment, 100s);
    secretOptions.pollInterval = environment.KeyVaultPollInterval;
    secretOptions.disableChallengeResourceVerification = !environment.VerifyKeyVaultChallengeResource;
    auto vaultServices =
        [rest, resourceManager, logAnalytics,
         secretOptions](std::shared_ptr<Core::TokenCredential> credential) -> std::shared_ptr<Vault::IVaultService> {
        auto graph = std::make_shared<Core::ResourceGraphService>(credential, rest, resourceManager);
        Vault::VaultAuditAccess audit;
        audit.rest = std::make_shared<Core::AzureRestClient>(credential, rest);
        audit.resourceManager = resourceManager;
        audit.logAnalytics = logAnalytics;
        return std::make_shared<Vault::VaultService>(Vault::MakeSecretClientFactory(credential, secretOptions),
                                                     std::move(graph), Vault::VaultService::Clock{}, std::move(audit));
    };
    auto webAppServices = [rest, probe, resourceManager](std::shared_ptr<Core::TokenCredential> credential) {
        auto graph = std::make_shared<Core::ResourceGraphService>(credential, rest, resourceManager);
        auto client = std::make_shared<Core::AzureRestClient>(credential, rest);
        Core::WebAppServiceOptions options;
        options.resourceManager = resourceManager;
        return std::make_shared<Core::WebAppService>(std::move(credential), std::move(graph), std::move(client), probe,
                                                     std::move(options));
    };
    // 9. The confirmation, modal over the window that asks it (the main window or one it owns).
    m_dialogs = std::make_unique<Tarnwick::Desktop::DialogService>(
        [mainWindow]() { return Tarnwick::Desktop::DialogService::AskingWindow(mainWindow->data()); },
        [&presenter](QWindow *window, Tarnwick::Desktop::ConfirmRequest request) {
            return presenter.ConfirmAsync(window, std::move(request));
        });
    // 10. The clipboard.
    KeyVaultServices::ClipboardFunction clipboard = environment.Clipboard;
    // 11. The window opener with the same owner.
    QQmlEngine *engine = m_engine.get();
    m_windows = std::make_unique<KeyVaultWindows>(owner, [engine](const QString &file, QObject *viewModel) {
        return MakeWindow(*engine, file, {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    });
    // 12. The assistant's service over assistant.json, the provider's key in the protected store
    //    and a provider client of its own that trusts the environment's roots. Nothing is read
    //    or sent until the first use.
    std::shared_ptr<Core::ISecretStore> assistantKeys = environment.AssistantKeys;
    if (!assistantKeys)
        assistantKeys = std::make_shared<Core::OsSecretStore>();
    auto assistant = std::make_shared<const Assistant::AssistantService>(
        nullptr, Assistant::AssistantSettingsStore(data.filePath(QStringLiteral("assistant.json"))),
        Assistant::AssistantSecrets(std::move(assistantKeys)),
        MakeHttpClient(environment, Assistant::Providers::ProviderHttp::Timeout));
    // 13. The hub.
    m_services = std::make_unique<KeyVaultServices>(std::move(vaultServices), std::move(webAppServices), *m_account,
                                                    *m_settings, *m_dialogs, std::move(clipboard), *m_windows);
    m_services->SetAssistant(std::move(assistant));
    // 14. The main view model.
    m_main = std::make_unique<MainViewModel>(
        *m_services, AppsViewModel::Timings{environment.HealthFirstWait, environment.HealthProbeInterval});
    // 15. The main window, with the main view model as its data.
    m_actions = std::make_unique<MainWindowActions>(*m_main, presenter);
    // The account menu's update check: a new client for each check, over the environment's
    // address and roots; the product's has all defaults (the shared 30-second client).
    std::shared_ptr<Core::Http::IHttpTransport> updateHttp;
    if (environment.TrustedRoots)
        updateHttp = MakeHttpClient(environment, Core::UpdateClient::SharedClientTimeout);
    m_updates = std::make_unique<Tarnwick::Desktop::UpdateChecks>([updateHttp, address = environment.UpdateAddress] {
        return std::make_shared<const Core::UpdateClient>(updateHttp, address);
    });
    m_mainWindow = MakeWindow(*m_engine, QStringLiteral("Views/MainWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(m_main.get())},
                               {QStringLiteral("actions"), QVariant::fromValue(m_actions.get())},
                               {QStringLiteral("updates"), QVariant::fromValue(m_updates.get())}});

    m_mainWindow->setIcon(QIcon(QStringLiteral(":/qt/qml/Tarnwick/Desktop/Assets/tarnwick.ico")));

    // Last, the account's first refresh, after the crash check posted above.
    QPointer<MainViewModel> main(m_main.get());
    Core::Async::Post([main] {
        if (main)
            Core::Async::spawn(main->StartAsync(), QStringLiteral("Reading who is signed in"));
    });
    // A laptop's screen, less its panel, may be smaller than the window's usual size.
    Tarnwick::Desktop::WindowPlacement::PlaceFirst(*m_mainWindow);
    m_mainWindow->show();
}

} // namespace Tarnwick::KeyVault::Desktop

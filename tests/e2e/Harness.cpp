// The application as a person can use it against the fake Azure of the tests: the real
// composition, started over loopback fakes with a throw-away data folder. See README.md.
#include "FakeAzure.h"

#include "Tarnwick.KeyVault.Desktop/App/App.h"

#include "Tarnwick.Assistant/AssistantSettingsStore.h"

#include "Tarnwick.Desktop/Crash/DesktopApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    Tarnwick::KeyVault::Desktop::App::PrepareToolkit();
    Tarnwick::Desktop::DesktopApplication application(argc, argv);

    Tarnwick::Testing::FakeAzure azure(Tarnwick::Testing::FakeAzure::StandardVaults(),
                                       qEnvironmentVariableIntValue("TARNWICK_E2E_EXTRA_VAULTS"));
    std::printf("Fake Azure is up: identity %s, Resource Manager %s, Graph %s, %d vaults.\n",
                qPrintable(azure.identity.BaseUrl()), qPrintable(azure.resourceManager.BaseUrl()),
                qPrintable(azure.photos.BaseUrl()), static_cast<int>(azure.vaults.size()));
    // Each question to the assistant over Anthropic reads the open vault's names, then answers.
    for (int i = 0; i < 20; ++i) {
        azure.assistant.AnswerStream(
            Tarnwick::Testing::FakeAssistantProviders::Messages,
            Tarnwick::Testing::FakeAssistantProviders::AnthropicAnswer(
                {"Let me read the vault."}, {{"list_secrets", R"({"vault":"kv-payments-prod"})"}}));
        azure.assistant.AnswerStream(
            Tarnwick::Testing::FakeAssistantProviders::Messages,
            Tarnwick::Testing::FakeAssistantProviders::AnthropicAnswer(
                {"The fake provider answers in pieces, with `inline code` and a block:\n\n",
                 "```bash\naz keyvault secret list --vault-name kv-payments-prod\n```\n", "That is all it knows."},
                {}, std::chrono::milliseconds(300)));
    }
    // The assistant starts pointed at the fake, so that a key typed by hand goes nowhere else.
    Tarnwick::Assistant::AssistantSettingsStore(QDir(azure.DataFolder()).filePath(QStringLiteral("assistant.json")))
        .Save({Tarnwick::Assistant::AssistantProvider::Anthropic, azure.assistant.BaseUrl(),
               QString::fromLatin1(Tarnwick::Assistant::AssistantSettings::DefaultAnthropicModel)});
    std::printf("AI provider (Anthropic, any key): endpoint %s, already in the assistant's settings; 20 questions "
                "answered.\n",
                qPrintable(azure.assistant.BaseUrl()));
    std::printf("%s is a certificate's secret in kv-payments-prod and a plain one in kv-payments-dev: copying the "
                "latter to other vaults shows kv-payments-prod as \"cert\".\n",
                Tarnwick::Testing::FakeAzure::CertificateName);
    std::printf("Data folder: %s\n", qPrintable(azure.DataFolder()));
    std::printf("Press \"Sign in with browser\": the fake browser signs in as %s at once.\n",
                azure.identity.user.username.c_str());
    std::printf("Without a display: Xvfb :99 -screen 0 1600x900x24 & DISPLAY=:99 %s (see tests/e2e/README.md).\n",
                argv[0]);
    std::fflush(stdout);

    QElapsedTimer sinceCompose;
    sinceCompose.start();
    Tarnwick::KeyVault::Desktop::App app(azure.Environment());
    app.Start();
    QObject::connect(
        app.MainWindow(), &QQuickWindow::frameSwapped, app.MainWindow(),
        [&sinceStart, &sinceCompose] {
            std::printf("Main window painted %lld ms after the composition began (%lld ms after the process began).\n",
                        static_cast<long long>(sinceCompose.elapsed()), static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return application.exec();
}

#include "SettingsStore.h"

#include "Tarnwick.Core/StoreFile.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <limits>

namespace Tarnwick::Desktop {

namespace {

using Json = nlohmann::ordered_json;

struct Damaged
{
};

std::optional<QString> ReadText(const Json &object, const char *key)
{
    return Core::Text::StrictMemberText(object, key, [] { return Damaged(); });
}

bool ReadFlag(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (!it->is_boolean())
        throw Damaged();
    return it->get<bool>();
}

ThemeChoice ReadTheme(const Json &object)
{
    const auto it = object.find("theme");
    if (it == object.end())
        return ThemeChoice::System;
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        if (value > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            throw Damaged();
        return static_cast<ThemeChoice>(static_cast<int>(value));
    }
    if (it->is_number_integer()) {
        const auto value = it->get<long long>();
        if (value < std::numeric_limits<int>::min())
            throw Damaged();
        return static_cast<ThemeChoice>(static_cast<int>(value));
    }
    if (!it->is_string())
        throw Damaged();
    // Names are read without regard to case, as a hand-edited "dark" is plainly meant.
    const QString name = QString::fromStdString(it->get<std::string>());
    for (const ThemeChoice choice : {ThemeChoice::System, ThemeChoice::Light, ThemeChoice::Dark}) {
        if (name.compare(ThemeChoiceText(choice), Qt::CaseInsensitive) == 0)
            return choice;
    }
    throw Damaged();
}

} // namespace

SettingsStore::SettingsStore(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
}

std::optional<DesktopSettings> SettingsStore::Parse(const QByteArray &bytes)
{
    Json document;
    try {
        // Comments and trailing commas are refused: the parser's defaults.
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    if (document.is_null())
        return DesktopSettings{};
    if (!document.is_object())
        return std::nullopt;
    try {
        DesktopSettings settings;
        settings.TenantId = ReadText(document, "tenantId");
        settings.RulesFile = ReadText(document, "rulesFile");
        settings.UseAzureCli = ReadFlag(document, "useAzureCli");
        settings.Theme = ReadTheme(document);
        settings.Diagnostics = ReadFlag(document, "diagnostics");
        return settings;
    } catch (const Damaged &) {
        return std::nullopt;
    }
}

QString SettingsStore::Serialize(const DesktopSettings &settings)
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? Json(value->toStdString()) : Json(nullptr);
    };
    Json document = Json::object();
    document["tenantId"] = text(settings.TenantId);
    document["rulesFile"] = text(settings.RulesFile);
    document["useAzureCli"] = settings.UseAzureCli;
    const int theme = static_cast<int>(settings.Theme);
    if (theme >= 0 && theme <= 2)
        document["theme"] = ThemeChoiceText(settings.Theme).toStdString();
    else
        document["theme"] = theme;
    document["diagnostics"] = settings.Diagnostics;
    return QString::fromStdString(document.dump(2));
}

DesktopSettings SettingsStore::Load() const
{
    if (!QFileInfo::exists(m_path))
        return {};
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsReadException(QStringLiteral("Could not read '%1': %2.").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsReadException(QStringLiteral("Could not read '%1': %2.").arg(m_path, file.errorString()));
    file.close();
    if (auto settings = Parse(bytes))
        return *settings;
    Core::StoreFile::KeepDamaged(m_path);
    return {};
}

DesktopSettings SettingsStore::LoadAtStart() const
{
    try {
        return Load();
    } catch (const std::exception &failure) {
        Core::DiagnosticLog::Write(QStringLiteral("Log"),
                                   QStringLiteral("The settings file cannot be read, so the defaults are used: ") +
                                       Core::DiagnosticLog::Describe(failure));
        return {};
    }
}

void SettingsStore::Save(const DesktopSettings &settings)
{
    Core::StoreFile::Write(m_path, Serialize(settings));
    m_current = settings;
    emit changed();
}

} // namespace Tarnwick::Desktop

#include "TokenEndpoint.h"

#include <openssl/crypto.h>

#include "AuthenticationFailedException.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

namespace Tarnwick::Core::Identity {

using Text::MemberTextOrEmpty;

namespace {

constexpr qint64 MaxAnswerBytes = 1024 * 1024;
constexpr int MaxDescription = 300;

// Errors of the token endpoint after which only the user, in the browser, can get a new
// refresh token (RFC 6749 section 5.2 and the Microsoft identity platform's own codes).
bool NeedsInteraction(const QString &error)
{
    static const char *const codes[] = {"invalid_grant",    "interaction_required", "login_required",
                                        "consent_required", "expired_token",        "bad_token"};
    for (const char *code : codes) {
        if (error == QLatin1String(code))
            return true;
    }
    return false;
}

QString FirstLine(const QString &text)
{
    QString line = text.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0).trimmed();
    if (line.size() > MaxDescription)
        line = line.left(MaxDescription) + QStringLiteral("...");
    return line;
}

std::optional<qint64> SecondsOf(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

nlohmann::json DecodeSegment(const QString &segment)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        segment.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return nlohmann::json();
    auto json = nlohmann::json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
    return json.is_object() ? json : nlohmann::json();
}

[[noreturn]] void Unreadable()
{
    throw AuthenticationFailedException(
        std::string("The Microsoft sign-in service gave an answer Tarnwick cannot read. Try again later."));
}

} // namespace

QUrl TokenEndpoint::Address(const QUrl &authorityHost, const QString &tenant, const QString &what)
{
    QUrl address = authorityHost;
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    address.setPath(path + QLatin1Char('/') + tenant + QStringLiteral("/oauth2/v2.0/") + what);
    address.setQuery(QString());
    return address;
}

QByteArray TokenEndpoint::Encode(const FormFields &form)
{
    QByteArray body;
    for (const auto &[name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

bool TokenEndpoint::IsValidTenant(const QString &tenant)
{
    // A GUID or a domain name: letters, digits, dots and hyphens, starting with a letter or a
    // digit (so it can never pass for a path step or a command-line option).
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.\\-]{0,252}$"));
    return pattern.match(tenant).hasMatch() && !tenant.contains(QStringLiteral(".."));
}

QCoro::Task<TokenAnswer> TokenEndpoint::RedeemAsync(std::shared_ptr<Http::IHttpTransport> transport, QUrl address,
                                                    FormFields form, bool silent, std::function<QDateTime()> clock,
                                                    std::stop_token stop)
{
    // The form carries a refresh token or an authorization code.
    if (!Http::IsSecureAddress(address))
        throw AuthenticationFailedException(Http::InsecureAddressMessage(address));
    Http::HttpRequest request;
    request.method = "POST";
    request.url = address;
    request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
    request.SetHeader("Accept", "application/json");
    request.body = Encode(form);
    request.maxResponseBytes = MaxAnswerBytes;
    const QDateTime sentAt = clock();

    Http::HttpResponse response = co_await Http::DiagnosticHttp::SendAsync(*transport, std::move(request), stop);

    const auto json = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    // The answer holds the tokens: our copy of its text goes as soon as it is read.
    OPENSSL_cleanse(response.body.data(), static_cast<size_t>(response.body.size()));
    if (!response.IsSuccess()) {
        const QString error = json.is_object() ? MemberTextOrEmpty(json, "error") : QString();
        if (error.isEmpty())
            throw AuthenticationFailedException(
                QStringLiteral("The Microsoft sign-in service answered with status %1. Try again later.")
                    .arg(response.status));
        if (silent && NeedsInteraction(error))
            throw AuthenticationRequiredException();
        const QString description = FirstLine(MemberTextOrEmpty(json, "error_description"));
        throw AuthenticationFailedException(QStringLiteral("The Microsoft sign-in service refused the request (") +
                                            error + QStringLiteral(")") +
                                            (description.isEmpty() ? QString() : QStringLiteral(": ") + description) +
                                            (description.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
    }
    if (!json.is_object())
        Unreadable();
    TokenAnswer answer;
    answer.AccessToken = MemberTextOrEmpty(json, "access_token");
    const auto lifetime = SecondsOf(json, "expires_in");
    if (answer.AccessToken.isEmpty() || !lifetime || *lifetime <= 0 || *lifetime > std::numeric_limits<int>::max())
        Unreadable();
    answer.ExpiresOn = sentAt.addSecs(*lifetime);
    answer.RefreshToken = MemberTextOrEmpty(json, "refresh_token");
    answer.IdToken = MemberTextOrEmpty(json, "id_token");
    answer.ClientInfo = MemberTextOrEmpty(json, "client_info");
    co_return answer;
}

SignedInUser TokenEndpoint::ReadUser(const TokenAnswer &answer, const QString &clientId)
{
    const QStringList parts = answer.IdToken.split(QLatin1Char('.'));
    const nlohmann::json claims = parts.size() == 3 ? DecodeSegment(parts[1]) : nlohmann::json();
    const nlohmann::json info = answer.ClientInfo.isEmpty() ? nlohmann::json() : DecodeSegment(answer.ClientInfo);
    if (!claims.is_object())
        throw AuthenticationFailedException(
            std::string("The Microsoft sign-in service did not say who signed in. Try signing in again."));

    // The audience may be one text or a list of them.
    const auto aud = claims.find("aud");
    bool forUs = false;
    if (aud != claims.end() && aud->is_string())
        forUs = QString::fromStdString(aud->get<std::string>()) == clientId;
    else if (aud != claims.end() && aud->is_array())
        for (const auto &entry : *aud)
            forUs = forUs || (entry.is_string() && QString::fromStdString(entry.get<std::string>()) == clientId);
    if (!forUs)
        throw AuthenticationFailedException(
            std::string("The Microsoft sign-in service answered for another application. Try signing in again."));

    SignedInUser user;
    for (const char *claim : {"preferred_username", "upn", "email"}) {
        user.Username = MemberTextOrEmpty(claims, claim);
        if (!user.Username.isEmpty())
            break;
    }
    user.TenantId = MemberTextOrEmpty(claims, "tid");
    QString uid = info.is_object() ? MemberTextOrEmpty(info, "uid") : QString();
    QString utid = info.is_object() ? MemberTextOrEmpty(info, "utid") : QString();
    if (uid.isEmpty() || utid.isEmpty()) {
        uid = MemberTextOrEmpty(claims, "oid");
        utid = user.TenantId;
    }
    if (user.TenantId.isEmpty())
        user.TenantId = utid;
    if (user.Username.isEmpty() || uid.isEmpty() || utid.isEmpty())
        throw AuthenticationFailedException(
            std::string("The Microsoft sign-in service did not say who signed in. Try signing in again."));
    user.HomeAccountId = uid + QLatin1Char('.') + utid;
    return user;
}

} // namespace Tarnwick::Core::Identity

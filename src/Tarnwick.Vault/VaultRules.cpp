#include "VaultRules.h"

#include <algorithm>

namespace Tarnwick::Vault {

WildcardPattern::WildcardPattern(const QString &pattern) : m_folded(pattern.toCaseFolded())
{
}

bool WildcardPattern::Matches(const QString &name) const
{
    // Greedy match with one back-track point (the last "*"): linear in practice and never
    // worse than the product of both lengths.
    const QString text = name.toCaseFolded();
    const qsizetype n = text.size();
    const qsizetype m = m_folded.size();
    qsizetype t = 0, p = 0, star = -1, resume = 0;
    while (t < n) {
        if (p < m && m_folded[p] == QLatin1Char('*')) {
            star = p++;
            resume = t;
        } else if (p < m && m_folded[p] == text[t]) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < m && m_folded[p] == QLatin1Char('*'))
        ++p;
    return p == m;
}

VaultRules::VaultRules() : m_data(Empty().m_data)
{
}

const VaultRules &VaultRules::Empty()
{
    static const VaultRules empty(std::make_shared<const Data>());
    return empty;
}

VaultRules VaultRules::FromDocument(const VaultRulesDocument &document, const QString &source)
{
    auto data = std::make_shared<Data>();
    data->source = source;
    const VaultRulesSection section = document.Vault.value_or(VaultRulesSection{});
    for (const auto &[key, rule] : section.Secrets) {
        if (!rule)
            throw VaultRulesException(source + QStringLiteral(": the rule for ") + key +
                                      QStringLiteral(" is empty. Give it an object, such as { \"required\": true }, "
                                                     "or leave it out."));
        CompiledRule compiled{key, *rule, std::nullopt};
        if (key.contains(QLatin1Char('*'))) {
            compiled.Wildcard.emplace(key);
            data->wildcards.push_back(std::move(compiled));
            continue;
        }
        auto same = std::find_if(data->exact.begin(), data->exact.end(),
                                 [&](const CompiledRule &r) { return r.Name.compare(key, Qt::CaseInsensitive) == 0; });
        if (same != data->exact.end())
            *same = std::move(compiled);
        else
            data->exact.push_back(std::move(compiled));
    }
    auto literalLength = [](const CompiledRule &r) { return r.Name.size() - r.Name.count(QLatin1Char('*')); };
    std::stable_sort(data->wildcards.begin(), data->wildcards.end(),
                     [&](const CompiledRule &a, const CompiledRule &b) { return literalLength(a) > literalLength(b); });
    for (const auto &entry : section.Ignore) {
        if (entry && !entry->trimmed().isEmpty())
            data->ignore.emplace_back(*entry);
    }
    return VaultRules(std::move(data));
}

const CompiledRule *VaultRules::FindCompiled(const QString &name) const
{
    for (const auto &rule : m_data->exact) {
        if (rule.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &rule;
    }
    for (const auto &rule : m_data->wildcards) {
        if (rule.Wildcard->Matches(name))
            return &rule;
    }
    return nullptr;
}

const SecretRule *VaultRules::FindRule(const QString &name) const
{
    const CompiledRule *rule = FindCompiled(name);
    return rule ? &rule->Rule : nullptr;
}

bool VaultRules::IsIgnored(const QString &name) const
{
    return std::any_of(m_data->ignore.begin(), m_data->ignore.end(),
                       [&](const WildcardPattern &p) { return p.Matches(name); });
}

bool VaultRules::HasValueRule(const QString &name) const
{
    const SecretRule *rule = FindRule(name);
    return rule && (rule->Allowed.has_value() || (rule->Pattern && !rule->Pattern->isEmpty()));
}

std::vector<QString> VaultRules::RequiredNames() const
{
    std::vector<QString> names;
    for (const auto &rule : m_data->exact) {
        if (rule.Rule.Required)
            names.push_back(rule.Name);
    }
    return names;
}

const QString &VaultRules::Source() const
{
    return m_data->source;
}

} // namespace Tarnwick::Vault

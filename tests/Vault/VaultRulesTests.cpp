#include "Tarnwick.Vault/VaultRules.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Vault;

namespace {

VaultRules Rules(std::vector<std::pair<QString, std::optional<SecretRule>>> secrets,
                 std::vector<std::optional<QString>> ignore = {})
{
    return VaultRules::FromDocument(VaultRulesDocument{VaultRulesSection{std::move(secrets), std::move(ignore)}},
                                    "tarnwick.json");
}

TEST(WildcardPatternTest, StarStandsForAnyRunAndEverythingElseForItself)
{
    struct Case
    {
        const char *pattern;
        const char *name;
        bool matches;
    };
    const std::vector<Case> cases{
        {"db-*", "db-password", true},
        {"db-*", "DB-USER", true},
        {"db-*", "mydb-password", false},
        {"db-*", "db-", true},
        {"*", "anything", true},
        {"*", "", true},
        {"db.password", "db.password", true},
        {"db.password", "dbxpassword", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*-prod", "api-PROD", true},
        {"a**b", "ab", true},
        {"[x]", "[X]", true},
        {"a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(WildcardPattern(c.pattern).Matches(c.name), c.matches);
    }
}

TEST(VaultRulesTest, FindRulePrefersExactThenTheLongestLiteralWildcard)
{
    const auto rules = Rules({{"db-*", SecretRule{.Differs = true}},
                              {"db-prod-*", SecretRule{.Required = true}},
                              {"*-password", SecretRule{.Pattern = "x"}},
                              {"*-db", SecretRule{.Required = true}},
                              {"Exact", SecretRule{}},
                              {"EXACT", SecretRule{.Differs = true}},
                              {"db-prod-password", SecretRule{}}});

    EXPECT_TRUE(rules.FindRule("DB-PROD-user")->Required);
    EXPECT_TRUE(rules.FindRule("db-test")->Differs);
    EXPECT_EQ(*rules.FindRule("db-prod-password"), SecretRule{}); // exact beats every wildcard
    EXPECT_TRUE(rules.FindRule("exact")->Differs);                // the later of two equal keys
    EXPECT_EQ(rules.FindRule("api-password")->Pattern, QStringLiteral("x"));
    EXPECT_EQ(rules.FindRule("nothing"), nullptr);
    EXPECT_EQ(rules.FindRule("db-password")->Pattern, QStringLiteral("x")); // longer literal part
    // "db-*" and "*-db" have literal parts of one length: the first written wins.
    EXPECT_TRUE(rules.FindRule("db-x-db")->Differs);
}

TEST(VaultRulesTest, IgnoreListRequiredNamesAndValueRules)
{
    const auto rules = Rules({{"Db", SecretRule{.Required = true}},
                              {"app-*", SecretRule{.Required = true}},
                              {"Api", SecretRule{.Allowed = std::vector<QString>{}}},
                              {"api", SecretRule{.Allowed = std::vector<QString>{}, .Required = true}},
                              {"Empty", SecretRule{.Pattern = ""}}},
                             {"temp", "cache-*", std::nullopt, "   "});

    EXPECT_TRUE(rules.IsIgnored("TEMP"));
    EXPECT_FALSE(rules.IsIgnored("temporary"));
    EXPECT_TRUE(rules.IsIgnored("cache-x"));
    EXPECT_FALSE(rules.IsIgnored("   "));
    EXPECT_EQ(rules.RequiredNames(), (std::vector<QString>{"Db", "api"}));
    EXPECT_TRUE(rules.HasValueRule("API"));
    EXPECT_FALSE(rules.HasValueRule("Empty"));
    EXPECT_FALSE(rules.HasValueRule("Db"));
    EXPECT_EQ(rules.Source(), "tarnwick.json");
}

TEST(VaultRulesTest, ANullRuleIsRefusedAndNoRulesMeanNothing)
{
    try {
        Rules({{"Db", std::nullopt}});
        ADD_FAILURE() << "a null rule was accepted";
    } catch (const VaultRulesException &e) {
        EXPECT_EQ(e.Message(),
                  "tarnwick.json: the rule for Db is empty. Give it an object, such as { \"required\": true }, "
                  "or leave it out.");
    }
    for (const VaultRules &rules : {VaultRules(), VaultRules::FromDocument({}, "x.json")}) {
        EXPECT_EQ(rules.FindRule("a"), nullptr);
        EXPECT_FALSE(rules.IsIgnored("a"));
        EXPECT_TRUE(rules.RequiredNames().empty());
    }
}

} // namespace

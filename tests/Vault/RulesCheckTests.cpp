#include "Tarnwick.Vault/Rules/RuleCheckReport.h"
#include "Tarnwick.Vault/Rules/RulesFileReader.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Vault;

namespace {

TEST(RulesCheckTest, RequiredNamesAreMissingWhenAbsentOrIgnoredButNotWhenListedInOtherCase)
{
    const VaultRules rules = RulesFileReader::Parse(QStringLiteral(R"({"vault": {
        "secrets": {
          "Db-Password": {"required": true},
          "api-*": {"required": true},
          "cache-key": {"required": true},
          "Smtp": {"required": true},
          "optional": {}
        },
        "ignore": ["cache-*"]}})"),
                                                    QStringLiteral("tarnwick.json"));
    // "DB-PASSWORD" may be a disabled secret: it is listed, so it is present.
    const auto problems = MissingRequired(rules, "prod", {"DB-PASSWORD", "cache-key", "api-x", "other"});
    EXPECT_EQ(problems, (std::vector<RuleProblem>{
                            {"prod", "cache-key", "cache-key is required but missing."},
                            {"prod", "Smtp", "Smtp is required but missing."},
                        }));
    EXPECT_TRUE(MissingRequired(VaultRules::Empty(), "prod", {}).empty());
}

TEST(RulesCheckTest, AReportPassesOnlyWithNoProblemAndNothingLeftUnchecked)
{
    RuleCheckReport report{{VaultReference{.Name = "prod"}}, {}, {}, 3};
    EXPECT_TRUE(report.Passed());
    report.NotChecked.push_back({"prod", "db", RuleCheckTexts::Disabled()});
    EXPECT_FALSE(report.Passed());
    EXPECT_EQ(report.NotChecked[0].Message, "disabled, so its value cannot be read.");
    EXPECT_EQ(RuleCheckTexts::NoPermission(), "no permission to read the value.");
    report.NotChecked.clear();
    report.Problems.push_back({"prod", "db", "db must be one of: a."});
    EXPECT_FALSE(report.Passed());
}

} // namespace

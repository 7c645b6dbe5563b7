#include "Tarnwick.Vault/NameDriftReport.h"
#include "Tarnwick.Vault/SecretNames.h"
#include "Tarnwick.Vault/ValueDriftReport.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Vault;

namespace {

// One fingerprint map per vault from a compact description: "x" a present value with
// fingerprint x, "off" disabled, "?" unreadable, "-" missing.
std::vector<FingerprintMap> Maps(const QString &name, const std::vector<QString> &cells)
{
    std::vector<FingerprintMap> maps(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == "-")
            continue;
        if (cells[i] == "off")
            maps[i].Set(name, {ValueState::Disabled, std::nullopt});
        else if (cells[i] == "?")
            maps[i].Set(name, {ValueState::Unreadable, std::nullopt});
        else
            maps[i].Set(name, {ValueState::Present, cells[i]});
    }
    return maps;
}

VaultRules Rules(std::vector<std::pair<QString, std::optional<SecretRule>>> secrets,
                 std::vector<std::optional<QString>> ignore = {})
{
    return VaultRules::FromDocument(VaultRulesDocument{VaultRulesSection{std::move(secrets), std::move(ignore)}},
                                    "tarnwick.json");
}

// The folded order used to sort many names is the case-insensitive order, for every pair of a
// set that mixes case, punctuation around the letters, digits and names beyond ASCII.
TEST(SecretNamesTest, TheFoldedOrderIsTheCaseInsensitiveOrder)
{
    const QStringList names = {QStringLiteral("api-key"),        QStringLiteral("API-Key"),
                               QStringLiteral("api_key"),        QStringLiteral("Api[1]"),
                               QStringLiteral("api^"),           QStringLiteral("Zeta"),
                               QStringLiteral("zeta2"),          QStringLiteral(""),
                               QStringLiteral("9lives"),         QString::fromUtf8("\u00c4pfel"),
                               QString::fromUtf8("\u212a-sign"), QStringLiteral("k-sign"),
                               QString::fromUtf8("\u00e4pfel")};
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const QString &a : names) {
        for (const QString &b : names) {
            EXPECT_EQ(sign(SecretNames::Compare(SecretNames::Folded::Of(a), SecretNames::Folded::Of(b))),
                      sign(a.compare(b, Qt::CaseInsensitive)))
                << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST(ValueDriftRowTest, GroupsStatesAndDrift)
{
    using C = ValueCell;
    const auto P = ValueState::Present;
    const auto M = ValueState::Missing;
    const auto D = ValueState::Disabled;
    const auto U = ValueState::Unreadable;
    struct Case
    {
        std::vector<QString> cells;
        std::vector<ValueCell> expected;
        bool differ, missing, unreadable, drift, driftWhenExpectedToDiffer;
    };
    const std::vector<Case> cases{
        {{"x", "y", "x"}, {C{P, 0}, C{P, 1}, C{P, 0}}, true, false, false, true, false},
        {{"-", "y", "y"}, {C{M, -1}, C{P, 0}, C{P, 0}}, false, true, false, true, true},
        {{"-", "y", "z"}, {C{M, -1}, C{P, 0}, C{P, 1}}, true, true, false, true, true},
        {{"off", "x"}, {C{D, -1}, C{P, 0}}, true, false, false, true, false},
        {{"off", "off"}, {C{D, -1}, C{D, -1}}, false, false, false, false, false},
        {{"?", "x"}, {C{U, -1}, C{P, 0}}, false, false, true, false, false},
        {{"?", "x", "y"}, {C{U, -1}, C{P, 0}, C{P, 1}}, true, false, true, true, false},
        {{"a", "b", "c", "b"}, {C{P, 0}, C{P, 1}, C{P, 2}, C{P, 1}}, true, false, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringList(c.cells.begin(), c.cells.end()).join(',').toStdString());
        ValueDriftRow row = ValueDriftReport::BuildRow("S", Maps("S", c.cells));
        EXPECT_EQ(row.Cells, c.expected);
        EXPECT_FALSE(row.ExpectedToDiffer);
        EXPECT_EQ(row.ValuesDiffer(), c.differ);
        EXPECT_EQ(row.IsMissingSomewhere(), c.missing);
        EXPECT_EQ(row.IsUnreadableSomewhere(), c.unreadable);
        EXPECT_EQ(row.HasDrift(), c.drift);
        row.ExpectedToDiffer = true;
        EXPECT_EQ(row.HasDrift(), c.driftWhenExpectedToDiffer);
    }
}

TEST(ValueDriftReportTest, UnitesNamesWithoutCaseSortsThemAndKeepsTheFirstWriting)
{
    std::vector<FingerprintMap> maps(2);
    maps[0].Set("zeta", {ValueState::Present, "1"});
    maps[0].Set("Api", {ValueState::Present, "2"});
    maps[1].Set("API", {ValueState::Present, "2"});
    maps[1].Set("beta", {ValueState::Unreadable, std::nullopt});
    const std::vector<VaultReference> vaults{{"one", QUrl("https://one.vault.azure.net/")},
                                             {"two", QUrl("https://two.vault.azure.net/")}};
    const auto report = ValueDriftReport::Build(vaults, maps, {std::nullopt, QStringLiteral("1 value(s) ...")});

    ASSERT_EQ(report.Rows().size(), 3u);
    EXPECT_EQ(report.Rows()[0].SecretName, "Api");
    EXPECT_EQ(report.Rows()[0].Cells, (std::vector<ValueCell>{{ValueState::Present, 0}, {ValueState::Present, 0}}));
    EXPECT_EQ(report.Rows()[1].SecretName, "beta");
    EXPECT_EQ(report.Rows()[2].SecretName, "zeta");
    EXPECT_EQ(report.Vaults(), vaults);
    EXPECT_EQ(report.Errors()[1], QStringLiteral("1 value(s) ..."));

    EXPECT_THROW(ValueDriftReport::Build(vaults, std::vector<FingerprintMap>(1), {std::nullopt, std::nullopt}),
                 std::invalid_argument);
    EXPECT_THROW(ValueDriftReport::Build(vaults, maps, {std::nullopt}), std::invalid_argument);
}

TEST(ValueDriftReportTest, RowsBuiltARunAtATimeMatchEachNameLookedUpInEveryVault)
{
    // Names in other orders and other writings per vault, each state, shared and own values.
    std::vector<FingerprintMap> maps(3);
    maps[0].Set("db", {ValueState::Present, "x"});
    maps[0].Set("Api", {ValueState::Present, "k"});
    maps[0].Set("only-0", {ValueState::Disabled, std::nullopt});
    maps[1].Set("API", {ValueState::Present, "j"});
    maps[1].Set("cache", {ValueState::Unreadable, std::nullopt});
    maps[1].Set("DB", {ValueState::Present, "y"});
    maps[2].Set("db", {ValueState::Present, "x"});
    maps[2].Set("api", {ValueState::Present, "k"});
    maps[2].Set("Cache", {ValueState::Present, "z"});
    const std::vector<QString> names{"Api", "cache", "db", "only-0"};

    for (const std::size_t run : {std::size_t(1), std::size_t(3), std::size_t(100)}) {
        SCOPED_TRACE(run);
        ValueDriftReport::Builder builder(maps);
        ASSERT_EQ(builder.Count(), names.size());
        while (!builder.Done())
            builder.BuildRows(run);
        const std::vector<ValueDriftRow> rows = builder.TakeRows();
        ASSERT_EQ(rows.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(rows[i].SecretName, names[i]);
            EXPECT_EQ(rows[i], ValueDriftReport::BuildRow(names[i], maps));
        }
    }
    const auto report = ValueDriftReport::Build({{"a", {}}, {"b", {}}, {"c", {}}}, maps, {{}, {}, {}});
    EXPECT_EQ(report.Rows()[0].Cells,
              (std::vector<ValueCell>{{ValueState::Present, 0}, {ValueState::Present, 1}, {ValueState::Present, 0}}));
    EXPECT_EQ(
        report.Rows()[1].Cells,
        (std::vector<ValueCell>{{ValueState::Missing, -1}, {ValueState::Unreadable, -1}, {ValueState::Present, 0}}));

    // Taking the rows over applies the rules as copying them does.
    const auto rules = Rules({{"API", SecretRule{.Differs = true}}}, {"only-*"});
    const auto copied = report.ApplyRules(rules);
    const auto taken = ValueDriftReport(report).ApplyRules(rules);
    EXPECT_EQ(taken.Rows(), copied.Rows());
    EXPECT_EQ(taken.Vaults(), report.Vaults());
    EXPECT_EQ(copied.Rows().size(), 3u);
    EXPECT_TRUE(copied.Rows()[0].ExpectedToDiffer);
}

TEST(ValueDriftReportTest, ApplyRulesDropsIgnoredRowsAndMarksExpectedDifferencesInANewReport)
{
    std::vector<FingerprintMap> maps(2);
    for (const char *name : {"conn", "temp-1", "Salt", "Other"}) {
        maps[0].Set(name, {ValueState::Present, "a"});
        maps[1].Set(name, {ValueState::Present, "b"});
    }
    const auto report = ValueDriftReport::Build({{"one", {}}, {"two", {}}}, maps, {std::nullopt, std::nullopt});
    const auto rules = Rules({{"salt", SecretRule{.Differs = true}}, {"conn", SecretRule{}}}, {"TEMP-*", "  "});

    const auto applied = report.ApplyRules(rules);

    ASSERT_EQ(applied.Rows().size(), 3u);
    EXPECT_EQ(applied.Rows()[0].SecretName, "conn");
    EXPECT_TRUE(applied.Rows()[0].HasDrift());
    EXPECT_EQ(applied.Rows()[1].SecretName, "Other");
    EXPECT_TRUE(applied.Rows()[1].HasDrift());
    EXPECT_EQ(applied.Rows()[2].SecretName, "Salt");
    EXPECT_TRUE(applied.Rows()[2].ExpectedToDiffer);
    EXPECT_FALSE(applied.Rows()[2].HasDrift());
    EXPECT_EQ(report.Rows().size(), 4u);
    EXPECT_FALSE(report.Rows()[2].ExpectedToDiffer);
}

TEST(NameDriftReportTest, BuildsOneRowPerNameWithPresencePerVault)
{
    const std::vector<VaultReference> vaults{{"one", {}}, {"two", {}}, {"three", {}}};
    const auto report =
        NameDriftReport::Build(vaults, {{"Api", "db", "temp-x"}, {"API", "db"}, {"api", "cache", "DB"}});

    ASSERT_EQ(report.Rows().size(), 4u);
    EXPECT_EQ(report.Rows()[0], (NameDriftRow{"Api", {true, true, true}}));
    EXPECT_EQ(report.Rows()[1], (NameDriftRow{"cache", {false, false, true}}));
    EXPECT_EQ(report.Rows()[2], (NameDriftRow{"db", {true, true, true}}));
    EXPECT_EQ(report.Rows()[3], (NameDriftRow{"temp-x", {true, false, false}}));
    EXPECT_EQ(report.DriftCount(), 2);

    const auto applied = report.ApplyRules(Rules({}, {"temp-*"}));
    EXPECT_EQ(applied.Rows().size(), 3u);
    EXPECT_EQ(applied.DriftCount(), 1);
    EXPECT_EQ(applied.Vaults(), vaults);

    EXPECT_THROW(NameDriftReport::Build(vaults, {{"a"}}), std::invalid_argument);
}

} // namespace

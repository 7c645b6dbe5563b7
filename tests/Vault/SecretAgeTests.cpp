#include "Tarnwick.Vault/SecretAge.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Vault;

namespace {

TEST(SecretAgeTest, ClassifiesAtTheExactThresholdsWithExpiryBeforeStaleness)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    const qint64 day = 24LL * 3600 * 1000;
    struct Case
    {
        const char *what;
        std::optional<QDateTime> updated;
        std::optional<QDateTime> expires;
        SecretAttention expected;
    };
    const std::vector<Case> cases{
        {"nothing known", std::nullopt, std::nullopt, SecretAttention::None},
        {"expires now", std::nullopt, now, SecretAttention::Expired},
        {"expired long ago, no update", std::nullopt, now.addMSecs(-400 * day), SecretAttention::Expired},
        {"expires in exactly 30 days", std::nullopt, now.addMSecs(30 * day), SecretAttention::ExpiresSoon},
        {"expires a moment after 30 days", std::nullopt, now.addMSecs(30 * day + 1), SecretAttention::None},
        {"updated exactly 365 days ago", now.addMSecs(-365 * day), std::nullopt, SecretAttention::Stale},
        {"updated a moment later", now.addMSecs(-365 * day + 1), std::nullopt, SecretAttention::None},
        {"old and about to expire", now.addMSecs(-730 * day), now.addMSecs(10 * day), SecretAttention::ExpiresSoon},
        {"old with a far expiry", now.addMSecs(-730 * day), now.addMSecs(100 * day), SecretAttention::Stale},
        // The same instant written in another offset is the same instant.
        {"expiry in another offset", std::nullopt, now.toOffsetFromUtc(5 * 3600), SecretAttention::Expired},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SecretAge::Classify(c.updated, c.expires, now), c.expected);
    }
}

TEST(VaultRecordsTest, RecordsCompareByValue)
{
    EXPECT_EQ((ValueCell{ValueState::Present, 0}), (ValueCell{ValueState::Present, 0}));
    EXPECT_NE((ValueCell{ValueState::Missing, -1}), (ValueCell{ValueState::Disabled, -1}));
    const QDateTime at(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const SecretValue read{"Db", ValueState::Present, "x", "v1", at};
    EXPECT_EQ(read, (SecretValue{"Db", ValueState::Present, "x", "v1", at.toOffsetFromUtc(3600)}));
    EXPECT_NE(read, (SecretValue{"Db", ValueState::Present, "x", "v2", at.addSecs(5)}));
}

} // namespace

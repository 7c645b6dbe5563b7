#include "Tarnwick.Vault/SecretGenerator.h"

#include <gtest/gtest.h>

#include <map>

using namespace Tarnwick::Vault;

namespace {

TEST(SecretGeneratorTest, RefusesLengthsOutsideEightTo256)
{
    for (int length : {7, 257, 0, -1}) {
        SCOPED_TRACE(length);
        try {
            SecretGenerator::Generate(length, true);
            ADD_FAILURE() << "accepted";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "The length must be from 8 to 256.");
        }
    }
    EXPECT_EQ(SecretGenerator::Generate(8, false).size(), 8);
    EXPECT_EQ(SecretGenerator::Generate(256, true).size(), 256);
}

TEST(SecretGeneratorTest, EveryPasswordHoldsEveryClassInUseAndNothingElse)
{
    const QString forbidden = QStringLiteral(" \"'\\`");
    for (bool symbols : {false, true}) {
        for (int i = 0; i < 300; ++i) {
            const QString password = SecretGenerator::Generate(8, symbols);
            ASSERT_EQ(password.size(), 8);
            int upper = 0, lower = 0, digit = 0, symbol = 0;
            for (QChar c : password) {
                upper += SecretGenerator::Upper.contains(c);
                lower += SecretGenerator::Lower.contains(c);
                digit += SecretGenerator::Digits.contains(c);
                symbol += SecretGenerator::Symbols.contains(c);
                ASSERT_FALSE(forbidden.contains(c));
            }
            ASSERT_EQ(upper + lower + digit + symbol, 8) << password.toStdString();
            ASSERT_TRUE(upper && lower && digit) << password.toStdString();
            ASSERT_EQ(symbol > 0, symbols) << password.toStdString();
        }
    }
    EXPECT_EQ(SecretGenerator::Symbols.size(), 28);
}

TEST(SecretGeneratorTest, CharactersAreDrawnUniformly)
{
    // About 2,200 draws per character. A byte folded in with a modulo of 90 would give each of
    // the first 76 characters 3 chances in 256 and the last 14 only 2 (a ratio of 1.5); a
    // uniform draw keeps the ratio within a few percent of 1.
    std::map<QChar, int> counts;
    int total = 0;
    for (int i = 0; i < 800; ++i) {
        for (QChar c : SecretGenerator::Generate(256, true)) {
            ++counts[c];
            ++total;
        }
    }
    const QString alphabet =
        SecretGenerator::Upper + SecretGenerator::Lower + SecretGenerator::Digits + SecretGenerator::Symbols;
    ASSERT_EQ(counts.size(), 90u);
    double head = 0, tail = 0;
    for (int i = 0; i < alphabet.size(); ++i)
        (i < 76 ? head : tail) += counts[alphabet[i]];
    const double ratio = (head / 76) / (tail / 14);
    EXPECT_NEAR(ratio, 1.0, 0.04) << "total " << total;
}

} // namespace

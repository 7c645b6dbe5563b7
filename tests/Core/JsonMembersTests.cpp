#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Text;

namespace {

struct Refused
{
};

} // namespace

TEST(JsonMembersTests, TheLenientFormTakesWhatIsNoTextAsNoneAndTheStrictOneRefusesIt)
{
    struct Case
    {
        const char *document;
        std::optional<QString> lenient;
        std::optional<QString> strict; // none also when `refused`
        bool refused;
    };
    const std::vector<Case> cases = {
        {R"({"a":"caf\u00e9"})", QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9"), false},
        {R"({"a":""})", QString(), QString(), false},
        {R"({"b":"x"})", std::nullopt, std::nullopt, false},
        {R"({"a":null})", std::nullopt, std::nullopt, false},
        {R"({"a":5})", std::nullopt, std::nullopt, true},
        {R"({"a":false})", std::nullopt, std::nullopt, true},
        {R"({"a":["x"]})", std::nullopt, std::nullopt, true},
        {R"({"a":{"a":"x"}})", std::nullopt, std::nullopt, true},
        {R"(["a"])", std::nullopt, std::nullopt, false},
        {R"("a")", std::nullopt, std::nullopt, false},
        {"null", std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        const auto document = nlohmann::json::parse(c.document);
        const auto ordered = nlohmann::ordered_json::parse(c.document);
        EXPECT_EQ(MemberText(document, "a"), c.lenient);
        EXPECT_EQ(MemberText(ordered, "a"), c.lenient);
        EXPECT_EQ(MemberTextOrEmpty(document, "a"), c.lenient.value_or(QString()));
        try {
            EXPECT_EQ(StrictMemberText(document, "a", [] { return Refused(); }), c.strict);
            EXPECT_FALSE(c.refused);
        } catch (const Refused &) {
            EXPECT_TRUE(c.refused);
        }
        try {
            const auto wrongKind = [] { return Error(QStringLiteral("\"a\" is no text.")); };
            EXPECT_EQ(StrictMemberText(ordered, "a", wrongKind), c.strict);
            EXPECT_FALSE(c.refused);
        } catch (const Error &failure) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(failure.Message(), QStringLiteral("\"a\" is no text."));
        }
    }
}

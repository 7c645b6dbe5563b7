#include "Tarnwick.Core/Errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tarnwick::Core;

TEST(ErrorsTests, ANestedErrorKeepsTheCauseItIsGivenOrTheFailureBeingHandled)
{
    const std::exception_ptr cause = std::make_exception_ptr(std::logic_error("cause"));
    EXPECT_FALSE(NestedError(QStringLiteral("outer")).Inner());

    const NestedError given(QStringLiteral("outer"), cause);
    EXPECT_EQ(given.Inner(), cause);
    EXPECT_EQ(given.Message(), QStringLiteral("outer"));

    try {
        throw std::runtime_error("handled");
    } catch (const std::exception &) {
        // The explicit cause wins over the failure being handled.
        EXPECT_EQ(NestedError(std::string("outer"), cause).Inner(), cause);
        const NestedError inHandler(std::string("outer"));
        EXPECT_THROW(std::rethrow_exception(inHandler.Inner()), std::runtime_error);
    }
}

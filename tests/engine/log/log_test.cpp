/*
 * Checks how log::uncaught turns a stored exception into a log message: for standard exceptions
 * the condition is the type's qualified name, a colon and what(), and in these cases the stack
 * trace is empty except for the TracedError.
 */
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {
namespace {

struct CustomError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(UncaughtErrors, TheConditionIsTheErrorsTypeAndMessage) {
    struct Case {
        // An exception_ptr can hold unrelated types, even the int 42, which has no what() and is
        // reported as unknown error.
        std::exception_ptr error;
        std::string condition, stackTrace;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("boom")), "std::runtime_error: boom", ""},
        {std::make_exception_ptr(std::invalid_argument("bad")), "std::invalid_argument: bad", ""},
        {std::make_exception_ptr(CustomError("mine")),
         "tavrin::(anonymous namespace)::CustomError: mine", ""},
        {std::make_exception_ptr(TracedError("in a script", "at f()")),
         "tavrin::TracedError: in a script", "at f()"},
        {std::make_exception_ptr(42), "unknown error", ""},
    };
    std::vector<std::string> conditions, stacks;
    // Keeps the expected errors off the console; the previous sink must go back at the end, since
    // the setting outlives this test.
    const auto previous = log::setConsoleSink([](std::string_view) {});
    const auto id = log::subscribe([&](const std::string& c, const std::string& s, log::Kind k) {
        EXPECT_EQ(k, log::Kind::Exception);
        conditions.push_back(c);
        stacks.push_back(s);
    });
    for (const Case& c : cases) log::uncaught(c.error);
    log::unsubscribe(id);
    log::setConsoleSink(previous);

    // Fatal on a mismatch, because the loop below indexes conditions and stacks by case.
    ASSERT_EQ(conditions.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].condition);
        EXPECT_EQ(conditions[i], cases[i].condition);
        EXPECT_EQ(stacks[i], cases[i].stackTrace);
    }
}

}  // namespace
}  // namespace tavrin

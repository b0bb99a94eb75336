/*
 * Checks how the jsonRead helpers turn parsed JSON into C++ numbers, look up object members and
 * find brackets nested too deep. The conversion tests parse a short literal and hand the value
 * straight to the helper. They keep two failures apart: std::out_of_range for a number the target
 * type cannot hold, and json::type_error for a value of the wrong kind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/jsonRead.h"

using nlohmann::json;

TEST(JsonRead, ConvertsNumbersAndBooleansLikeTheLibrary) {
    struct Case {
        const char* text;
        int expected;
    };
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4. The last two rows are the ends
    // of a 32-bit int; the lowest is written as a subtraction because 2147483648 is no int
    // literal.
    const Case cases[] = {{"3", 3},
                          {"3.9", 3},
                          {"-3.9", -3},
                          {"true", 1},
                          {"false", 0},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(jsonRead::toInt(json::parse(c.text), "v"), c.expected) << c.text;
}

TEST(JsonRead, RefusesNumbersThatDoNotFit) {
    // 2147483648 and -2147483649 each lie one step past an end of int.
    const char* cases[] = {"1e300", "-1e300", "2147483648", "-2147483649", "18446744073709551615"};
    for (const char* text : cases) {
        EXPECT_THROW(jsonRead::toInt(json::parse(text), "\"maxSize\""), std::out_of_range) << text;
    }
    // EXPECT_THROW cannot look at the message, so this second call catches the error to check that
    // it names the value. The loop above has already required 1e300 to throw.
    try {
        jsonRead::toInt(json::parse("1e300"), "\"maxSize\"");
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string(error.what()).find("\"maxSize\""), std::string::npos);
    }
}

TEST(JsonRead, WrongTypesRaiseTheLibrarysTypeError) {
    const char* cases[] = {"null", "\"3\"", "[3]", "{}"};
    for (const char* text : cases) EXPECT_THROW(jsonRead::toInt(json::parse(text), "v"), json::type_error) << text;
}

TEST(JsonRead, UnsignedRefusesNegativeValues) {
    EXPECT_EQ(jsonRead::toUnsigned(json::parse("4294967295"), "v"), 4294967295u);
    EXPECT_EQ(jsonRead::toUnsigned(json::parse("1.7"), "v"), 1u);
    // -0.5 is refused although cutting it toward zero would give 0, and 4294967296 is one past the
    // greatest value accepted above.
    for (const char* text : {"-1", "-0.5", "1e30", "4294967296"}) {
        EXPECT_THROW(jsonRead::toUnsigned(json::parse(text), "v"), std::out_of_range) << text;
    }
}

TEST(JsonRead, FiniteFloatRefusesInfinityAndValuesBeyondFloat) {
    EXPECT_FLOAT_EQ(jsonRead::toFiniteFloat(json::parse("2.5"), "v"), 2.5f);
    EXPECT_FLOAT_EQ(jsonRead::toFiniteFloat(json::parse("true"), "v"), 1.0f);
    // 1e39 is finite as a double but above the greatest float, about 3.4e38.
    EXPECT_THROW(jsonRead::toFiniteFloat(json::parse("1e39"), "v"), std::out_of_range);
    EXPECT_THROW(jsonRead::toFiniteFloat(json::parse("null"), "v"), json::type_error);
}

TEST(JsonRead, MemberOfAnObjectReadsMissingKeysAsNull) {
    const json object = json::parse(R"({"a": 1})");
    EXPECT_EQ(jsonRead::member(object, "a"), 1);
    EXPECT_TRUE(jsonRead::member(object, "b").is_null());
    EXPECT_THROW(jsonRead::member(json::parse("[1]"), "a"), json::type_error);
    EXPECT_THROW(jsonRead::member(json::parse("7"), "a"), json::type_error);
}

TEST(JsonRead, FindsTheFirstBracketNestedPastTheLimitOutsideStrings) {
    struct Case {
        std::string text;
        std::optional<std::size_t> offset;
    };
    // With the limit of 2, the offset is that of the bracket opening the third level: in the third
    // row the braces at 0 and 6 use up both levels, so the bracket at 12 is reported.
    const std::vector<Case> cases = {
        {"[[1]]", std::nullopt},
        {"[[[1]]]", 2},
        {R"({"a": {"b": [0]}})", 12},
        {R"(["[[[[", "\"[[["])", std::nullopt},  // brackets in strings, an escaped quote among them
        {"[[]] [[[[]]]]", std::nullopt},         // only the first value is read
        {"[[]", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonRead::nestedPast(c.text, 2), c.offset) << c.text;
}

// Json: dump format, round trip and strict rejection of malformed text.
#include <gtest/gtest.h>

#include "engine/base/Json.h"

using eng::Json;

TEST(Json, DumpsCompactlyWithShortNumbers) {
    Json j = Json::object({{"b", true},
                           {"n", nullptr},
                           {"i", 1440},
                           {"h", 0.5},
                           {"f", 0.1f},
                           {"t", 17.8},
                           {"s", "a\"b\\\n\x01"},
                           {"a", Json::array({1, "x"})}});
    EXPECT_EQ(j.dump(), R"({"b":true,"n":null,"i":1440,"h":0.5,"f":0.1,"t":17.8,"s":"a\"b\\\n\u0001","a":[1,"x"]})");
}

// The keys are deliberately unsorted, so equal dumps also prove that parsing keeps field order.
TEST(Json, RoundTripKeepsValuesAndFieldOrder) {
    Json j = Json::object({{"zeta", -3.25},
                           {"alpha", Json::array({Json::object(), Json::array(), false})},
                           {"text", "한글 \u00e9 \t"},
                           {"big", 123456789}});
    auto parsed = Json::parse(j.dump());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dump(), j.dump());
    EXPECT_EQ((*parsed)["zeta"].asNumber(), -3.25);
    EXPECT_EQ((*parsed)["alpha"][2].type(), Json::Type::Bool);
    // A missing key, or index 7 in an array of three, reads as null instead of failing.
    EXPECT_TRUE((*parsed)["missing"].isNull());
    EXPECT_TRUE((*parsed)["alpha"][7].isNull());
}

TEST(Json, ParsesEscapesAndWhitespace) {
    auto j = Json::parse(" { \"k\" : [ \"\\u0041\\u00e9\\ud83d\\ude00\\/\" , 1e2 , -0.5E-1 ] } \n");
    ASSERT_TRUE(j);
    // The surrogate pair d83d de00 joins into the single code point U+1F600, four bytes in UTF-8.
    EXPECT_EQ((*j)["k"][0].asString(), "A\xc3\xa9\xf0\x9f\x98\x80/");
    EXPECT_EQ((*j)["k"][1].asNumber(), 100);
    EXPECT_EQ((*j)["k"][2].asNumber(), -0.05);
}

TEST(Json, RejectsMalformedText) {
    const char* bad[] = {
        "",         "   ",     "{",           "[1,]",        "{\"a\":1,}", "{\"a\" 1}", "{a:1}",      "01",  "1.",
        ".5",       "-",       "1e",          "+1",          "NaN",        "1e999",     "tru",        "nul", "\"abc",
        "\"a\nb\"", "\"\\x\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\u12\"",  "[1] 2",     "{\"a\":1}}", "'a'", "[1 2]"};
    for (const char* text : bad) EXPECT_FALSE(Json::parse(text)) << text;
    // The brackets balance, so nothing but the nesting depth of 100,000 can be the reason to
    // refuse this text.
    EXPECT_FALSE(Json::parse(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(Json, SetReplacesAndAppends) {
    Json j = Json::object({{"a", 1}});
    j.set("b", 2);
    j.set("a", 3);
    // Setting an existing key changes its value in place: a stays ahead of b.
    EXPECT_EQ(j.dump(), R"({"a":3,"b":2})");
    EXPECT_EQ(j.size(), 2u);
}

// The page's query options (bad values reported and defaulted, never fatal) and the frame chosen
// from the viewport's shape.
#include <gtest/gtest.h>

#include "web/WebOptions.h"

namespace {

TEST(WebOptions, GoodValuesAreTakenAsTheDesktopFlagsTakeThem) {
    WebOptions o = parseQuery("?lang=ko&device=tablet&seed=42&events=1");
    EXPECT_TRUE(o.problems.empty());
    EXPECT_EQ(o.language, eng::Language::Korean);
    EXPECT_EQ(o.device, eng::Size(1536, 2048));
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.events);
    EXPECT_EQ(parseQuery("device=720x1280&lang=en").device, eng::Size(720, 1280));
    EXPECT_EQ(parseQuery("lang=%65n").language, eng::Language::English) << "escapes are decoded";
    EXPECT_TRUE(parseQuery("").problems.empty());
    EXPECT_TRUE(parseQuery("?&&").problems.empty());
}

TEST(WebOptions, BadValuesAreReportedAndLeftAtTheirDefaults) {
    const char* bad[] = {"lang=fr", "lang=",      "device=huge", "device=0x100", "device=99999x10", "device=10x",
                         "seed=-1", "seed=12abc", "seed=",       "events=yes",   "colour=red",      "lang"};
    for (const char* query : bad) {
        WebOptions o = parseQuery(query);
        ASSERT_EQ(o.problems.size(), 1u) << query;
        EXPECT_FALSE(o.language || o.device || o.seed || o.events) << query;
    }
    WebOptions mixed = parseQuery("lang=xx&seed=7");
    EXPECT_EQ(mixed.seed, 7u) << "a bad option does not spoil the good ones";
    EXPECT_NE(mixed.problems[0].find("lang"), std::string::npos) << mixed.problems[0];
}

TEST(WebOptions, TheFrameFollowsTheViewportsShape) {
    const struct {
        double w, h, ratio;
        eng::Size frame;
    } cases[] = {
        {390, 844, 3, {1170, 2532}},   // a phone held upright: the viewport at its pixel ratio
        {768, 1024, 2, {1536, 2048}},  // a tablet upright: tablet-shaped, so the tablet layout
        {1280, 720, 1, {405, 720}},    // a computer's window: a 9:16 phone frame as tall as the page
        {844, 390, 3, {658, 1170}},    // a phone turned sideways
        {500, 500, 1, {500, 500}},     // square counts as upright
        {0, 0, 1, {1080, 1920}},       // no size known yet
    };
    for (const auto& c : cases) EXPECT_EQ(chooseFrame(std::nullopt, c.w, c.h, c.ratio), c.frame) << c.w << "x" << c.h;
    EXPECT_EQ(chooseFrame(eng::Size(1080, 2160), 1280, 720, 1), eng::Size(1080, 2160)) << "a fixed device wins";
    EXPECT_EQ(chooseFrame(std::nullopt, 5000, 9000, 2), eng::Size(4551, 8192))
        << "shrunk to the largest frame, same shape";
}

TEST(WebOptions, TheBrowsersLanguageTagNamesTheDeviceLanguage) {
    EXPECT_EQ(languageFromTag("ko-KR"), eng::Language::Korean);
    EXPECT_EQ(languageFromTag("ko"), eng::Language::Korean);
    EXPECT_EQ(languageFromTag("en-GB"), eng::Language::English);
    EXPECT_EQ(languageFromTag(""), eng::Language::English);
    EXPECT_EQ(languageFromTag("fr-FR"), eng::Language::Other);
    EXPECT_EQ(languageFromTag("kok"), eng::Language::Other) << "Konkani is not Korean";
}

}  // namespace

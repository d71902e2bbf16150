// The host's ways of running with a small stand-in application: headless, start-up checks, the
// launch sequence, frames of the virtual clock, touches through the view, background and foreground,
// the Back key, shots, tree and settings files, script errors; a page's passes; a window's events.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/app/Application.h"
#include "engine/audio/Audio.h"
#include "engine/automation/EventLog.h"
#include "engine/director/Director.h"
#include "engine/events/TouchDispatcher.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/PageHost.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Settings.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// The stand-in's screen: a red layer that counts frames, touches and Back keys.
class hostProbeLayer : public eng::LayerColor {
public:
    hostProbeLayer() {
        initWithColor({255, 0, 0, 255});
        setKeyboardEnabled(true);
        schedule([this](float) { ++frames; }, 0, "count");
        eng::TouchListener listener;
        listener.onBegan = [this](eng::Touch& t) { return record("began", t); };
        listener.onMoved = [this](eng::Touch& t) { record("moved", t); };
        listener.onEnded = [this](eng::Touch& t) { record("ended", t); };
        listener.onCancelled = [this](eng::Touch& t) { record("cancelled", t); };
        eng::Director::instance().touches().add(listener, this);
    }
    void onKeyReleased(eng::KeyCode) override { ++backKeys; }
    bool record(const char* phase, const eng::Touch& t) {
        std::ostringstream s;
        s << phase << " " << t.location.x << "," << t.location.y << " #" << t.id;
        touches.push_back(s.str());
        return true;
    }
    int frames = 0, backKeys = 0;
    std::vector<std::string> touches;
};

namespace {

class ProbeApp : public eng::Application {
public:
    bool onLaunch() override {
        calls.push_back("launch");
        auto& director = eng::Director::instance();
        if (!director.view()) director.setView(new eng::View("Probe"));
        director.view()->setDesignResolution(1080, 1920, eng::ResolutionPolicy::ShowAll);
        auto* scene = new eng::Scene;
        layer = new hostProbeLayer;
        scene->addChild(layer);
        director.runWithScene(scene);
        return true;
    }
    void onEnterBackground() override { calls.push_back("background"); }
    void onEnterForeground() override { calls.push_back("foreground"); }
    void initSurfaceAttributes() override { calls.push_back("surface"); }
    std::vector<std::string> calls;
    hostProbeLayer* layer = nullptr;
};

class HeadlessHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty()) << "no temporary folder";
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "assets");
        options.frameSize = {540, 960};
        options.language = eng::Language::Korean;
        options.dataDir = dir / "data";
        options.assetsDir = dir / "assets";
        options.seed = 5;
        options.captureEvents = true;
    }
    void TearDown() override {
        host.reset();
    }
    // The way of running under test.
    virtual std::unique_ptr<eng::Host> make(const eng::HostOptions& o) {
        return std::make_unique<eng::HeadlessHost>(o);
    }
    void launch() {
        host = make(options);
        ASSERT_TRUE(host->start()) << host->error();
        ASSERT_TRUE(host->launch()) << host->error();
    }
    support::TempDir temp{"brasslo-host"};
    const fs::path dir = temp.path();
    eng::HostOptions options;
    ProbeApp app;
    std::unique_ptr<eng::Host> host;
};

TEST_F(HeadlessHost, StartRefusesUnusableFoldersAndLeavesNothingOpen) {
    const struct {
        const char* what;
        std::string assets, data;
    } bad[] = {
        {"assets", (dir / "missing").string(), options.dataDir},
        {"data", options.assetsDir, (dir / "missing").string()},
    };
    for (const auto& c : bad) {
        eng::HostOptions o = options;
        o.assetsDir = c.assets;
        o.dataDir = c.data;
        eng::HeadlessHost failing(o);
        EXPECT_FALSE(failing.start());
        EXPECT_NE(failing.error().find(c.what), std::string::npos) << failing.error();
        EXPECT_FALSE(failing.launch());
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(host->run("frames 1")) << "a good host starts after the failed ones";
}

TEST_F(HeadlessHost, LaunchAsksForTheSurfaceThenLaunchesWithTheFrameAndLanguage) {
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"surface", "launch"}));
    EXPECT_EQ(app.currentLanguage(), eng::Language::Korean);
    EXPECT_EQ(eng::Director::instance().view()->frameSize(), eng::Size(540, 960));
    EXPECT_EQ(host->tree()["frame"].dump(), "[540,960]");
}

// The page's passes, in a window on SDL's dummy video driver (no display, no OpenGL).
class PagePasses : public HeadlessHost {
protected:
    void SetUp() override {
        HeadlessHost::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override {
        HeadlessHost::TearDown();
        unsetenv("SDL_VIDEODRIVER");
    }
    std::unique_ptr<eng::Host> make(const eng::HostOptions& o) override {
        auto made = std::make_unique<eng::PageHost>(o);
        page = made.get();
        return made;
    }
    eng::PageHost* page = nullptr;
};

TEST_F(PagePasses, ExternallyDrivenPassesStepInSixtiethsAndCarryTheRemainder) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const struct {
        double elapsed;
        int steps;
    } passes[] = {
        {0.025, 1},                          // 0.0083 s left over
        {0.010, 1},                          // with the leftover, one more step
        {0.005, 0},                          // 0.0067 s waiting
        {0.010, 1}, {1.000, 4},              // a stall: a few steps, the rest dropped
        {0.016, 0}, {0.001, 1}, {0.012, 0},  // 0.0123 s waiting when the app leaves
    };
    int total = 0;
    for (const auto& p : passes) {
        EXPECT_EQ(page->advanceWindow(p.elapsed), p.steps) << p.elapsed;
        total += p.steps;
    }
    EXPECT_EQ(app.layer->frames, total);
    ASSERT_TRUE(host->run("background"));
    EXPECT_EQ(page->advanceWindow(0.5), 0) << "no steps in the background";
    ASSERT_TRUE(host->run("foreground"));
    EXPECT_EQ(page->advanceWindow(0.010), 0) << "time before the background is not carried over it";
}

TEST_F(HeadlessHost, FramesTouchesAndLifecycleFollowTheVirtualClock) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(host->run("frames 3\ntap 100 200\ndown 540 960 2\nmove 600 900 2\ncancel 600 900 2\nkey back"))
        << host->error();
    EXPECT_EQ(app.layer->frames, 4);
    EXPECT_DOUBLE_EQ(host->virtualTime(), 4 / 60.0);
    EXPECT_EQ(app.layer->touches, (std::vector<std::string>{"began 100,200 #0", "ended 100,200 #0", "began 540,960 #2",
                                                            "moved 600,900 #2", "cancelled 600,900 #2"}));
    EXPECT_EQ(app.layer->backKeys, 1);

    app.layer->touches.clear();
    ASSERT_TRUE(
        host->run("background\nwait 1\ntap 100 200\ndown 540 960 2\nkey back\nforeground\nup 540 960 2\nframes 1"));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"surface", "launch", "background", "foreground"}));
    EXPECT_EQ(app.layer->frames, 5) << "no scene ticks in the background";
    EXPECT_DOUBLE_EQ(host->virtualTime(), 66 / 60.0) << "but the clock goes on";
    EXPECT_EQ(app.layer->touches, std::vector<std::string>{}) << "touches in the background are dropped";
    EXPECT_EQ(app.layer->backKeys, 1) << "and so is the Back key";
    ASSERT_TRUE(host->run("tap 100 200"));
    EXPECT_EQ(app.layer->touches, (std::vector<std::string>{"began 100,200 #0", "ended 100,200 #0"}));
    EXPECT_EQ(host->tree()["time"].asNumber(), host->virtualTime());
}

TEST_F(HeadlessHost, ShotTreeAndSettingsFiles) {
    ASSERT_NO_FATAL_FAILURE(launch());
    eng::Settings::instance().setBool("sound", true);
    const fs::path shot = dir / "shot.png", tree = dir / "tree.json", settings = dir / "settings.json";
    ASSERT_TRUE(
        host->run("frames 1\nshot " + shot.string() + "\ntree " + tree.string() + "\nsettings " + settings.string()))
        << host->error();

    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 540);
    EXPECT_EQ(image->h, 960);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    const uint8_t* centre = static_cast<const uint8_t*>(rgba->pixels) + 480 * rgba->pitch + 270 * 4;
    EXPECT_EQ((std::array<int, 3>{centre[0], centre[1], centre[2]}), (std::array<int, 3>{255, 0, 0}));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(image);

    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return eng::Json::parse(s.str());
    };
    std::optional<eng::Json> treeJson = read(tree);
    ASSERT_TRUE(treeJson);
    EXPECT_EQ((*treeJson)["scenes"][0]["children"][0]["class"].asString(), "hostProbeLayer");
    std::optional<eng::Json> settingsJson = read(settings);
    ASSERT_TRUE(settingsJson);
    EXPECT_EQ(settingsJson->dump(), R"({"sound":true})");
}

TEST_F(HeadlessHost, ScriptErrorsNameTheLineAndQuitEndsTheCommands) {
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_FALSE(host->run("frames 1\nfly 3"));
    EXPECT_EQ(host->error().rfind("<commands>:2: unknown command", 0), 0u) << host->error();
    EXPECT_TRUE(host->run("quit\nframes 100"));
    EXPECT_TRUE(host->quitRequested());
    EXPECT_EQ(app.layer->frames, 1);
}

// A TrueType file that is missing or damaged still gives visible text, in the system font, and says
// so once however many labels use it.
TEST_F(HeadlessHost, LabelsFallBackToTheSystemFontWhenTheirFontIsUnusable) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const fs::path fonts = dir / "assets" / "fonts";
    fs::create_directories(fonts);
    std::string realFont;
    {
        std::ifstream in(eng::platform().systemFontPath, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        realFont = bytes.str();
    }
    ASSERT_GT(realFont.size(), 4096u);
    const struct {
        const char* file;
        std::string bytes;  // empty: no such file
    } fontFiles[] = {
        {"missing.ttf", ""},
        {"garbage.ttf", std::string(5000, '\x5a')},
        {"cut.ttf", realFont.substr(0, 4096)},
    };
    for (const auto& f : fontFiles) {
        SCOPED_TRACE(f.file);
        if (!f.bytes.empty()) std::ofstream(fonts / f.file, std::ios::binary) << f.bytes;
        eng::EventLog::instance().clearCaptured();
        const std::string name = std::string("fonts/") + f.file;
        std::unique_ptr<eng::Label> heading(eng::Label::withTrueType("Brasslo 12", name, 40));
        std::unique_ptr<eng::Label> piece(eng::Label::withTrueType("7", name, 60));
        ASSERT_NE(heading->texture(), nullptr);
        ASSERT_NE(piece->texture(), nullptr);
        EXPECT_GT(heading->contentSize().width, piece->contentSize().width);
        EXPECT_GT(piece->contentSize().height, 40);
        int fallbacks = 0;
        for (const eng::Json& e : eng::EventLog::instance().captured())
            fallbacks += e["kind"].asString() == "log" &&
                         e["text"].asString().find(name + "; using the system font") != std::string::npos;
        EXPECT_EQ(fallbacks, 1);
    }
}

TEST_F(HeadlessHost, EventLogFileHasOneJsonObjectALine) {
    options.eventsFile = dir / "events.jsonl";
    ASSERT_NO_FATAL_FAILURE(launch());
    eng::Settings::instance().setInt("gameCount", 2);
    ASSERT_TRUE(host->run("frames 2\nbackground\nwait 1\nforeground"));
    eng::Settings::instance().flush();
    EXPECT_EQ(host->finish(0), 0);
    host.reset();
    std::ifstream in(options.eventsFile);
    std::vector<eng::Json> events;
    for (std::string line; std::getline(in, line);) {
        std::optional<eng::Json> e = eng::Json::parse(line);
        ASSERT_TRUE(e) << line;
        events.push_back(*e);
    }
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].dump(), R"({"t":0,"kind":"settings","op":"set","key":"gameCount","value":2})");
    EXPECT_EQ(events.back()["op"].asString(), "flush");
    EXPECT_NEAR(events.back()["t"].asNumber(), 62 / 60.0, 1e-9) << "virtual time, the background included";
}

// A disk that fills while the event log is written (a file size limit stands in for it): the run
// ends at the next frame, finish() says why with a non-zero status, and the older log stays as it was.
TEST_F(HeadlessHost, EventLogThatCannotBeWrittenEndsTheRunNonZero) {
    options.eventsFile = dir / "events.jsonl";
    std::ofstream(options.eventsFile) << "older\n";
    auto runUnderLimit = [this] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        host = make(options);
        if (!host->start() || !host->launch()) std::_Exit(2);
        for (int i = 0; i < 100; ++i) eng::EventLog::instance().record("probe", {{"n", i}});
        const double before = host->virtualTime();
        host->run("wait 600");
        const bool stopped = host->virtualTime() == before;
        const int status = host->finish(0);
        std::ifstream in(options.eventsFile);
        std::string text;
        std::getline(in, text);
        std::_Exit(stopped && status == 1 && text == "older" ? 0 : 1);
    };
    EXPECT_EXIT(runUnderLimit(), ::testing::ExitedWithCode(0), "cannot write the event log .*File too large");
}

// Preloading a sound only finds it (a damaged file is not even opened for decoding yet), and a cue is
// still on time: the sound plays in the very frame its schedule fires, decoded on the spot if its
// turn has not come; a damaged one is logged at its cue, not skipped silently.
TEST_F(HeadlessHost, PreloadedSoundsAreDecodedByTheirCueAndStartInItsFrame) {
    fs::create_directories(dir / "assets/sound");
    fs::copy_file(fs::path(__FILE__).parent_path() / "fixtures/tone.mp3", dir / "assets/sound/tone.mp3");
    std::ofstream(dir / "assets/sound/bad.mp3") << "this is not a sound";
    ASSERT_NO_FATAL_FAILURE(launch());
    eng::SimpleAudio& audio = eng::SimpleAudio::instance();
    audio.preloadEffect("sound/tone.mp3");
    audio.preloadEffect("sound/bad.mp3");
    const auto logged = [] {
        std::string all;
        for (const eng::Json& e : eng::EventLog::instance().captured())
            if (e["kind"].asString() == "log") all += e["text"].asString() + "\n";
        return all;
    };
    EXPECT_EQ(logged(), "") << "nothing decoded at the preload";
    int tone = 0, bad = 0, cueFrame = -1;
    app.layer->scheduleOnce(
        [&](float) {
            tone = audio.playEffect("sound/tone.mp3");
            bad = audio.playEffect("sound/bad.mp3");
            cueFrame = app.layer->frames;
        },
        0.5f, "cue");
    bool playingInItsFrame = false;
    for (int frame = 0; frame < 40 && cueFrame < 0; ++frame) {
        ASSERT_TRUE(host->runFrame());
        playingInItsFrame = Mix_Playing(-1) == 1;
    }
    EXPECT_EQ(cueFrame, 30);
    EXPECT_GT(tone, 0);
    EXPECT_TRUE(playingInItsFrame) << "started within its cue's frame";
    EXPECT_EQ(bad, -1);
    EXPECT_NE(logged().find("cannot decode"), std::string::npos) << logged();
}

}  // namespace

namespace {

// The window without a display, on SDL's dummy video driver (no OpenGL: SDL's software renderer) and
// on its offscreen driver (an OpenGL ES 2 context): events pushed into SDL's queue reach the game in
// design units, and the window draws at its own size.
class WindowedHost : public HeadlessHost, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        HeadlessHost::SetUp();
        setenv("SDL_VIDEODRIVER", GetParam(), 1);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();  // Mesa keeps allocations for the process's lifetime (see gl_graphics_test)
#endif
        options.windowScale = 0.5f;
    }
    std::unique_ptr<eng::Host> make(const eng::HostOptions& o) override { return std::make_unique<eng::WindowHost>(o); }
    void TearDown() override {
        HeadlessHost::TearDown();
        unsetenv("SDL_VIDEODRIVER");
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    static void push(SDL_Event event) { SDL_PushEvent(&event); }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

TEST_P(WindowedHost, MouseFingersKeysAndMinimiseReachTheGame) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // The 540 x 960 frame shows in a 270 x 480 window: a window pixel is 4 design units.
    push(mouse(SDL_MOUSEBUTTONDOWN, 135, 240));
    push(mouse(SDL_MOUSEMOTION, 145, 250));
    push(mouse(SDL_MOUSEBUTTONUP, 145, 250));
    push(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f));
    push(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    push(finger(SDL_FINGERUP, 9001, 0.25f, 0.75f));
    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    ASSERT_TRUE(host->runFrame());
    EXPECT_EQ(app.layer->touches,
              (std::vector<std::string>{"began 540,960 #0", "moved 580,920 #0", "ended 580,920 #0", "began 270,480 #1",
                                        "began 540,960 #2", "ended 270,480 #1"}));
    EXPECT_EQ(app.layer->backKeys, 1);

    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(window);
    ASSERT_TRUE(host->runFrame());
    window.window.event = SDL_WINDOWEVENT_RESTORED;
    push(window);
    ASSERT_TRUE(host->runFrame());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"surface", "launch", "background", "foreground"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(host->runFrame()) << "closing the window ends the run";
}

TEST_P(WindowedHost, DrawsAtTheWindowsOwnSizeWhileTheGameKeepsItsFrame) {
    if (std::string(GetParam()) == "dummy") GTEST_SKIP() << "software frames are drawn at the frame size";
    ASSERT_NO_FATAL_FAILURE(launch());
    const fs::path shot = dir / "shot.png", tree = dir / "tree.json";
    ASSERT_TRUE(host->run("frames 1\nshot " + shot.string() + "\ntree " + tree.string())) << host->error();
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 270) << "the 270 x 480 window's pixels, not the 540 x 960 frame's";
    EXPECT_EQ(image->h, 480);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    for (auto [x, y] : {std::pair{1, 1}, {135, 240}, {268, 478}}) {
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 0, 0})) << x << "," << y;
    }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(image);
    std::ifstream in(tree);
    std::stringstream text;
    text << in.rdbuf();
    std::optional<eng::Json> json = eng::Json::parse(text.str());
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["frame"].dump(), "[540,960]");
    EXPECT_EQ((*json)["visibleSize"].dump(), "[1080,1920]");
}

// The launch does not wait for the sound device: it opens once the first frame is shown, and a sound
// played before then starts as it opens.
TEST_P(WindowedHost, TheSoundDeviceOpensAfterTheFirstFrame) {
    fs::create_directories(dir / "assets/sound");
    fs::copy_file(fs::path(__FILE__).parent_path() / "fixtures/tone.mp3", dir / "assets/sound/tone.mp3");
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "opened before the first frame";
    EXPECT_GT(eng::SimpleAudio::instance().playEffect("sound/tone.mp3"), 0);
    ASSERT_TRUE(host->runFrame());
    EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Mix_Playing(-1), 1) << "the sound played before the device opened";
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowedHost, ::testing::Values("dummy", "offscreen"));

}  // namespace

// brasslo in a browser: the same application object and game as on the desktop, driven by the
// page's animation frames. The page (web/shell/) hands over the query, the viewport and whether its
// storage can be used; the game's frame is chosen once from them and kept until the next launch
// (the game picks its layout at launch, as on a device), while the canvas follows the page's size
// and shows the frame letterboxed in it. The page fetches the game's data in packages: it starts the
// game with the launch packages in place and names in /packages/expected.json those still to come,
// each then reported here as it arrives.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/NativeEntry.h"
#include "engine/automation/EventLog.h"
#include "engine/base/Json.h"
#include "engine/host/PageHost.h"
#include "engine/platform/Packages.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsFormat.h"
#include "web/PageBridge.h"
#include "web/WebOptions.h"

// web/sdl_helpers.js: links in the helpers SDL2's JavaScript calls.
extern "C" void brasslo_sdl_helpers();

namespace {

eng::PageHost* g_host = nullptr;
double g_last = 0;
bool g_shown = false;
bool g_soundOpen = false;
std::string g_answer;                 // the last text handed to the page, alive until the next call
std::vector<std::string> g_expected;  // the packages on their way, by the page's numbers

// The page's list of the packages still to come; their files under `assets` by the names the game
// loads them by.
void expectPackages(const std::string& assets) {
    std::ifstream in("/packages/expected.json");
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    const std::optional<eng::Json> list = eng::Json::parse(text.str());
    if (!list) {
        std::fprintf(stderr, "brasslo: the page's list of packages is not JSON\n");
        return;
    }
    for (const eng::Json& entry : list->items()) {
        eng::Packages::Package package{entry["name"].asString(),
                                       entry["group"].asString(),
                                       entry["language"].asString(),
                                       {},
                                       entry["size"].asNumber()};
        for (const eng::Json& file : entry["files"].items()) {
            const std::string& path = file["path"].asString();
            package.files.push_back(path.rfind(assets, 0) == 0 ? path.substr(assets.size()) : path);
        }
        g_expected.push_back(package.name);
        eng::Packages::instance().expect(std::move(package));
    }
    // A scene waiting for packages has the page fetch them next.
    eng::Packages::instance().setWanted([](const std::vector<std::string>& names) {
        eng::Json list = eng::Json::array();
        for (const std::string& name : names) list.push(eng::Json(name));
        EM_ASM(if (Module.wantPackages) Module.wantPackages(JSON.parse(UTF8ToString($0))), list.dump().c_str());
    });
}

// One step a frame once the first is shown: the sound device (making one holds the page's thread up
// for a while, and browsers keep it silent until a touch anyway), then the sounds the launch loaded,
// one a frame (a sound played sooner is decoded when it plays).
void afterFirstFrame() {
    if (!g_soundOpen) {
        g_soundOpen = true;
        g_host->openSound();
        return;
    }
    g_host->decodeNextSound();
}

void frame() {
    if (g_host->running()) return;  // a script drives the game between these frames (brasslo_run_on)
    g_host->pumpEvents();
    const double now = emscripten_get_now();
    const double elapsed = (now - g_last) / 1000;
    g_last = now;
    g_host->advanceWindow(elapsed);
    if (!g_shown) {
        g_shown = true;
        EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame());
        return;
    }
    afterFirstFrame();
}

// A hidden tab (or a phone's home button) is the background, and so is a phone held sideways (the
// page shows a picture asking to turn it instead); the foreground is back when neither holds.
bool g_hidden = false;
bool g_sideways = false;

void setBackground(bool hidden, bool sideways) {
    const bool before = g_hidden || g_sideways;
    g_hidden = hidden;
    g_sideways = sideways;
    if (before == (hidden || sideways)) return;
    if (before) {
        g_host->enterForeground();
        g_last = emscripten_get_now();
    } else {
        g_host->enterBackground();
    }
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    setBackground(event->hidden, g_sideways);
    return EM_FALSE;
}

const char* answer(std::string text) {
    g_answer = std::move(text);
    return g_answer.c_str();
}

}  // namespace

// The page's test hooks: the same JSON as the desktop's `tree` and `settings` files and event log.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brasslo_tree() { return answer(g_host ? g_host->tree().dump() : "null"); }

EMSCRIPTEN_KEEPALIVE const char* brasslo_settings() { return answer(g_host ? g_host->settings().dump() : "null"); }

// Automation commands as on the desktop (`wait`, `tap`, ...), taken now and run by brasslo_run_on
// between the page's frames; "" or why they were refused.
EMSCRIPTEN_KEEPALIVE const char* brasslo_run(const char* commands) {
    if (!g_host) return "the game has not started";
    if (g_host->running()) return "a script is already running";
    g_host->beginRun(commands);
    return "";
}

// Runs the commands on for about `ms` milliseconds (at least one frame, unpaced), then shows where
// they are: null while they go on, then "" or the error. The game's own loop goes on from there.
EMSCRIPTEN_KEEPALIVE const char* brasslo_run_on(double ms) {
    const double end = emscripten_get_now() + ms;
    afterFirstFrame();  // as the game's own loop does
    bool done;
    while (!(done = g_host->continueRun(1)) && emscripten_get_now() < end) {}
    g_host->showFrame();
    if (!done) return nullptr;
    g_last = emscripten_get_now();
    return answer(g_host->error());
}

// Stops (1) or restarts (0) the animation-frame loop, so a test can hold a moment still.
EMSCRIPTEN_KEEPALIVE void brasslo_hold(int hold) {
    if (hold) {
        emscripten_pause_main_loop();
    } else {
        g_last = emscripten_get_now();
        emscripten_resume_main_loop();
    }
}

// The page's reports on the packages it fetches, by their number in /packages/expected.json.
EMSCRIPTEN_KEEPALIVE void brasslo_package_arrived(int index) {
    if (index >= 0 && index < static_cast<int>(g_expected.size())) eng::Packages::instance().arrived(g_expected[index]);
}

EMSCRIPTEN_KEEPALIVE void brasslo_package_received(int index, double bytes) {
    if (index >= 0 && index < static_cast<int>(g_expected.size()))
        eng::Packages::instance().received(g_expected[index], bytes);
}

EMSCRIPTEN_KEEPALIVE void brasslo_waiting_for_network(int waiting) {
    if (g_host) eng::Packages::instance().setWaitingForNetwork(waiting != 0);
}

// The page's picture that asks to turn the phone is up (1) or gone (0).
EMSCRIPTEN_KEEPALIVE void brasslo_sideways(int sideways) {
    if (g_host) setBackground(g_hidden, sideways != 0);
}

EMSCRIPTEN_KEEPALIVE const char* brasslo_events() {
    eng::Json events = eng::Json::array();
    for (const eng::Json& event : eng::EventLog::instance().captured()) events.push(event);
    return answer(events.dump());
}

}  // extern "C"

// Arguments from the page: query, viewport width and height (CSS pixels), pixel ratio, the
// browser's language tag, and "1" when the settings folder is backed by the page's storage.
int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "brasslo: the page passed %d arguments, not 6\n", argc - 1);
        return 1;
    }
    brasslo_sdl_helpers();
    WebOptions web = parseQuery(argv[1]);
    for (const std::string& problem : web.problems) std::fprintf(stderr, "brasslo: %s\n", problem.c_str());

    eng::HostOptions options;
    options.frameSize = chooseFrame(web.device, std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]));
    options.language = web.language.value_or(languageFromTag(argv[5]));
    options.seed =
        web.seed.value_or(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    options.dataDir = std::string(argv[6]) == "1" ? "/data" : "";
    options.assetsDir = "/assets";
    options.systemFont = "/fonts/system.ttf";
    options.captureEvents = web.events;
    static PageBridge bridge;
    options.hostBridge = &bridge;

    static eng::PageHost host(options);
    g_host = &host;
    if (!host.start()) {
        std::fprintf(stderr, "brasslo: %s\n", host.error().c_str());
        EM_ASM(if (Module.onFailure) Module.onFailure(UTF8ToString($0)), host.error().c_str());
        return 1;
    }
    expectPackages(options.assetsDir + "/");
    // A flush reaches the folder in memory; the page then copies it into its storage.
    // It is told which keys the flush changed, to merge them into what other tabs stored meanwhile.
    eng::Settings::instance().setFlushed([](const eng::SettingsValues& changed) {
        const std::string text = eng::encodeSettings(changed);
        EM_ASM({ if (Module.syncSettings) Module.syncSettings(UTF8ToString($0)); }, text.c_str());
    });
    nativeEntry();
    if (!host.launch()) {
        std::fprintf(stderr, "brasslo: %s\n", host.error().c_str());
        return 1;
    }
    // The graphics context last: until the browser's graphics are ready, asking for one holds the page
    // up, so everything else is done first, the first frame's pictures decoded too (by a frame shown
    // without a context). The page makes it, and says so when it cannot.
    host.showFrame();
    if (!EM_ASM_INT(return Module.makeContext())) return 1;
    if (!host.makeContext()) {
        std::fprintf(stderr, "brasslo: %s\n", host.error().c_str());
        EM_ASM(if (Module.onFailure) Module.onFailure(UTF8ToString($0)), host.error().c_str());
        return 1;
    }
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
    // The first frame at once, not at the next animation frame: the context has just come.
    g_last = emscripten_get_now();
    frame();
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}

// Parsing and execution of automation commands.
#include "engine/automation/Driver.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/automation/Dump.h"
#include "engine/base/NumberText.h"
#include "engine/director/Director.h"

namespace eng {

namespace {

constexpr double kFrame = 1.0 / 60;

std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    return readDecimal(text.data(), end, out) && std::isfinite(out);
}

bool parseCount(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0;
}

bool writeJson(const std::string& path, const Json& json) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << json.dump() << "\n";
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

Vec2 Driver::toFrame(Vec2 design) const {
    const View* view = Director::instance().view();
    return view ? view->designToFrame(design) : design;
}

bool Driver::frames(long long count) {
    for (long long i = 0; i < count; ++i)
        if (!host_.runFrame()) return false;
    return true;
}

Driver::Status Driver::execute(const std::string& line, const std::string& source, int lineNumber) {
    std::vector<std::string> t = tokens(line);
    if (t.empty()) return Status::Ok;
    const std::string& cmd = t[0];
    const size_t args = t.size() - 1;
    auto fail = [&](const std::string& why) {
        error_ = source + ":" + std::to_string(lineNumber) + ": " + why + " in \"" + line + "\"";
        return Status::Error;
    };
    auto numbers = [&](size_t from, size_t count, double* out) {
        for (size_t i = 0; i < count; ++i)
            if (!parseNumber(t[from + i], out[i])) return false;
        return true;
    };
    auto ran = [&](bool running) { return running ? Status::Ok : Status::Quit; };

    if (cmd == "wait") {
        double s;
        if (args != 1 || !parseNumber(t[1], s) || s < 0) return fail("wait needs seconds >= 0");
        return ran(frames(std::llround(s / kFrame)));
    }
    if (cmd == "frames") {
        long long n;
        if (args != 1 || !parseCount(t[1], n)) return fail("frames needs a count >= 0");
        return ran(frames(n));
    }
    if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel") {
        double p[2];
        long long id = 0;
        if ((args != 2 && args != 3) || !numbers(1, 2, p) || (args == 3 && !parseCount(t[3], id)) || id > 1000000)
            return fail(cmd + " needs X Y [ID]");
        TouchPhase phase = cmd == "down" ? TouchPhase::Began
                           : cmd == "move" ? TouchPhase::Moved
                           : cmd == "up"   ? TouchPhase::Ended
                                           : TouchPhase::Cancelled;
        host_.touch(phase, static_cast<int>(id), toFrame(Vec2(static_cast<float>(p[0]), static_cast<float>(p[1]))));
        return Status::Ok;
    }
    if (cmd == "tap") {
        double p[2];
        if (args != 2 || !numbers(1, 2, p)) return fail("tap needs X Y");
        Vec2 at = toFrame(Vec2(static_cast<float>(p[0]), static_cast<float>(p[1])));
        host_.touch(TouchPhase::Began, 0, at);
        if (!frames(1)) return Status::Quit;
        host_.touch(TouchPhase::Ended, 0, at);
        return Status::Ok;
    }
    if (cmd == "drag") {
        double p[5] = {0, 0, 0, 0, 0.3};
        if ((args != 4 && args != 5) || !numbers(1, args, p) || p[4] < 0) return fail("drag needs X1 Y1 X2 Y2 [S]");
        Vec2 from(static_cast<float>(p[0]), static_cast<float>(p[1])), to(static_cast<float>(p[2]), static_cast<float>(p[3]));
        long long steps = std::max(1LL, std::llround(p[4] / kFrame));
        host_.touch(TouchPhase::Began, 0, toFrame(from));
        for (long long i = 1; i <= steps; ++i) {
            if (!frames(1)) return Status::Quit;
            host_.touch(TouchPhase::Moved, 0, toFrame(from + (to - from) * (static_cast<float>(i) / steps)));
        }
        if (!frames(1)) return Status::Quit;
        host_.touch(TouchPhase::Ended, 0, toFrame(to));
        return Status::Ok;
    }
    if (cmd == "key") {
        if (args != 1 || t[1] != "back") return fail("key needs \"back\"");
        host_.keyBack();
        return Status::Ok;
    }
    if (cmd == "background" || cmd == "foreground") {
        if (args != 0) return fail(cmd + " takes no argument");
        if (cmd == "background")
            host_.enterBackground();
        else
            host_.enterForeground();
        return Status::Ok;
    }
    if (cmd == "shot" || cmd == "tree" || cmd == "settings") {
        if (args != 1) return fail(cmd + " needs FILE");
        bool ok = cmd == "shot"   ? host_.saveShot(t[1])
                  : cmd == "tree" ? writeJson(t[1], dumpTree(host_.virtualTime()))
                                  : writeJson(t[1], dumpSettings());
        if (!ok) return fail("cannot write \"" + t[1] + "\"");
        return Status::Ok;
    }
    if (cmd == "quit") {
        if (args != 0) return fail("quit takes no argument");
        return Status::Quit;
    }
    return fail("unknown command \"" + cmd + "\"");
}

Driver::Status Driver::runScript(std::istream& in, const std::string& source) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Status status = execute(line, source, ++number);
        if (status != Status::Ok) return status;
    }
    return Status::Ok;
}

}  // namespace eng

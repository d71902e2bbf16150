// Parsing and execution of automation commands. Each command is one row of a table: its name, how
// many arguments it takes, what it says when they are wrong, and the handler that runs it.
#include "engine/automation/Driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "engine/automation/Dump.h"
#include "engine/base/NumberText.h"
#include "engine/base/OutputFile.h"
#include "engine/director/Director.h"

namespace eng {

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr long long kMaxFrames = static_cast<long long>(Driver::kMaxSeconds * 60);
constexpr long long kMaxTouchId = 1000000;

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

// Seconds of virtual time, 0 to the bound; `out` is the number of whole frames.
bool parseDuration(const std::string& text, long long& out) {
    double seconds;
    if (!parseNumber(text, seconds) || seconds < 0 || seconds > Driver::kMaxSeconds) return false;
    out = std::llround(seconds / kFrame);
    return true;
}

enum class Outcome { Ran, Quit, BadArguments, Failed };

// One command being run: its arguments and the host, and what went wrong when it fails.
struct Call {
    DriverHost& host;
    const std::vector<std::string>& args;
    std::string why;

    bool point(size_t from, Vec2& out) const {
        double x, y;
        if (!parseNumber(args[from], x) || !parseNumber(args[from + 1], y)) return false;
        const View* view = Director::instance().view();
        const Vec2 design(static_cast<float>(x), static_cast<float>(y));
        out = view ? view->designToFrame(design) : design;
        return true;
    }
    Outcome frames(long long count) {
        for (long long i = 0; i < count; ++i)
            if (!host.runFrame()) return Outcome::Quit;
        return Outcome::Ran;
    }
    Outcome write(const std::string& path, bool written) {
        if (written) return Outcome::Ran;
        why = "cannot write \"" + path + "\"" + (why.empty() ? "" : ": " + why);
        return Outcome::Failed;
    }
};

Outcome touch(Call& c, TouchPhase phase) {
    Vec2 at;
    long long id = 0;
    if (!c.point(0, at) || (c.args.size() == 3 && !parseCount(c.args[2], id)) || id > kMaxTouchId)
        return Outcome::BadArguments;
    c.host.touch(phase, static_cast<int>(id), at);
    return Outcome::Ran;
}

Outcome writeJson(Call& c, const Json& json) {
    return c.write(c.args[0], writeOutputFile(c.args[0], json.dump() + "\n", c.why));
}

struct CommandRow {
    const char* name;
    size_t minArgs, maxArgs;
    const char* usage;
    Outcome (*run)(Call&);
};

const CommandRow kCommands[] = {
    {"wait", 1, 1, "wait needs seconds from 0 to 3600",
     [](Call& c) {
         long long frames;
         return parseDuration(c.args[0], frames) ? c.frames(frames) : Outcome::BadArguments;
     }},
    {"frames", 1, 1, "frames needs a count from 0 to 216000",
     [](Call& c) {
         long long n;
         return parseCount(c.args[0], n) && n <= kMaxFrames ? c.frames(n) : Outcome::BadArguments;
     }},
    {"down", 2, 3, "down needs X Y [ID]", [](Call& c) { return touch(c, TouchPhase::Began); }},
    {"move", 2, 3, "move needs X Y [ID]", [](Call& c) { return touch(c, TouchPhase::Moved); }},
    {"up", 2, 3, "up needs X Y [ID]", [](Call& c) { return touch(c, TouchPhase::Ended); }},
    {"cancel", 2, 3, "cancel needs X Y [ID]", [](Call& c) { return touch(c, TouchPhase::Cancelled); }},
    {"tap", 2, 2, "tap needs X Y",
     [](Call& c) {
         Vec2 at;
         if (!c.point(0, at)) return Outcome::BadArguments;
         c.host.touch(TouchPhase::Began, 0, at);
         if (c.frames(1) == Outcome::Quit) return Outcome::Quit;
         c.host.touch(TouchPhase::Ended, 0, at);
         return Outcome::Ran;
     }},
    {"drag", 4, 5, "drag needs X1 Y1 X2 Y2 [S], S from 0 to 3600",
     [](Call& c) {
         Vec2 from, to;
         long long steps = std::llround(0.3 / kFrame);
         if (!c.point(0, from) || !c.point(2, to) || (c.args.size() == 5 && !parseDuration(c.args[4], steps)))
             return Outcome::BadArguments;
         steps = std::max(1LL, steps);
         c.host.touch(TouchPhase::Began, 0, from);
         for (long long i = 1; i <= steps; ++i) {
             if (c.frames(1) == Outcome::Quit) return Outcome::Quit;
             c.host.touch(TouchPhase::Moved, 0, from + (to - from) * (static_cast<float>(i) / steps));
         }
         if (c.frames(1) == Outcome::Quit) return Outcome::Quit;
         c.host.touch(TouchPhase::Ended, 0, to);
         return Outcome::Ran;
     }},
    {"key", 1, 1, "key needs \"back\"",
     [](Call& c) {
         if (c.args[0] != "back") return Outcome::BadArguments;
         c.host.keyBack();
         return Outcome::Ran;
     }},
    {"background", 0, 0, "background takes no argument",
     [](Call& c) {
         c.host.enterBackground();
         return Outcome::Ran;
     }},
    {"foreground", 0, 0, "foreground takes no argument",
     [](Call& c) {
         c.host.enterForeground();
         return Outcome::Ran;
     }},
    {"shot", 1, 1, "shot needs FILE", [](Call& c) { return c.write(c.args[0], c.host.saveShot(c.args[0], c.why)); }},
    {"tree", 1, 1, "tree needs FILE", [](Call& c) { return writeJson(c, dumpTree(c.host.virtualTime())); }},
    {"settings", 1, 1, "settings needs FILE", [](Call& c) { return writeJson(c, dumpSettings()); }},
    {"quit", 0, 0, "quit takes no argument", [](Call&) { return Outcome::Quit; }},
};

// One line of at most `limit` characters (the newline and a trailing '\r' removed).
enum class LineRead { Line, End, TooLong };

LineRead readLine(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    for (int ch; (ch = in.get()) != std::char_traits<char>::eof();) {
        if (ch == '\n') break;
        if (line.size() == limit) return LineRead::TooLong;
        line += static_cast<char>(ch);
    }
    if (line.empty() && !in) return LineRead::End;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

}  // namespace

Driver::Status Driver::execute(const std::string& line, const std::string& source, int lineNumber) {
    std::vector<std::string> t = tokens(line);
    if (t.empty()) return Status::Ok;
    auto fail = [&](const std::string& why) {
        error_ = source + ":" + std::to_string(lineNumber) + ": " + why + " in \"" + line + "\"";
        return Status::Error;
    };
    const std::string& name = t[0];
    const std::vector<std::string> args(t.begin() + 1, t.end());
    for (const CommandRow& row : kCommands) {
        if (name != row.name) continue;
        if (args.size() < row.minArgs || args.size() > row.maxArgs) return fail(row.usage);
        Call call{host_, args, {}};
        switch (row.run(call)) {
            case Outcome::Ran: return Status::Ok;
            case Outcome::Quit: return Status::Quit;
            case Outcome::BadArguments: return fail(row.usage);
            case Outcome::Failed: return fail(call.why);
        }
    }
    return fail("unknown command \"" + name + "\"");
}

Driver::Status Driver::runScript(std::istream& in, const std::string& source) {
    std::string line;
    for (int number = 1;; ++number) {
        switch (readLine(in, line, kMaxLineLength)) {
            case LineRead::End: return Status::Ok;
            case LineRead::TooLong:
                error_ = source + ":" + std::to_string(number) + ": a line is longer than " +
                         std::to_string(kMaxLineLength) + " characters";
                return Status::Error;
            case LineRead::Line: break;
        }
        Status status = execute(line, source, number);
        if (status != Status::Ok) return status;
    }
}

}  // namespace eng

// Parsing and execution of automation commands. Each command is one row of a table: its name, how
// many arguments it takes, what it says when they are wrong, and the handler that plans its ops.
#include "engine/automation/Driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "engine/automation/Dump.h"
#include "engine/base/NumberText.h"
#include "engine/base/OutputFile.h"
#include "engine/base/Printable.h"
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

struct Call;
using Act = Outcome (*)(Call&);

// What a command does to the host, in order: touches and acts at once, frames one at a time, so a
// run can stop between any two frames and go on later.
struct Op {
    enum class Kind { Touch, Frames, DragMoves, Act } kind = Kind::Frames;
    long long count = 0;  // Frames, DragMoves: how many
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 at, to;          // Touch: at; DragMoves: finger 0 from `at` to `to`, one move after each frame
    Act act = nullptr;
};

// One command being planned or acted on: its arguments and the host, the ops it makes, and what
// went wrong when it fails.
struct Call {
    DriverHost& host;
    const std::vector<std::string>& args;
    std::vector<Op>& ops;
    std::string why;

    bool point(size_t from, Vec2& out) const {
        double x, y;
        if (!parseNumber(args[from], x) || !parseNumber(args[from + 1], y)) return false;
        const View* view = Director::instance().view();
        const Vec2 design(static_cast<float>(x), static_cast<float>(y));
        out = view ? view->designToFrame(design) : design;
        return true;
    }
    Op& add(Op::Kind kind) {
        ops.emplace_back().kind = kind;
        return ops.back();
    }
    Outcome frames(long long count) {
        add(Op::Kind::Frames).count = count;
        return Outcome::Ran;
    }
    void touch(TouchPhase phase, int id, Vec2 at) {
        Op& op = add(Op::Kind::Touch);
        op.phase = phase;
        op.id = id;
        op.at = at;
    }
    Outcome act(Act what) {
        add(Op::Kind::Act).act = what;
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
    c.touch(phase, static_cast<int>(id), at);
    return Outcome::Ran;
}

Outcome writeJson(Call& c, const Json& json) {
    return c.write(c.args[0], writeOutputFile(c.args[0], json.dump() + "\n", c.why));
}

// A command's row: its arguments are checked and its ops planned before any of them runs.
struct CommandRow {
    const char* name;
    size_t minArgs, maxArgs;
    const char* usage;
    Outcome (*plan)(Call&);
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
         c.touch(TouchPhase::Began, 0, at);
         c.frames(1);
         c.touch(TouchPhase::Ended, 0, at);
         return Outcome::Ran;
     }},
    {"drag", 4, 5, "drag needs X1 Y1 X2 Y2 [S], S from 0 to 3600",
     [](Call& c) {
         Vec2 from, to;
         long long steps = std::llround(0.3 / kFrame);
         if (!c.point(0, from) || !c.point(2, to) || (c.args.size() == 5 && !parseDuration(c.args[4], steps)))
             return Outcome::BadArguments;
         c.touch(TouchPhase::Began, 0, from);
         Op& moves = c.add(Op::Kind::DragMoves);
         moves.count = std::max(1LL, steps);
         moves.at = from;
         moves.to = to;
         c.frames(1);
         c.touch(TouchPhase::Ended, 0, to);
         return Outcome::Ran;
     }},
    {"key", 1, 1, "key needs \"back\"",
     [](Call& c) {
         if (c.args[0] != "back") return Outcome::BadArguments;
         return c.act([](Call& a) {
             a.host.keyBack();
             return Outcome::Ran;
         });
     }},
    {"background", 0, 0, "background takes no argument",
     [](Call& c) {
         return c.act([](Call& a) {
             a.host.enterBackground();
             return Outcome::Ran;
         });
     }},
    {"foreground", 0, 0, "foreground takes no argument",
     [](Call& c) {
         return c.act([](Call& a) {
             a.host.enterForeground();
             return Outcome::Ran;
         });
     }},
    {"shot", 1, 1, "shot needs FILE",
     [](Call& c) { return c.act([](Call& a) { return a.write(a.args[0], a.host.saveShot(a.args[0], a.why)); }); }},
    {"tree", 1, 1, "tree needs FILE",
     [](Call& c) { return c.act([](Call& a) { return writeJson(a, dumpTree(a.host.virtualTime())); }); }},
    {"settings", 1, 1, "settings needs FILE",
     [](Call& c) { return c.act([](Call& a) { return writeJson(a, dumpSettings()); }); }},
    {"quit", 0, 0, "quit takes no argument", [](Call& c) { return c.act([](Call&) { return Outcome::Quit; }); }},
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

// The script being run: where it is read from, the line it is on and that line's ops, how far.
struct Driver::Run {
    std::istream& in;
    std::string source;
    std::string line;
    int number = 0;
    std::vector<std::string> args;
    std::vector<Op> ops;
    size_t next = 0;      // the op to run next
    long long done = 0;   // frames of that op run so far
};

Driver::Driver(DriverHost& host) : host_(host) {}

Driver::~Driver() = default;

Driver::Status Driver::runScript(std::istream& in, const std::string& source) {
    begin(in, source);
    std::optional<Status> status;
    while (!(status = advance(kMaxFrames))) {}
    return *status;
}

void Driver::begin(std::istream& in, const std::string& source) {
    error_.clear();
    run_.reset(new Run{in, source, {}, 0, {}, {}, 0, 0});
}

Driver::Status Driver::finish(Status status) {
    run_.reset();
    return status;
}

std::optional<Driver::Status> Driver::advance(long long frames) {
    if (!run_) return Status::Ok;
    Run& r = *run_;
    auto fail = [&](const std::string& why) {
        error_ = printable(r.source + ":" + std::to_string(r.number) + ": " + why + " in \"" + r.line + "\"");
        return finish(Status::Error);
    };
    for (long long ran = 0;;) {
        if (r.next == r.ops.size()) {  // on to the next line: its arguments checked, its ops planned
            r.ops.clear();
            r.next = 0;
            ++r.number;
            switch (readLine(r.in, r.line, kMaxLineLength)) {
                case LineRead::End: return finish(Status::Ok);
                case LineRead::TooLong:
                    error_ = r.source + ":" + std::to_string(r.number) + ": a line is longer than " +
                             std::to_string(kMaxLineLength) + " characters";
                    return finish(Status::Error);
                case LineRead::Line: break;
            }
            std::vector<std::string> t = tokens(r.line);
            if (t.empty()) continue;
            r.args.assign(t.begin() + 1, t.end());
            const CommandRow* row = nullptr;
            for (const CommandRow& candidate : kCommands) {
                if (t[0] != candidate.name) continue;
                row = &candidate;
                break;
            }
            if (!row) return fail("unknown command \"" + t[0] + "\"");
            Call call{host_, r.args, r.ops, {}};
            if (r.args.size() < row->minArgs || r.args.size() > row->maxArgs || row->plan(call) != Outcome::Ran) {
                r.ops.clear();
                return fail(row->usage);
            }
            continue;
        }
        const Op& op = r.ops[r.next];
        switch (op.kind) {
            case Op::Kind::Frames:
            case Op::Kind::DragMoves:
                if (r.done == op.count) {
                    ++r.next;
                    r.done = 0;
                    break;
                }
                if (ran == frames) return std::nullopt;
                if (!host_.runFrame()) return finish(Status::Quit);
                ++ran;
                ++r.done;
                if (op.kind == Op::Kind::DragMoves)
                    host_.touch(TouchPhase::Moved, 0, op.at + (op.to - op.at) * (static_cast<float>(r.done) / op.count));
                break;
            case Op::Kind::Touch:
                ++r.next;
                host_.touch(op.phase, op.id, op.at);
                break;
            case Op::Kind::Act: {
                ++r.next;
                Call call{host_, r.args, r.ops, {}};
                switch (op.act(call)) {
                    case Outcome::Quit: return finish(Status::Quit);
                    case Outcome::Failed: return fail(call.why);
                    default: break;
                }
                break;
            }
        }
    }
}

}  // namespace eng

// JSON values: construction, compact dump and a strict, non-throwing parser.
#include "engine/base/Json.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/NumberText.h"

namespace eng {

Json::Json(bool v) : type_(Type::Bool), bool_(v) {}
Json::Json(int v) : type_(Type::Number), number_(v) {}
// A double holds whole numbers exactly only up to 2^53, so a larger magnitude may be rounded here.
Json::Json(long long v) : type_(Type::Number), number_(static_cast<double>(v)) {}
Json::Json(double v) : type_(Type::Number), number_(v) {}
// A float keeps its shortest decimal form, so 0.1f dumps as 0.1 and not as 0.100000001.
Json::Json(float v) : type_(Type::Number) { number_ = shortestFloat(v); }
// Without this overload a string literal would pick the bool constructor, since a pointer converts
// to bool before it converts to std::string. The pointer must not be null.
Json::Json(const char* v) : type_(Type::String), string_(v) {}
Json::Json(std::string v) : type_(Type::String), string_(std::move(v)) {}

Json Json::array(std::vector<Json> items) {
    Json j;
    j.type_ = Type::Array;
    j.items_ = std::move(items);
    return j;
}

Json Json::object(std::vector<std::pair<std::string, Json>> fields) {
    Json j;
    j.type_ = Type::Object;
    j.fields_ = std::move(fields);
    return j;
}

// A linear search in insertion order; a value that holds no fields gives nullptr. The pointer is
// good only until the fields next change.
const Json* Json::find(const std::string& key) const {
    for (const auto& [k, v] : fields_)
        if (k == key) return &v;
    return nullptr;
}

namespace {
// One shared null that lives as long as the program, so operator[] can return a reference on a
// miss and chained lookups such as j["a"]["b"] need no checks between steps.
const Json& nullJson() {
    static const Json null;
    return null;
}
}  // namespace

const Json& Json::operator[](const std::string& key) const {
    const Json* found = find(key);
    return found ? *found : nullJson();
}

const Json& Json::operator[](size_t index) const { return index < items_.size() ? items_[index] : nullJson(); }

size_t Json::size() const {
    if (type_ == Type::Array) return items_.size();
    if (type_ == Type::Object) return fields_.size();
    return 0;
}

void Json::push(Json item) {
    type_ = Type::Array;
    items_.push_back(std::move(item));
}

// A null value becomes an object on its first set. Replacing a key keeps its place, so parsing
// {"a":1,"b":2,"a":3} gives {"a":3,"b":2}.
void Json::set(const std::string& key, Json value) {
    type_ = Type::Object;
    for (auto& [k, v] : fields_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    fields_.emplace_back(key, std::move(value));
}

// ---- dump ----

namespace {

void dumpString(const std::string& s, std::string& out) {
    out += '"';
    // The loop variable must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative, pass the c < 0x20 test below and be escaped as control characters.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Fifteen significant digits: sums of 1/60 s steps print as the times they stand for (17.8).
void dumpNumber(double v, std::string& out) {
    // JSON has no text for infinity or NaN, so they print as null and read back as a null, not as
    // a number.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    out += fifteenDigits(v);
}

void dumpValue(const Json& j, std::string& out) {
    switch (j.type()) {
        case Json::Type::Null: out += "null"; break;
        case Json::Type::Bool: out += j.asBool() ? "true" : "false"; break;
        case Json::Type::Number: dumpNumber(j.asNumber(), out); break;
        case Json::Type::String: dumpString(j.asString(), out); break;
        case Json::Type::Array: {
            out += '[';
            bool first = true;
            for (const Json& item : j.items()) {
                if (!first) out += ',';
                first = false;
                dumpValue(item, out);
            }
            out += ']';
            break;
        }
        case Json::Type::Object: {
            out += '{';
            bool first = true;
            for (const auto& [k, v] : j.fields()) {
                if (!first) out += ',';
                first = false;
                dumpString(k, out);
                out += ':';
                dumpValue(v, out);
            }
            out += '}';
            break;
        }
    }
}

// ---- parse ----

class Parser {
public:
    // Only a reference to the text is kept, so the text must outlive the parser.
    explicit Parser(const std::string& text) : s_(text) {}

    std::optional<Json> document() {
        Json value;
        if (!parseValue(value, 0)) return std::nullopt;
        skipSpace();
        // Only white space may follow the value: "1 2" stops at the 2 and is refused.
        if (pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
    // outermost value has depth 0; one inside 256 containers still parses, one inside 257 does
    // not.
    static constexpr int kMaxDepth = 256;

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        // compare stops at the end of the text, so a cut-off word simply does not match. On a
        // mismatch pos_ stays put and the caller can try the next form.
        if (s_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }
    // Picks the form by the first character and leaves pos_ just past the value. What follows is
    // the caller's to check: "truex" reads as true here, then fails on the x.
    bool parseValue(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        skipSpace();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == '{') return parseObject(out, depth);
        if (c == '[') return parseArray(out, depth);
        if (c == '"') {
            std::string str;
            if (!parseString(str)) return false;
            out = Json(std::move(str));
            return true;
        }
        if (literal("true")) return out = Json(true), true;
        if (literal("false")) return out = Json(false), true;
        if (literal("null")) return out = Json(), true;
        return parseNumber(out);
    }
    bool parseObject(Json& out, int depth) {
        ++pos_;
        out = Json::object();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
        for (;;) {
            skipSpace();
            std::string key;
            // A key is required after each comma too, so {"a":1,} is refused at the closing brace.
            if (pos_ >= s_.size() || s_[pos_] != '"' || !parseString(key)) return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return false;
            ++pos_;
            Json value;
            if (!parseValue(value, depth + 1)) return false;
            out.set(key, std::move(value));
            skipSpace();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == '}') return ++pos_, true;
            if (s_[pos_] != ',') return false;
            ++pos_;
        }
    }
    bool parseArray(Json& out, int depth) {
        ++pos_;
        out = Json::array();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
        for (;;) {
            Json value;
            // After a trailing comma, as in [1,], the bracket is tried as a value, falls through
            // to parseNumber and fails there for want of a digit.
            if (!parseValue(value, depth + 1)) return false;
            out.push(std::move(value));
            skipSpace();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ']') return ++pos_, true;
            if (s_[pos_] != ',') return false;
            ++pos_;
        }
    }
    bool hex4(unsigned& v) {
        // Checked once for all four digits, so the loop can read without testing the end.
        if (pos_ + 4 > s_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    static void appendUtf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC splits into 0x2, 0x02 and 0x2C and is
            // written as E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Entered on the opening quote and left just past the closing one. Characters are appended to
    // out, so callers pass an empty string.
    bool parseString(std::string& out) {
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) return false;
            unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            // Raw control characters, line breaks included, are not allowed inside a JSON string;
            // they must come as escapes.
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    // A low surrogate is valid only as the second half of a pair, so one that
                    // comes first is refused.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low;
                        if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(cp, out);
                    break;
                }
                default: return false;
            }
        }
    }
    bool digits() {
        size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }
    bool parseNumber(Json& out) {
        size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        // A leading zero ends the whole part, so in "01" the 1 is left unread and the caller
        // refuses it.
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return false;
        }
        double v = 0;
        // The scan above has already enforced JSON's grammar, so this only converts. A number too
        // large for a double, such as 1e999, fails the parse rather than becoming infinity.
        if (!readDecimal(s_.data() + start, s_.data() + pos_, v) || !std::isfinite(v)) return false;
        out = Json(v);
        return true;
    }

    const std::string& s_;
    // Index of the next unread byte; it never passes the text's size, which literal relies on
    // because compare throws beyond it.
    size_t pos_ = 0;
};

}  // namespace

std::string Json::dump() const {
    std::string out;
    dumpValue(*this, out);
    return out;
}

std::optional<Json> Json::parse(const std::string& text) { return Parser(text).document(); }

}  // namespace eng

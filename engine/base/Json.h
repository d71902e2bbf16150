// A small JSON value: built by the automation (tree, settings, event log), parsed by the settings
// store and the tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool v);
    Json(int v);
    Json(long long v);
    Json(double v);
    Json(float v);
    Json(const char* v);
    Json(std::string v);
    static Json array(std::vector<Json> items = {});
    // Keeps the keys in insertion order (the tree's field order is part of its format).
    static Json object(std::vector<std::pair<std::string, Json>> fields = {});

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool asBool() const { return bool_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_; }
    const std::vector<Json>& items() const { return items_; }
    const std::vector<std::pair<std::string, Json>>& fields() const { return fields_; }

    // Object access: nullptr when absent.
    const Json* find(const std::string& key) const;
    const Json& operator[](const std::string& key) const;  // null when absent
    const Json& operator[](size_t index) const;            // null when out of range
    size_t size() const;

    void push(Json item);                          // arrays
    void set(const std::string& key, Json value);  // objects: replaces or appends

    // Compact, one line; numbers print without trailing zeros (1, 0.5, 1440).
    std::string dump() const;
    // Strict parse; nullopt on any error, never throws.
    static std::optional<Json> parse(const std::string& text);

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> fields_;
};

}  // namespace eng

// A small JSON reader for the tests: enough of the grammar to read back what
// the host writes, strict enough to fail on malformed text.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_json {

// Parses a text in one forward pass into a tree of Value nodes. parse() builds a Reader, whose
// document() calls value(), which recurses for members and elements. The helpers share one cursor,
// at_, and move it past what they accept. A false from value(), string() or number() ends the
// whole parse, so the caller gets nullopt and not a partial tree.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::string number; // digits as written, so 64-bit values stay exact
    std::string string;
    std::vector<Value> array;
    std::map<std::string, Value> object;
    std::vector<std::string> keys; // object keys in the order written

    bool has(const std::string& key) const { return object.count(key) != 0; }
    // at() throws std::out_of_range for a missing key, so a wrong lookup cannot pass as a null
    // value.
    const Value& operator[](const std::string& key) const { return object.at(key); }
    const Value& operator[](std::size_t i) const { return array.at(i); }
    // Throws std::invalid_argument when number is empty, as it is for other types, and
    // std::out_of_range beyond 64 bits.
    long long integer() const { return std::stoll(number); }
    unsigned long long unsigned_integer() const { return std::stoull(number); }
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Value> document() {
        Value v;
        if (!value(v)) return std::nullopt;
        skip_blanks();
        // Only blanks may follow the top value: "{} x" stops at the x and fails.
        if (at_ != text_.size()) return std::nullopt;
        return v;
    }

private:
    void skip_blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Leaves at_ alone on a mismatch, so callers can try one word after another. At the end of the
    // text substr() is empty and nothing matches.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool string(std::string& out) {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\') {
                if (++at_ >= text_.size()) return false;
                const char e = text_[at_];
                out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
            } else {
                // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
                // signed, and be refused as control characters.
                if (static_cast<unsigned char>(text_[at_]) < 0x20) return false;
                out.push_back(text_[at_]);
            }
            ++at_;
        }
        // The loop also ends when the text runs out, which means the closing quote is absent.
        if (at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    // Takes integers only. For 1.5 it stops at the point and returns true with "1"; the leftover
    // ".5" then fails in the caller.
    bool number(std::string& out) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const std::size_t digits = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ == digits) return false;
        // The count leaves out the sign: "0" and "-0" pass, "-07" has two digits and fails.
        if (text_[digits] == '0' && at_ - digits > 1) return false; // no leading zeros
        out = std::string(text_.substr(start, at_ - start));
        return true;
    }
    bool value(Value& v) {
        skip_blanks();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') {
            v.type = Value::Type::Object;
            ++at_;
            skip_blanks();
            // The empty object is accepted only here. After a comma the loop demands a key, so
            // {"a":1,} fails in string().
            if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
            for (;;) {
                skip_blanks();
                std::string key;
                if (!string(key)) return false;
                skip_blanks();
                if (!literal(":")) return false;
                Value member;
                if (!value(member)) return false;
                if (v.object.count(key) != 0) return false; // duplicate keys are a fault
                v.keys.push_back(key);
                v.object.emplace(key, std::move(member));
                skip_blanks();
                if (literal("}")) return true;
                if (!literal(",")) return false;
            }
        }
        if (c == '[') {
            v.type = Value::Type::Array;
            ++at_;
            skip_blanks();
            // As with objects, [] ends here, while in [1,] the bracket after the comma reaches
            // number() and fails.
            if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
            for (;;) {
                Value element;
                if (!value(element)) return false;
                v.array.push_back(std::move(element));
                skip_blanks();
                if (literal("]")) return true;
                if (!literal(",")) return false;
            }
        }
        if (c == '"') {
            v.type = Value::Type::String;
            return string(v.string);
        }
        if (literal("true")) return v.type = Value::Type::Bool, v.boolean = true, true;
        if (literal("false")) return v.type = Value::Type::Bool, true;
        // A new Value already has type Null.
        if (literal("null")) return true;
        v.type = Value::Type::Number;
        // Catches whatever matched nothing above; without a digit it fails.
        return number(v.number);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

inline std::optional<Value> parse(std::string_view text) {
    return Reader(text).document();
}

} // namespace test_json

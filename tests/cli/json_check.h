/*
 * Reader turns one JSON text into a tree of Value nodes by recursive descent, tracking a byte
 * position and keeping only the first error. SchemaCheck then walks a schema tree alongside a data
 * tree, resolving $ref against the schema root it was built with. It collects one path-prefixed
 * message per fault rather than stopping at the first. Objects keep their members in a vector in
 * text order and look keys up linearly through Find, which both the parser and the checker use.
 * The text given to a Reader and the schema given to a SchemaCheck are held by reference and must
 * outlive them.
 */
#pragma once
// A small JSON reader and a checker of JSON Schema's common keywords, enough
// to hold the runner's JSON output against the schema it documents, without
// a library: type, enum, properties, required, additionalProperties (false),
// items, minimum, maximum, anyOf and $ref to "#/$defs/NAME".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp1251.h"

namespace json_check {

// One node serves every JSON kind: kind says which of the fields below hold the value, and the
// rest keep their defaults.
struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  // True when the number's text had neither fraction nor exponent: 20000 is an integer, while 0.2,
  // 1e3 and 2.0 are not.
  bool integer = false;
  std::string string;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  const Value* Find(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
  // A missing key, or any lookup on a non-object, gives one shared null Value. Chains such as
  // grade["a"]["b"] therefore never fail and simply end in null.
  const Value& operator[](std::string_view key) const {
    static const Value none;
    const Value* v = Find(key);
    return v ? *v : none;
  }
};

class Reader {
 public:
  // Only a view is kept, so the text must outlive the Reader. pos_ and error_ are never reset, so
  // one Reader serves one Read.
  explicit Reader(std::string_view text) : text_(text) {}

  // The value the whole text holds; nothing (with Error()) when it is not JSON.
  std::optional<Value> Read() {
    Value v;
    if (!ParseValue(v, 0)) return std::nullopt;
    // Whitespace may follow the value; anything else is an error.
    Space();
    if (pos_ != text_.size()) {
      Fail("text after the value");
      return std::nullopt;
    }
    return v;
  }
  const std::string& Error() const { return error_; }

 private:
  // Notes the first fault; false, for the parser to return.
  bool Fail(const std::string& what) {
    // Only the first message is kept. When ParseString fails inside a key, the outer "key
    // expected" would otherwise hide the precise cause and its byte.
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }
  void Space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  bool Literal(std::string_view word) {
    // substr clamps at the end of the text, so a word cut short simply does not match. pos_ moves
    // only on a match.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool ParseValue(Value& v, int depth) {
    // Depth counts open arrays and objects. Past 64 the parse stops, keeping the recursion
    // bounded.
    if (depth > 64) return Fail("nested too deep");
    Space();
    if (pos_ >= text_.size()) return Fail("value expected");
    const char c = text_[pos_];
    // The comma operator sets the kind and returns true in one statement.
    if (Literal("null")) return v.kind = Value::kNull, true;
    if (Literal("true")) return v.kind = Value::kBool, v.boolean = true, true;
    if (Literal("false")) return v.kind = Value::kBool, true;
    if (c == '"') return v.kind = Value::kString, ParseString(v.string);
    if (c == '[') {
      v.kind = Value::kArray;
      ++pos_;
      Space();
      if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
      for (;;) {
        // The element is added before it is parsed, so it fills in place. After a comma a value is
        // required, so [1,] fails.
        v.items.emplace_back();
        if (!ParseValue(v.items.back(), depth + 1)) return false;
        Space();
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
        return Fail("',' or ']' expected");
      }
    }
    if (c == '{') {
      v.kind = Value::kObject;
      ++pos_;
      Space();
      if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
      for (;;) {
        Space();
        std::string key;
        // After { or a comma only a quoted key may follow, so {"a":1,} fails here.
        if (pos_ >= text_.size() || text_[pos_] != '"' || !ParseString(key)) return Fail("key expected");
        // Duplicate keys are refused, which makes Find's first match the only one.
        if (v.Find(key)) return Fail("key \"" + key + "\" twice");
        Space();
        if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected");
        ++pos_;
        v.members.emplace_back(key, Value());
        if (!ParseValue(v.members.back().second, depth + 1)) return false;
        Space();
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
        return Fail("',' or '}' expected");
      }
    }
    // Anything else is tried as a number, so a stray character reports "number expected".
    return ParseNumber(v);
  }
  // Accepts an optional minus, digits, an optional fraction and an optional exponent. A plus sign
  // or a bare point is refused, while leading zeros such as 01 pass.
  bool ParseNumber(Value& v) {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (!digits()) return Fail("number expected");
    v.integer = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      v.integer = false;
      if (!digits()) return Fail("digits after '.' expected");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      v.integer = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("exponent expected");
    }
    v.kind = Value::kNumber;
    // stod sees only the characters matched above.
    v.number = std::stod(std::string(text_.substr(start, pos_ - start)));
    return true;
  }
  bool Hex4(std::uint32_t& c) {
    // All four digits must be present. On a bad digit pos_ has already moved, but the caller fails
    // anyway.
    if (pos_ + 4 > text_.size()) return false;
    c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      c <<= 4;
      if (h >= '0' && h <= '9') c |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') c |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') c |= static_cast<std::uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool ParseString(std::string& s) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      // Bytes from 0x80 up, such as UTF-8 sequences, pass through unchanged; only control bytes
      // below 0x20 are refused.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        s += static_cast<char>(c);
        continue;
      }
      // A backslash as the last byte falls through to "unterminated string".
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return Fail("bad \\u escape");
          if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
              return Fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          divere::cp1251::AppendUtf8(s, code);
          break;
        }
        default: return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Where `value` breaks `schema`, one message a fault ("$.submissions[2].status: ...").
class SchemaCheck {
 public:
  // Keeps a reference to the schema, which must outlive the checker; every $ref resolves against
  // this root.
  explicit SchemaCheck(const Value& root) : root_(root) {}

  std::vector<std::string> Check(const Value& value) {
    // Faults from a previous Check are cleared, so one checker can check several values.
    faults_.clear();
    Visit(root_, value, "$");
    return faults_;
  }

 private:
  static bool OfType(const Value& v, const std::string& type) {
    if (type == "null") return v.kind == Value::kNull;
    if (type == "boolean") return v.kind == Value::kBool;
    if (type == "string") return v.kind == Value::kString;
    if (type == "array") return v.kind == Value::kArray;
    if (type == "object") return v.kind == Value::kObject;
    if (type == "number") return v.kind == Value::kNumber;
    // An integer also satisfies number, and an unknown type name matches nothing.
    if (type == "integer") return v.kind == Value::kNumber && v.integer;
    return false;
  }
  static bool Same(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Value::kNull: return true;
      case Value::kBool: return a.boolean == b.boolean;
      // Numbers compare by value, so an enum entry 2 matches 2.0.
      case Value::kNumber: return a.number == b.number;
      case Value::kString: return a.string == b.string;
      default: return false;  // the schema's enums hold scalars only
    }
  }
  void Fault(const std::string& path, const std::string& what) { faults_.push_back(path + ": " + what); }

  void Visit(const Value& schema, const Value& v, const std::string& path) {
    // $ref is followed first, and the rest of this schema's keywords still apply to the same value
    // afterwards.
    if (const Value* ref = schema.Find("$ref")) {
      const std::string prefix = "#/$defs/";
      // Only references of the form #/$defs/NAME resolve, and only against the root's $defs.
      const Value* target = ref->string.starts_with(prefix) ? root_["$defs"].Find(ref->string.substr(prefix.size())) : nullptr;
      if (!target) return Fault(path, "unknown $ref " + ref->string);
      Visit(*target, v, path);
    }
    if (const Value* any = schema.Find("anyOf")) {
      bool matched = false;
      for (const Value& option : any->items) {
        // Each option runs in its own checker so its faults stay out of the result. Only one fault
        // is added when no option matches.
        SchemaCheck inner(root_);
        inner.Visit(option, v, path);
        if (inner.faults_.empty()) matched = true;
      }
      if (!matched) Fault(path, "matches no choice of anyOf");
    }
    if (const Value* type = schema.Find("type")) {
      bool ok = false;
      if (type->kind == Value::kString) ok = OfType(v, type->string);
      // type may be one name or an array of names. For a single name, items is empty and this loop
      // adds nothing.
      for (const Value& t : type->items) ok = ok || OfType(v, t.string);
      // A wrong type ends the visit, so enum, bounds and children of a mistyped value add no
      // further faults.
      if (!ok) return Fault(path, "wrong type");
    }
    if (const Value* choices = schema.Find("enum")) {
      bool ok = false;
      for (const Value& c : choices->items) ok = ok || Same(c, v);
      if (!ok) Fault(path, "not one of enum");
    }
    if (v.kind == Value::kNumber) {
      // Both bounds are inclusive.
      if (const Value* m = schema.Find("minimum"); m && v.number < m->number) Fault(path, "below minimum");
      if (const Value* m = schema.Find("maximum"); m && v.number > m->number) Fault(path, "above maximum");
    }
    if (v.kind == Value::kArray) {
      // items is one schema applied to every element, with each path getting its index, as in
      // $.submissions[2].
      if (const Value* items = schema.Find("items"))
        for (std::size_t i = 0; i < v.items.size(); ++i) Visit(*items, v.items[i], path + "[" + std::to_string(i) + "]");
    }
    if (v.kind == Value::kObject) {
      const Value* properties = schema.Find("properties");
      if (const Value* required = schema.Find("required"))
        for (const Value& key : required->items)
          if (!v.Find(key.string)) Fault(path, "lacks \"" + key.string + "\"");
      const Value* additional = schema.Find("additionalProperties");
      // A member absent from properties is a fault only when additionalProperties is literally
      // false; otherwise it goes unchecked.
      for (const auto& [key, member] : v.members) {
        const Value* sub = properties ? properties->Find(key) : nullptr;
        if (sub)
          Visit(*sub, member, path + "." + key);
        else if (additional && additional->kind == Value::kBool && !additional->boolean)
          Fault(path, "has \"" + key + "\", which the schema does not know");
      }
    }
  }

  const Value& root_;
  std::vector<std::string> faults_;
};

}  // namespace json_check

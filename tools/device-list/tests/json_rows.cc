/*
 * Parses by descent, with one read position moving forward through the text: rows() calls
 * object(), which calls string() for keys and values, and string() turns escapes into UTF-8. A
 * failure at any depth records its reason through fail() and travels up as nullopt, which the
 * callers pass on without touching the reason. parseJsonRows builds a fresh Reader for each text
 * and hands the reason to its own caller.
 */
#include "json_rows.h"

#include <cstdint>

namespace dortalune::testing {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::vector<JsonRow>> rows() {
    std::vector<JsonRow> out;
    skipSpace();
    if (!take('[')) return fail("expected [");
    skipSpace();
    // An empty array is settled here, so after a comma the loop insists on another object and
    // [{},] fails with "expected {".
    if (!take(']')) {
      for (;;) {
        auto row = object();
        if (!row) return std::nullopt;
        out.push_back(std::move(*row));
        skipSpace();
        if (take(']')) break;
        if (!take(',')) return fail("expected , or ] in array");
        skipSpace();
      }
    }
    skipSpace();
    if (pos_ != text_.size()) return fail("bytes after the array");
    return out;
  }

  std::string why;

 private:
  // Returning nullopt_t lets one call serve functions with different optional types. The position
  // is where reading stopped, so for a raw control character it is the byte after it.
  std::nullopt_t fail(const std::string& reason) {
    why = reason + " at byte " + std::to_string(pos_);
    return std::nullopt;
  }

  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  std::optional<JsonRow> object() {
    JsonRow row;
    if (!take('{')) return fail("expected {");
    skipSpace();
    if (take('}')) return row;
    for (;;) {
      auto key = string();
      if (!key) return std::nullopt;
      skipSpace();
      if (!take(':')) return fail("expected :");
      skipSpace();
      auto value = string();
      if (!value) return std::nullopt;
      // emplace leaves an existing key alone and reports false, which is how a repeated key is
      // caught.
      if (!row.emplace(std::move(*key), std::move(*value)).second) return fail("repeated key");
      skipSpace();
      if (take('}')) return row;
      if (!take(',')) return fail("expected , or } in object");
      skipSpace();
    }
  }

  // The lead byte holds the top bits and each following byte six more: 0xE9 becomes 0xC3 0xA9.
  static void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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

  std::optional<std::uint32_t> hex4() {
    // pos_ never exceeds the text's size, so this unsigned subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::string> string() {
    if (!take('"')) return fail("expected a string");
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("raw control character");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return fail("bad \\u escape");
          if (*cp >= 0xD800 && *cp < 0xDC00) {
            if (!take('\\') || !take('u')) return fail("lone high surrogate");
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return fail("bad low surrogate");
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp < 0xE000) {
            return fail("lone low surrogate");
          }
          appendUtf8(out, *cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<JsonRow>> parseJsonRows(std::string_view text, std::string* why) {
  Reader reader(text);
  auto rows = reader.rows();
  // On success *why keeps whatever it held before.
  if (!rows && why != nullptr) *why = reader.why;
  return rows;
}

}  // namespace dortalune::testing

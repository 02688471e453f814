#include "json/text_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "json/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvarine::json {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Bit 7 of each byte of the result is set for the first byte of `word` (in
// memory order) that ends the plain run of a string: a quote, a backslash, a
// control byte or a non-ASCII byte. Later bytes may show false positives.
inline std::uint64_t string_stops(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  const std::uint64_t zero_quote = (quote - kOnes) & ~quote;
  const std::uint64_t zero_backslash = (backslash - kOnes) & ~backslash;
  const std::uint64_t control = (word - kOnes * 0x20) & ~word;
  return (zero_quote | zero_backslash | control | word) & kHighs;
}

#if defined(__SSE2__)
// Bit i of the result is set when byte i of the 16 at `p` ends a plain run.
inline unsigned block_stops(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compare: bytes 0x00-0x1F and 0x80-0xFF are both below 0x20.
  const __m128i stops =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                   _mm_cmpgt_epi8(_mm_set1_epi8(0x20), v));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// The stops among the sixteen bytes from `p` (bit i for byte p + i) or, with
// fewer left, among the bytes left, read as part of the text's last 16-byte
// block; the text must hold at least sixteen bytes. `scanned` becomes the
// first byte after those looked at.
inline unsigned next_block_stops(const char* p, const char* end, const char*& scanned) {
  if (end - p >= 16) {
    scanned = p + 16;
    return block_stops(p);
  }
  scanned = end;
  return block_stops(end - 16) >> (16 - (end - p));
}
#endif

// The first byte at or after `p` that ends a plain run of string bytes, or
// `end`, read eight bytes at a time. Out of line, so that the callers keep
// their registers for the sixteen-byte scan below.
[[gnu::noinline]] const char* find_string_stop_by_words(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t stops = string_stops(word);
    if (stops != 0) return p + std::countr_zero(stops) / 8;
    p += 8;
  }
  while (p != end) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) return p;
    ++p;
  }
  return p;
}

// The same, sixteen bytes at a time where SSE2 is there; `begin` is the start
// of the text.
inline const char* find_string_stop(const char* p, [[maybe_unused]] const char* begin,
                                    const char* end) {
#if defined(__SSE2__)
  if (end - begin >= 16) {
    while (p != end) {
      const char* scanned;
      const unsigned mask = next_block_stops(p, end, scanned);
      if (mask != 0) return p + std::countr_zero(mask);
      p = scanned;
    }
    return end;
  }
#endif
  return find_string_stop_by_words(p, end);
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

TextReader::TextReader(std::string_view text, BufferedTape& tape)
    : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()), tape_(tape) {
  tape_.reset(text);
}

bool TextReader::fail(Syntax syntax, std::size_t offset) {
  syntax_ = syntax;
  error_offset_ = offset;
  return false;
}

Error TextReader::error() const {
  return error_at(std::string(syntax_text(syntax_)), error_offset_);
}

bool TextReader::enter() {
  if (--depth_ == 0) return fail_here(Syntax::kRecursionLimitExceeded);
  return true;
}

bool TextReader::read_value() {
  if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingValue, offset());
  switch (*cur_) {
    case '{':
      return read_object();
    case '[':
      return read_array();
    case '"': {
      BufferedNode node;
      if (!read_string(node)) return false;
      tape_.add(node);
      return true;
    }
    case 'n':
    case 't':
    case 'f':
      return read_literal();
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      BufferedNode node;
      if (!read_number(node)) return false;
      tape_.add(node);
      return true;
    }
    default:
      return fail_here(Syntax::kExpectedValue);
  }
}

bool TextReader::read_literal() {
  const char first = *cur_;
  const std::string_view word = first == 'n' ? "null" : first == 't' ? "true" : "false";
  if (static_cast<std::size_t>(end_ - cur_) >= word.size() &&
      std::memcmp(cur_, word.data(), word.size()) == 0) {
    cur_ += word.size();
  } else {
    ++cur_;
    for (std::size_t i = 1; i < word.size(); ++i, ++cur_) {
      if (cur_ == end_) return fail(Syntax::kEofWhileParsingValue, offset());
      if (*cur_ != word[i]) return fail_here(Syntax::kExpectedIdent);
    }
  }
  tape_.add(first == 'n' ? BufferedNode::null() : BufferedNode::boolean(first == 't'));
  return true;
}

bool TextReader::read_array() {
  if (!enter()) return false;
  const std::uint32_t index = tape_.open(ValueKind::kArray);
  ++cur_;
  std::uint32_t count = 0;
  if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingList, offset());
  if (*cur_ != ']') {
    for (;;) {
      if (!read_value()) return false;
      ++count;
      if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingList, offset());
      if (*cur_ == ',') {
        ++cur_;
        if (!skip_whitespace()) return fail(Syntax::kEofWhileParsingValue, offset());
        if (*cur_ == ']') return fail_here(Syntax::kTrailingComma);
        continue;
      }
      if (*cur_ == ']') break;
      return fail_here(Syntax::kExpectedListCommaOrEnd);
    }
  }
  ++cur_;
  tape_.close(index, count);
  leave();
  return true;
}

bool TextReader::read_object() {
  if (!enter()) return false;
  const std::uint32_t index = tape_.open(ValueKind::kObject);
  ++cur_;
  std::uint32_t count = 0;
  bool more;
  if (!begin_members(more)) return false;
  while (more) {
    BufferedNode key;
    if (!read_key(key)) return false;
    tape_.add(key);
    if (!read_colon() || !read_value()) return false;
    ++count;
    if (!end_member(more)) return false;
  }
  tape_.close(index, count);
  leave();
  return true;
}

bool TextReader::read_string(BufferedNode& node) {
  // Most strings are one plain run up to a closing quote within the first
  // sixteen bytes. Everything else, and every string where there is no SSE2,
  // is read on out of line: a tail call, so that this path saves no registers.
  const char* const start = cur_ + 1;
  const char* resume = start;  // the plain run goes on at least up to here
#if defined(__SSE2__)
  unsigned mask = 0;  // bit i: byte i after the quote ends the plain run
  // The same as a text of at least sixteen bytes; the first test, true for
  // most strings, spares the second.
  if (end_ - start >= 16 || end_ - begin_ >= 16) mask = next_block_stops(start, end_, resume);
  if (mask != 0) {
    const char* const stop = start + std::countr_zero(mask);
    if (*stop == '"') {
      node = BufferedNode::source_text(static_cast<std::size_t>(start - begin_),
                                       static_cast<std::size_t>(stop - start));
      cur_ = stop + 1;
      return true;
    }
    resume = stop;
  }
#endif
  return read_string_from(resume, node);
}

bool TextReader::read_string_from(const char* resume, BufferedNode& node) {
  const char* p = resume;
  const char* const end = end_;
  const char* const start = cur_ + 1;
  bool bad_utf8 = false;
  bool decoded = false;  // escapes met: the text is built in the scratch area
  std::size_t scratch_start = 0;
  const char* run = start;  // first byte not yet copied to the scratch area
  for (;;) {
    p = find_string_stop(p, begin_, end);
    if (p == end) {
      cur_ = p;
      return fail(Syntax::kEofWhileParsingString, offset());
    }
    const auto b = static_cast<unsigned char>(*p);
    if (b == '"') {
      cur_ = p;
      if (bad_utf8) return fail_here(Syntax::kInvalidUnicodeCodePoint);
      if (decoded) {
        std::string& scratch = tape_.scratch();
        scratch.append(run, p);
        node = BufferedNode::scratch_text(scratch_start, scratch.size() - scratch_start);
      } else {
        node = BufferedNode::source_text(static_cast<std::size_t>(start - begin_),
                                         static_cast<std::size_t>(p - start));
      }
      cur_ = p + 1;
      return true;
    }
    if (b == '\\') {
      std::string& scratch = tape_.scratch();
      if (!decoded) {
        scratch_start = scratch.size();
        decoded = true;
      }
      scratch.append(run, p);
      cur_ = p;
      if (!read_escape(scratch)) return false;
      p = run = cur_;
      continue;
    }
    if (b < 0x20) {
      cur_ = p;
      return fail_here(Syntax::kControlCharacterWhileParsingString);
    }
    // A run of non-ASCII text.
    do {
      const std::size_t length = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p),
                                                      reinterpret_cast<const unsigned char*>(end));
      if (length == 0) {
        bad_utf8 = true;
        ++p;
      } else {
        p += length;
      }
    } while (p != end && static_cast<unsigned char>(*p) >= 0x80);
  }
}

bool TextReader::read_hex4(std::uint32_t& unit) {
  // A text that ends within the four bytes ends inside the escape, whatever
  // those bytes are.
  if (end_ - cur_ < 4) {
    cur_ = end_;
    return fail(Syntax::kEofWhileParsingString, offset());
  }
  unit = 0;
  for (int i = 0; i < 4; ++i, ++cur_) {
    const int h = hex_value(*cur_);
    if (h < 0) return fail_here(Syntax::kInvalidEscape);
    unit = unit * 16 + static_cast<std::uint32_t>(h);
  }
  return true;
}

bool TextReader::read_escape(std::string& out) {
  ++cur_;  // the backslash
  if (cur_ == end_) return fail(Syntax::kEofWhileParsingString, offset());
  char c = *cur_;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      break;
    case 'b':
      c = '\b';
      break;
    case 'f':
      c = '\f';
      break;
    case 'n':
      c = '\n';
      break;
    case 'r':
      c = '\r';
      break;
    case 't':
      c = '\t';
      break;
    case 'u': {
      ++cur_;
      std::uint32_t unit;
      if (!read_hex4(unit)) return false;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return fail(Syntax::kLoneLeadingSurrogateInHexEscape, offset());
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        for (char expected : {'\\', 'u'}) {
          if (cur_ == end_) return fail(Syntax::kEofWhileParsingString, offset());
          if (*cur_ != expected) return fail_here(Syntax::kUnexpectedEndOfHexEscape);
          ++cur_;
        }
        std::uint32_t low;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
          return fail(Syntax::kLoneLeadingSurrogateInHexEscape, offset());
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      append_utf8(out, unit);
      return true;
    }
    default:
      return fail_here(Syntax::kInvalidEscape);
  }
  out.push_back(c);
  ++cur_;
  return true;
}

bool TextReader::read_number(BufferedNode& node) {
  // Most numbers are integers of at most nineteen digits, which always fit in
  // 64 bits. The rest is read on out of line: a tail call, so that this path
  // saves no registers.
  const char* const start = cur_;
  const bool negative = *start == '-';
  const char* const digits = negative ? start + 1 : start;
  const char* p = digits;
  std::uint64_t value = 0;  // wraps past nineteen digits; such integers are read again
  for (; p != end_; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  cur_ = p;
  const auto count = static_cast<std::size_t>(p - digits);
  const bool short_integer = count != 0 && count <= 19 && (count == 1 || *digits != '0') &&
                             (p == end_ || (*p != '.' && *p != 'e' && *p != 'E'));
  if (short_integer) {
    if (!negative) {
      node = BufferedNode::unsigned_number(value);
      return true;
    }
    if (value == 0) {
      node = BufferedNode::float_number(-0.0);
      return true;
    }
    if (value <= (1ull << 63)) {
      node = BufferedNode::signed_number(static_cast<std::int64_t>(0 - value));
      return true;
    }
  }
  return read_number_rest(start, value, node);
}

bool TextReader::read_number_rest(const char* start, std::uint64_t integer, BufferedNode& node) {
  const bool negative = *start == '-';
  const char* const digits = negative ? start + 1 : start;
  if (cur_ == digits) {
    if (cur_ == end_) return fail(Syntax::kEofWhileParsingValue, offset());
    return fail_here(Syntax::kInvalidNumber);
  }
  if (*digits == '0' && cur_ - digits > 1) {
    cur_ = digits + 1;
    return fail_here(Syntax::kInvalidNumber);
  }
  // An integer part of more than nineteen digits, read again with checks.
  bool overflow = false;
  if (cur_ - digits > 19) {
    integer = 0;
    for (const char* p = digits; p != cur_ && !overflow; ++p) {
      const auto digit = static_cast<std::uint64_t>(*p - '0');
      overflow = __builtin_mul_overflow(integer, 10u, &integer) ||
                 __builtin_add_overflow(integer, digit, &integer);
    }
  }
  if (cur_ == end_ || (*cur_ != '.' && *cur_ != 'e' && *cur_ != 'E')) {
    // An integer that is no short one: a long unsigned one, or else a float.
    if (!overflow && !negative) {
      node = BufferedNode::unsigned_number(integer);
      return true;
    }
    return finish_float(start, negative, 0, 0, false, node);
  }
  // Significand and decimal exponent for the exact fast path.
  std::uint64_t mantissa = integer;
  bool exact = !overflow;
  int exponent10 = 0;
  if (*cur_ == '.') {
    ++cur_;
    if (cur_ == end_) return fail(Syntax::kEofWhileParsingValue, offset());
    if (!is_digit(*cur_)) return fail_here(Syntax::kInvalidNumber);
    while (cur_ != end_ && is_digit(*cur_)) {
      const auto digit = static_cast<std::uint64_t>(*cur_ - '0');
      if (mantissa < 100000000000000000ull) {
        mantissa = mantissa * 10 + digit;
        --exponent10;
      } else if (digit != 0) {
        exact = false;
      }
      ++cur_;
    }
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    ++cur_;
    if (cur_ == end_) return fail(Syntax::kEofWhileParsingValue, offset());
    bool exp_negative = false;
    if (*cur_ == '+' || *cur_ == '-') {
      exp_negative = *cur_ == '-';
      ++cur_;
      if (cur_ == end_) return fail(Syntax::kEofWhileParsingValue, offset());
    }
    if (!is_digit(*cur_)) return fail_here(Syntax::kInvalidNumber);
    // The exponent's value as written. Once it runs past the largest 32-bit
    // count the number is infinite or zero, whatever digits follow.
    std::int64_t exp = 0;
    while (cur_ != end_ && is_digit(*cur_)) {
      exp = exp * 10 + (*cur_ - '0');
      ++cur_;
      if (exp > std::numeric_limits<std::int32_t>::max()) {
        const bool zero_significand = !overflow && mantissa == 0;
        if (!zero_significand && !exp_negative) return fail(Syntax::kNumberOutOfRange, offset());
        while (cur_ != end_ && is_digit(*cur_)) ++cur_;
        node = BufferedNode::float_number(negative ? -0.0 : 0.0);
        return true;
      }
    }
    // Only the exact fast path reads this sum; it needs no more range.
    const std::int64_t shifted = exponent10 + (exp_negative ? -exp : exp);
    exponent10 = static_cast<int>(std::clamp<std::int64_t>(shifted, -100000, 100000));
  }
  return finish_float(start, negative, mantissa, exponent10, exact, node);
}

bool TextReader::finish_float(const char* start, bool negative, std::uint64_t mantissa,
                              int exponent10, bool exact, BufferedNode& node) {
  if (exact && mantissa <= (1ull << 53) && exponent10 >= -22 && exponent10 <= 22) {
    double value = static_cast<double>(mantissa);
    value = exponent10 < 0 ? value / kExactPowers[-exponent10] : value * kExactPowers[exponent10];
    node = BufferedNode::float_number(negative ? -value : value);
    return true;
  }
  // Every other number: the C library's correctly rounded conversion, on a
  // terminated copy of the number's text. The engine never sets a locale, so
  // the decimal point is '.'. Too small for a double gives a zero of the
  // number's sign; too large, infinity.
  const std::string text(start, cur_);
  const double value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) return fail(Syntax::kNumberOutOfRange, offset());
  node = BufferedNode::float_number(value);
  return true;
}

Result<BufferedValue, Error> read_text(std::string_view text, BufferedTape& tape) {
  TextReader reader(text, tape);
  if (!reader.read_value()) return fail(reader.error());
  if (reader.skip_whitespace())
    return fail(reader.error_at(std::string(syntax_text(Syntax::kTrailingCharacters)),
                                reader.offset() + 1));
  return BufferedValue(&tape, 0);
}

}  // namespace kelvarine::json

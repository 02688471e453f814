#include "command_reader.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "json/describe.h"
#include "json/text_reader.h"

namespace kelvarine::protocol {
namespace {

using json::BufferedValue;
using json::Error;
using json::NumberKind;
using json::Syntax;
using json::TextReader;
using json::ValueKind;

constexpr std::string_view kProtocolVersionKey = "protocolVersion";
constexpr std::string_view kRequestIdKey = "requestId";
constexpr std::string_view kGenerationKey = "generation";
constexpr std::string_view kCommandExpectation = "struct Command";
constexpr std::string_view kU64 = "u64";

enum class Field { kProtocolVersion, kRequestId, kGeneration, kOther };

Field field_of(std::string_view key) {
  if (key == kProtocolVersionKey) return Field::kProtocolVersion;
  if (key == kRequestIdKey) return Field::kRequestId;
  if (key == kGenerationKey) return Field::kGeneration;
  return Field::kOther;
}

// The key of an envelope field, and what its value must be.
std::string_view key_of(Field field) {
  return field == Field::kProtocolVersion ? kProtocolVersionKey
         : field == Field::kRequestId     ? kRequestIdKey
                                          : kGenerationKey;
}
std::string_view expectation_of(Field field) {
  return field == Field::kProtocolVersion ? json::kExpectU32
         : field == Field::kRequestId     ? json::kExpectString
                                          : kU64;
}

// An unsigned integer field of at most `max`: an integer of another range is
// an invalid value, any other value an invalid type.
Result<std::uint64_t, Error> integer_field(const BufferedValue& value, std::uint64_t max,
                                           std::string_view expectation) {
  if (value.kind() == ValueKind::kNumber) {
    switch (value.number_kind()) {
      case NumberKind::kUnsigned:
        if (value.as_unsigned() <= max) return value.as_unsigned();
        return fail(
            Error::invalid_value(json::describe_unsigned(value.as_unsigned()), expectation));
      case NumberKind::kSigned:
        return fail(Error::invalid_value(json::describe_signed(value.as_signed()), expectation));
      case NumberKind::kFloat:
        break;
    }
  }
  return fail(Error::invalid_type(json::describe(value), expectation));
}

class EnvelopeReader {
 public:
  EnvelopeReader(std::string_view text, json::BufferedTape& tape) : reader_(text, tape) {}

  Result<Command, Error> read() {
    reader_.skip_whitespace();
    if (reader_.at_end()) return syntax(Syntax::kEofWhileParsingValue, reader_.offset());
    if (reader_.peek() != '{') return not_an_object();
    if (!reader_.enter()) return fail(reader_.error());
    reader_.advance();
    const std::uint32_t rest = reader_.tape().open(ValueKind::kObject);
    if (!read_members()) return fail(members_error());
    reader_.tape().close(rest, other_members_);
    const std::size_t close = reader_.offset();

    if (!protocol_version_) return at(Error::missing_field(kProtocolVersionKey), close);
    if (!request_id_) return at(Error::missing_field(kRequestIdKey), close);
    if (!generation_) return at(Error::missing_field(kGenerationKey), close);

    // The tape now holds the object of the other members, in text order.
    auto body = CommandBody::read(BufferedValue(&reader_.tape(), rest));
    if (!body) return at(std::move(body).error(), close);

    reader_.skip_whitespace();
    if (!reader_.at_end()) return syntax(Syntax::kTrailingCharacters, reader_.offset() + 1);

    return Command{static_cast<std::uint32_t>(*protocol_version_), std::move(*request_id_),
                   *generation_, std::move(body).value()};
  }

 private:
  Failure<Error> at(Error error, std::size_t offset) {
    return fail(std::move(error).positioned(reader_.text(), offset));
  }
  Failure<Error> syntax(Syntax s, std::size_t offset) {
    return at(Error(std::string(json::syntax_text(s))), offset);
  }

  // The first value is not an object: an array or object is refused before
  // it is read, any other value once it has been read.
  Failure<Error> not_an_object() {
    if (reader_.peek() == '[') {
      return at(Error::invalid_type(json::describe_sequence(), kCommandExpectation),
                reader_.offset());
    }
    if (!reader_.read_value()) return fail(reader_.error());
    return at(
        Error::invalid_type(json::describe(BufferedValue(&reader_.tape(), 0)), kCommandExpectation),
        reader_.offset());
  }

  // Reads the members up to and including the closing brace. False when the
  // reader holds a syntax error or `error_` an envelope error.
  bool read_members() {
    reader_.skip_whitespace();
    if (reader_.at_end()) return reader_.fail(Syntax::kEofWhileParsingObject, reader_.offset());
    if (reader_.peek() == '}') {
      reader_.advance();
      return true;
    }
    json::BufferedTape& tape = reader_.tape();
    for (;;) {
      if (reader_.peek() != '"') return reader_.fail_here(Syntax::kKeyMustBeAString);
      const std::uint32_t key = tape.node_count();
      if (!reader_.read_string()) return false;
      const Field field = field_of(tape.text_of(tape.node(key)));
      reader_.skip_whitespace();
      if (field != Field::kOther) {
        tape.truncate(key);
        if (seen(field)) return envelope_error(Error::duplicate_field(key_of(field)), reader_.offset());
      }
      if (reader_.at_end()) return reader_.fail(Syntax::kEofWhileParsingObject, reader_.offset());
      if (reader_.peek() != ':') return reader_.fail_here(Syntax::kExpectedColon);
      reader_.advance();
      if (field == Field::kOther) {
        if (!reader_.read_value()) return false;
        ++other_members_;
      } else if (!read_field(field)) {
        return false;
      }
      reader_.skip_whitespace();
      if (reader_.at_end()) return reader_.fail(Syntax::kEofWhileParsingObject, reader_.offset());
      if (reader_.peek() == ',') {
        reader_.advance();
        reader_.skip_whitespace();
        if (reader_.at_end()) return reader_.fail(Syntax::kEofWhileParsingValue, reader_.offset());
        if (reader_.peek() == '}') return reader_.fail_here(Syntax::kTrailingComma);
        continue;
      }
      if (reader_.peek() == '}') break;
      return reader_.fail_here(Syntax::kExpectedObjectCommaOrEnd);
    }
    reader_.advance();
    reader_.leave();
    return true;
  }

  bool seen(Field field) const {
    switch (field) {
      case Field::kProtocolVersion:
        return protocol_version_.has_value();
      case Field::kRequestId:
        return request_id_.has_value();
      default:
        return generation_.has_value();
    }
  }

  // Reads the value of an envelope field; the tape keeps nothing of it.
  bool read_field(Field field) {
    reader_.skip_whitespace();
    if (reader_.at_end()) return reader_.fail(Syntax::kEofWhileParsingValue, reader_.offset());
    const char first = reader_.peek();
    if (first == '[' || first == '{') {
      return envelope_error(
          Error::invalid_type(first == '[' ? json::describe_sequence() : json::describe_map(),
                              expectation_of(field)),
          reader_.offset());
    }
    json::BufferedTape& tape = reader_.tape();
    const std::uint32_t node = tape.node_count();
    if (!reader_.read_value()) return false;
    const BufferedValue value(&tape, node);
    if (field == Field::kRequestId) {
      if (!value.is_text()) {
        return envelope_error(Error::invalid_type(json::describe(value), expectation_of(field)),
                              reader_.offset());
      }
      request_id_.emplace(value.as_text());
    } else {
      const std::uint64_t max = field == Field::kProtocolVersion
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : std::numeric_limits<std::uint64_t>::max();
      auto number = integer_field(value, max, expectation_of(field));
      if (!number) return envelope_error(std::move(number).error(), reader_.offset());
      (field == Field::kProtocolVersion ? protocol_version_ : generation_) = *number;
    }
    tape.truncate(node);
    return true;
  }

  // Records an error about an envelope field, positioned; returns false.
  bool envelope_error(Error error, std::size_t offset) {
    envelope_error_ = std::move(error).positioned(reader_.text(), offset);
    return false;
  }

  // The error of a failed `read_members`.
  Error members_error() const { return envelope_error_ ? *envelope_error_ : reader_.error(); }

  TextReader reader_;
  std::uint32_t other_members_ = 0;
  std::optional<std::uint64_t> protocol_version_;
  std::optional<std::string> request_id_;
  std::optional<std::uint64_t> generation_;
  std::optional<Error> envelope_error_;
};

}  // namespace

Result<Command, Error> read_command(std::string_view text, json::BufferedTape& tape) {
  return EnvelopeReader(text, tape).read();
}

}  // namespace kelvarine::protocol

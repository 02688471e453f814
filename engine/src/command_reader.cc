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

// The largest value of an integer field.
std::uint64_t max_of(Field field) {
  return field == Field::kProtocolVersion ? std::numeric_limits<std::uint32_t>::max()
                                          : std::numeric_limits<std::uint64_t>::max();
}

// Why `value` does not suit an integer field: an integer out of the field's
// range is an invalid value, any other value an invalid type.
Error integer_field_error(const BufferedValue& value, std::string_view expectation) {
  if (value.kind() == ValueKind::kNumber) {
    switch (value.number_kind()) {
      case NumberKind::kUnsigned:
        return Error::invalid_value(json::describe_unsigned(value.as_unsigned()), expectation);
      case NumberKind::kSigned:
        return Error::invalid_value(json::describe_signed(value.as_signed()), expectation);
      case NumberKind::kFloat:
        break;
    }
  }
  return Error::invalid_type(json::describe(value), expectation);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class EnvelopeReader {
 public:
  EnvelopeReader(std::string_view text, json::BufferedTape& tape)
      : reader_(text, tape), tape_(tape) {}

  Result<Command, Error> read() {
    if (!reader_.skip_whitespace()) return syntax(Syntax::kEofWhileParsingValue, reader_.offset());
    if (reader_.peek() != '{') return not_an_object();
    if (!reader_.enter()) return fail(reader_.error());
    reader_.advance();
    // The tape holds the object of the other members, in text order.
    const std::uint32_t rest = tape_.open(ValueKind::kObject);
    Command command;
    if (!read_members(command)) return fail(members_error());
    tape_.close(rest, other_members_);
    const std::size_t close = reader_.offset();

    if (!seen(Field::kProtocolVersion)) {
      return at(Error::missing_field(kProtocolVersionKey), close);
    }
    if (!seen(Field::kRequestId)) return at(Error::missing_field(kRequestIdKey), close);
    if (!seen(Field::kGeneration)) return at(Error::missing_field(kGenerationKey), close);

    auto body = CommandBody::read(BufferedValue(&tape_, rest));
    if (!body) return at(std::move(body).error(), close);
    command.body = std::move(body).value();

    if (reader_.skip_whitespace()) return syntax(Syntax::kTrailingCharacters, reader_.offset() + 1);
    return command;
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
    return at(Error::invalid_type(json::describe(BufferedValue(&tape_, 0)), kCommandExpectation),
              reader_.offset());
  }

  // Reads the members up to and including the closing brace: the envelope's
  // into `command`, every other one onto the tape. False when the reader
  // holds a syntax error or `envelope_error_` an envelope error.
  bool read_members(Command& command) {
    bool more;
    if (!reader_.begin_members(more)) return false;
    while (more) {
      json::BufferedNode key;
      if (!reader_.read_key(key)) return false;
      const Field field = field_of(tape_.text_of(key));
      if (field != Field::kOther && seen(field)) {
        return envelope_error(Error::duplicate_field(key_of(field)), reader_.offset());
      }
      if (!reader_.read_colon()) return false;
      if (field == Field::kOther) {
        tape_.add(key);
        if (!reader_.read_value()) return false;
        ++other_members_;
      } else if (!read_field(field, command)) {
        return false;
      }
      if (!reader_.end_member(more)) return false;
    }
    reader_.leave();
    return true;
  }

  bool seen(Field field) const { return (seen_ & (1u << static_cast<unsigned>(field))) != 0; }

  // Reads the value of an envelope field into `command`.
  bool read_field(Field field, Command& command) {
    if (!reader_.skip_whitespace()) {
      return reader_.fail(Syntax::kEofWhileParsingValue, reader_.offset());
    }
    const char first = reader_.peek();
    if (first == '[' || first == '{') {
      return envelope_error(
          Error::invalid_type(first == '[' ? json::describe_sequence() : json::describe_map(),
                              expectation_of(field)),
          reader_.offset());
    }
    // Strings and numbers are read beside the tape; anything else is never a
    // field's value, and is read onto the tape only to be described.
    json::BufferedNode node;
    if (first == '"') {
      if (!reader_.read_string(node)) return false;
    } else if (first == '-' || is_digit(first)) {
      if (!reader_.read_number(node)) return false;
    } else {
      if (!reader_.read_value()) return false;
      node = tape_.node(tape_.node_count() - 1);
    }
    seen_ |= 1u << static_cast<unsigned>(field);
    if (field == Field::kRequestId) {
      if (node.kind != ValueKind::kText) return field_error(field, node);
      command.requestId.assign(tape_.text_of(node));
      return true;
    }
    if (node.kind != ValueKind::kNumber || node.number != NumberKind::kUnsigned ||
        node.data > max_of(field)) {
      return field_error(field, node);
    }
    if (field == Field::kGeneration) {
      command.generation = node.data;
    } else {
      command.protocolVersion = static_cast<std::uint32_t>(node.data);
    }
    return true;
  }

  // Records the error of a value that does not suit its envelope field.
  bool field_error(Field field, const json::BufferedNode& node) {
    tape_.add(node);
    const BufferedValue value(&tape_, tape_.node_count() - 1);
    return envelope_error(
        field == Field::kRequestId
            ? Error::invalid_type(json::describe(value), expectation_of(field))
            : integer_field_error(value, expectation_of(field)),
        reader_.offset());
  }

  // Records an error about an envelope field, positioned; returns false.
  bool envelope_error(Error error, std::size_t offset) {
    envelope_error_ = std::move(error).positioned(reader_.text(), offset);
    return false;
  }

  // The error of a failed `read_members`.
  Error members_error() const { return envelope_error_ ? *envelope_error_ : reader_.error(); }

  TextReader reader_;
  json::BufferedTape& tape_;
  std::uint32_t other_members_ = 0;
  unsigned seen_ = 0;  // a bit for each envelope field read
  std::optional<Error> envelope_error_;
};

}  // namespace

Result<Command, Error> read_command(std::string_view text, json::BufferedTape& tape) {
  return EnvelopeReader(text, tape).read();
}

}  // namespace kelvarine::protocol

// Reads the JSON text of one control frame into a `Command`.
//
// The text must hold one object (whitespace around it allowed). Its members
// "protocolVersion" (0 to 4294967295), "requestId" (a string) and
// "generation" (0 to 18446744073709551615) form the envelope: each must be
// present once, and a repeat is refused as soon as its key has been read.
// Every other member is read as a buffered value, kept in text order, and the
// body is read from those (`CommandBody::read`). Envelope and body errors are
// positioned in the text; the protocol version's value is not judged here.
#ifndef KELVARINE_COMMAND_READER_H_
#define KELVARINE_COMMAND_READER_H_

#include <string_view>

#include "command.h"
#include "json/buffered_value.h"
#include "json/error.h"
#include "result.h"

namespace kelvarine::protocol {

// `tape` holds the buffered values while the text is read; its contents are
// replaced.
Result<Command, json::Error> read_command(std::string_view text, json::BufferedTape& tape);

}  // namespace kelvarine::protocol

#endif  // KELVARINE_COMMAND_READER_H_

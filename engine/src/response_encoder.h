// Compact JSON for responses: no whitespace, members in their fixed order,
// integers in plain decimal, and strings escaped byte by byte — the eight
// short escapes for \b \t \n \f \r " and \\, \u00xx for every other control
// byte, and every other byte (0x7F, "/", bytes of non-ASCII characters)
// written as it is. The requestId is written again from its decoded text.
#ifndef KELVARINE_RESPONSE_ENCODER_H_
#define KELVARINE_RESPONSE_ENCODER_H_

#include <string>
#include <string_view>

#include "response.h"

namespace kelvarine {

// Appends the response's JSON text to `out`; what `out` held before stays in
// front of it.
void encode_response(const Response& response, std::string& out);

// Appends `text` as a JSON string, quotes included.
void write_json_string(std::string& out, std::string_view text);

// The first step of writing a body into an open JSON object: the separator
// (left out when `first_member`), the key "type" and the variant's name.
void write_type_tag(std::string& out, const ResponseBody& body, bool first_member);

}  // namespace kelvarine

#endif  // KELVARINE_RESPONSE_ENCODER_H_

// Reads the `EngineMode` that a "start" command asks for, from the buffered
// value of its "mode" member: the name as a text, or an object with that name
// as its one key and null or an empty object as its value. Names are compared
// byte for byte: "web", "shadow", "native".
#ifndef KELVARINE_ENGINE_MODE_READER_H_
#define KELVARINE_ENGINE_MODE_READER_H_

#include "engine_mode.h"
#include "json/buffered_value.h"
#include "json/error.h"
#include "result.h"

namespace kelvarine {

Result<EngineMode, json::Error> read_engine_mode(const json::BufferedValue& value);

}  // namespace kelvarine

#endif  // KELVARINE_ENGINE_MODE_READER_H_

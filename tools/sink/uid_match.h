// Whether two device UIDs name the same device: equality of Unicode text
// under canonical equivalence (a precomposed letter equals its decomposed
// form), with nothing trimmed and no case folded. ASCII texts compare byte
// for byte; a text that is not valid UTF-8 equals only the same bytes.
#ifndef DORTALUNE_SINK_UID_MATCH_H_
#define DORTALUNE_SINK_UID_MATCH_H_

#include <string_view>

namespace dortalune {

bool sameUID(std::string_view a, std::string_view b);

}  // namespace dortalune

#endif  // DORTALUNE_SINK_UID_MATCH_H_

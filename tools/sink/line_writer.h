// Writes the sink's status and error lines: each line with its newline in one
// unbuffered write, so a line is never split or held back in the process.
#ifndef DORTALUNE_SINK_LINE_WRITER_H_
#define DORTALUNE_SINK_LINE_WRITER_H_

#include <string_view>

namespace dortalune {

// Writes `text` and a newline to `fd` with a single write call (continued
// only when the system takes part of it, as it may for a line longer than a
// pipe's atomic size). A failed write is given up silently.
void writeLine(std::string_view text, int fd);

}  // namespace dortalune

#endif  // DORTALUNE_SINK_LINE_WRITER_H_

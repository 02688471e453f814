// Where the kit writes its trace of driver calls: nowhere, the system log, or
// standard error. A tracer in Noop mode never formats or writes anything.
#ifndef KD_PLATFORM_ASPL_TRACER_HPP_
#define KD_PLATFORM_ASPL_TRACER_HPP_

namespace aspl {

class Tracer {
 public:
  enum class Mode {
    Noop = 0,
    Syslog = 1,
    Stderr = 2,
  };
  enum class Style {
    Hierarchical = 0,
    Flat = 1,
  };

  // Lines are never nested here, so `style` changes nothing.
  explicit Tracer(Mode mode = Mode::Syslog, Style style = Style::Hierarchical);
  virtual ~Tracer() = default;

  // Writes one printf-style line, unless the mode is Noop.
  virtual void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  Mode mode_;
};

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_TRACER_HPP_

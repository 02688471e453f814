// A value or the error that prevented it: how the tools' operations report
// failure instead of throwing. Exactly one of the two is held.
#ifndef DORTALUNE_COMMON_RESULT_H_
#define DORTALUNE_COMMON_RESULT_H_

#include <utility>
#include <variant>

namespace dortalune {

template <typename T, typename E>
class Result {
 public:
  Result(T value) : held(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : held(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return held.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() & { return std::get<0>(held); }
  const T& value() const& { return std::get<0>(held); }
  T&& value() && { return std::get<0>(std::move(held)); }

  // The error; only when !ok().
  const E& error() const { return std::get<1>(held); }

 private:
  std::variant<T, E> held;
};

}  // namespace dortalune

#endif  // DORTALUNE_COMMON_RESULT_H_

// A value or the reason there is none: how every fallible operation of the
// engine reports its outcome. Failures travel as values; nothing here throws.
//
// `Result<T, E>` holds exactly one of a `T` or an `E`. Build a success from a
// `T` (or in place, from `std::in_place` and the `T`'s arguments) and a failure
// with `fail(error)`. Reading the side that is not held is a
// programming error (checked by assert in debug builds).
// `Result<void, E>` holds nothing or an `E`.
#ifndef KELVARINE_RESULT_H_
#define KELVARINE_RESULT_H_

#include <cassert>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kelvarine {

// The failure side of a result on its way into a `Result`.
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : v_(std::in_place_index<kValue>, value) {}
  Result(T&& value) : v_(std::in_place_index<kValue>, std::move(value)) {}
  // A success built in place as `T(args...)`, with no `T` to move from.
  template <class... Args>
  explicit Result(std::in_place_t, Args&&... args)
      : v_(std::in_place_index<kValue>, std::forward<Args>(args)...) {}
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Failure<F>&& failure) : v_(std::in_place_index<kError>, std::move(failure.error)) {}

  bool ok() const { return v_.index() == kValue; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<kValue>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<kValue>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::move(std::get<kValue>(v_));
  }
  E& error() & {
    assert(!ok());
    return std::get<kError>(v_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<kError>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::move(std::get<kError>(v_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  // Where `v_` holds each side: T and E may be the same type.
  static constexpr std::size_t kValue = 0;
  static constexpr std::size_t kError = 1;
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Failure<F>&& failure) : error_(std::move(failure.error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  E& error() & {
    assert(!ok());
    return *error_;
  }
  const E& error() const& {
    assert(!ok());
    return *error_;
  }
  E&& error() && {
    assert(!ok());
    return std::move(*error_);
  }

 private:
  std::optional<E> error_;
};

}  // namespace kelvarine

#endif  // KELVARINE_RESULT_H_

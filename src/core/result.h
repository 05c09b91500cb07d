// The one shape of an answer that may fail, in every layer: a value, or
// what went wrong (by default the system's error number). Nothing is left
// in a global error number or in an output parameter, and no answer may be
// dropped unread.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>

namespace ears {

// The value of a step that gives none: it was done, or it failed.
struct nothing {};

// A failure, on its way into a result of any value type. The one way to
// make one: `return failure(ENOSPC);`, and to pass one on:
// `if (!opened.ok()) return opened.failure();`.
template <class E>
struct failure_of {
    E error;
};

template <class E>
failure_of<E> failure(E error) {
    return {std::move(error)};
}

// A system's error number: 0 says no error, and a failure that says none
// is a fault of the code, stopped in a debug build.
inline failure_of<int> failure(int error) {
    assert(error != 0 && "a failure that says no error");
    return {error};
}

template <class T, class E = int>
class [[nodiscard]] result {
    // A bare number is never taken for a value: `return errno;` from a
    // function that answers a count or a descriptor does not compile, of
    // the count's own type or another.
    template <class U>
    static constexpr bool is_value = std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, result> &&
                                     !std::is_arithmetic_v<T> && !std::is_arithmetic_v<std::decay_t<U>>;

public:
    // A success holds the value given: no result is a success by default.
    template <class U, std::enable_if_t<is_value<U>, int> = 0>
    result(U&& value) : value_(std::forward<U>(value)) {}
    // A number only when the code says so: `sys_result(fd)`.
    template <class U, std::enable_if_t<std::is_arithmetic_v<U> && std::is_arithmetic_v<T>, int> = 0>
    explicit result(U value) : value_(static_cast<T>(value)) {}
    result(failure_of<E> failed) : error_(std::move(failed.error)), ok_(false) {}

    bool ok() const { return ok_; }
    // What went wrong; E's empty value on a success.
    const E& error() const { return error_; }
    // This failure, for a result of any value type to answer.
    failure_of<E> failure() const {
        assert(!ok_ && "the failure of a result that succeeded");
        return {error_};
    }
    // The value, only of a success: a debug build stops on a failure's.
    const T& value() const {
        assert(ok_ && "the value of a result that failed");
        return value_;
    }
    T& value() {
        assert(ok_ && "the value of a result that failed");
        return value_;
    }
    T take() {
        assert(ok_ && "the value of a result that failed");
        return std::move(value_);
    }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

private:
    T value_{};
    E error_{};
    bool ok_ = true;
};

}  // namespace ears

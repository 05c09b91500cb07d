// The one shape of an answer that may fail, in every layer: a value, or
// what went wrong (by default the system's error number). Nothing is left
// in a global error number or in an output parameter, and no answer may be
// dropped unread.
#pragma once

#include <utility>

namespace ears {

// The value of a step that gives none: it was done, or it failed.
struct nothing {};

// A failure on its way from one result to a result of another value type:
// `if (!opened.ok()) return opened.failed();`.
template <class E>
struct failure_of {
    E error;
};

template <class T, class E = int>
class [[nodiscard]] result {
public:
    // A success: the value given, or T's own empty value.
    result() = default;
    result(T value) : value_(std::move(value)) {}
    result(failure_of<E> failed) : error_(std::move(failed.error)), ok_(false) {}

    static result failure(E error) {
        result failed;
        failed.ok_ = false;
        failed.error_ = std::move(error);
        return failed;
    }

    bool ok() const { return ok_; }
    // What went wrong; E's empty value on a success.
    const E& error() const { return error_; }
    // This failure, for a result of any value type to answer.
    failure_of<E> failed() const { return {error_}; }
    // The value; T's empty value on a failure.
    const T& value() const { return value_; }
    T& value() { return value_; }
    T take() { return std::move(value_); }
    const T* operator->() const { return &value_; }
    T* operator->() { return &value_; }

private:
    T value_{};
    E error_{};
    bool ok_ = true;
};

}  // namespace ears

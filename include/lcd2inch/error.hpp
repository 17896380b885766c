// The one error type of the library's objects, its components and its
// faces: a fault kind and a one-line reason. Whatever can be refused
// returns a Result<T> holding either the value or an Error, and nothing
// is thrown, so that the library also serves programs built without
// exceptions (-fno-exceptions).
#ifndef LCD2INCH_ERROR_HPP
#define LCD2INCH_ERROR_HPP

#include <optional>
#include <string>
#include <utility>

namespace lcd2inch {

// What kind of refusal an Error is: a value out of its range, a file that
// cannot be used, or the board (its set-up, a transfer).
enum class Fault { argument, file, board };

struct Error {
    Fault fault;
    std::string reason;
};

// A value or the Error that stood in its way. value() and error() are for
// the side the result holds; the other side ends the program (std::abort),
// as there is no exception to throw.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    T &value() & { return checked(*this); }
    const T &value() const & { return checked(*this); }
    T &&value() && { return std::move(checked(*this)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    const Error &error() const
    {
        if (ok())
            abort_wrong_side();
        return error_;
    }

private:
    template <typename Self>
    static auto &checked(Self &self)
    {
        if (!self.ok())
            abort_wrong_side();
        return *self.value_;
    }
    [[noreturn]] static void abort_wrong_side();

    std::optional<T> value_;
    Error error_{Fault::argument, ""};
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    const Error &error() const;
    // The refusal's reason, or nothing when it succeeded.
    const std::string &reason() const noexcept { return error_.reason; }

private:
    bool failed_ = false;
    Error error_{Fault::argument, ""};
};

// Ends the program for a value() or error() of the side a result does not
// hold.
[[noreturn]] void abort_result(const char *asked);

template <typename T>
void Result<T>::abort_wrong_side()
{
    abort_result("the other side of a Result");
}

}  // namespace lcd2inch

#endif

#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace fw {

/// The framework's runtime error: an error number and a message (UTF-8).
/// Every error the framework raises derives from it.
class RuntimeException : public std::exception {
public:
    RuntimeException() = default;
    explicit RuntimeException(std::string message, std::int64_t errorNumber = 0);
    ~RuntimeException() override;

    std::int64_t ErrorNumber() const noexcept { return mErrorNumber; }
    void SetErrorNumber(std::int64_t number) noexcept { mErrorNumber = number; }

    /// The message as UTF-8 bytes; may be empty.
    const std::string& Message() const noexcept { return mMessage; }
    void SetMessage(std::string message) { mMessage = std::move(message); }

    /// The message, or the error's kind when the message is empty.
    const char* what() const noexcept override;

protected:
    /// The text what() gives when there is no message.
    virtual const char* KindName() const noexcept;

private:
    std::string mMessage;
    std::int64_t mErrorNumber = 0;
};

}  // namespace fw

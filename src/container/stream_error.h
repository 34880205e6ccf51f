#pragma once

#include <stdexcept>
#include <string>

namespace qm::container {

// Failures of byte streams and the files behind them. Callers that only care
// that a document could not be read or written catch the base class.
class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const std::string& message) : std::runtime_error(message) {}
};

// A read asked for more bytes than the stream holds after its position.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
public:
    explicit EWriteError(const std::string& message) : EStreamError(message) {}
};

class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& message) : EStreamError(message) {}
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& message) : EStreamError(message) {}
};

}  // namespace qm::container

#pragma once
// Exceptions raised by the text view's components. Each carries the message
// that the user or the calling program sees.

#include <stdexcept>
#include <string>

namespace divere {

// Base of the component failures.
class EzqError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list was given an index outside its items.
class EListError : public EzqError {
 public:
  using EzqError::EzqError;
};

// An operation that the component does not support.
class EInvalidOp : public EzqError {
 public:
  using EzqError::EzqError;
};

// A silent abort: the operation was refused and changed nothing; callers
// usually drop it without showing a message.
class EAbort : public EzqError {
 public:
  using EzqError::EzqError;
};

// A file could not be opened or read.
class EFOpenError : public EzqError {
 public:
  using EzqError::EzqError;
};

}  // namespace divere

// EXPECT_THROW_MSG(statement, ExceptionType, message): a non-fatal failure
// unless the statement throws ExceptionType (or a type derived from it)
// whose what() equals the message exactly.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace velmora::testing::internal {

// Describes the exception being handled, which is not of the expected type.
inline std::string DescribeOtherException() {
  // A bare throw rethrows the exception being handled, so this must be called from inside a catch
  // block, as the macro's catch (...) does.
  try {
    throw;
  } catch (const std::exception& error) {
    // Standard exceptions yield their message; anything else falls through to the second handler.
    return std::string("throws a different exception with message \"") + error.what() + "\"";
  } catch (...) {
    return "throws an exception that is not a std::exception";
  }
}

}  // namespace velmora::testing::internal

// The lambda returns an empty string on a match and otherwise a description of what happened, so
// one value carries both verdict and failure text. The expected type is caught before catch (...),
// so derived types match there. what() must equal the message exactly. The message is evaluated
// once. ADD_FAILURE lets the test go on. The do/while(false) makes the macro a single statement.
#define EXPECT_THROW_MSG(statement, expected_exception, expected_message)                        \
  do {                                                                                           \
    const ::std::string velmora_expected_ = (expected_message);                                  \
    const ::std::string velmora_outcome_ = [&]() -> ::std::string {                              \
      try {                                                                                      \
        statement;                                                                               \
      } catch (const expected_exception& velmora_error_) {                                       \
        if (velmora_error_.what() == velmora_expected_) return {};                               \
        return ::std::string("throws " #expected_exception " with message \"") +                 \
               velmora_error_.what() + "\"";                                                     \
      } catch (...) {                                                                            \
        return ::velmora::testing::internal::DescribeOtherException();                           \
      }                                                                                          \
      return "throws nothing";                                                                   \
    }();                                                                                         \
    if (!velmora_outcome_.empty()) {                                                             \
      ADD_FAILURE() << "Expected: " #statement " throws " #expected_exception " with message \"" \
                    << velmora_expected_ << "\".\n  Actual: it " << velmora_outcome_ << ".";     \
    }                                                                                            \
  } while (false)

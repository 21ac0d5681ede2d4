#pragma once
// Tests write their strings as UTF-8 literals; the system holds CP1251 bytes.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/cp1251.h"

inline std::string Cp(std::string_view utf8) {
  auto s = divere::cp1251::FromUtf8(utf8);
  if (!s) throw std::invalid_argument("test text not representable in CP1251");
  return *s;
}

#pragma once
// A step of the current record to go back to, as the record of the run gives
// it: the run controller takes the word, the count and the counters from
// here instead of undoing the steps after it one by one.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace divere {

struct StepJump {
  std::uint64_t Step = 0;   // the steps before it
  std::string_view Word;    // the word before it (CP1251)
  int Row = -1;             // the row that fires at it
  std::size_t Position = std::string_view::npos;  // where that row's pattern stands; npos: in front
  std::size_t PatternLength = 0;
  std::vector<std::uint64_t> RowFires;  // how often each row fired before it, by row number
};

}  // namespace divere

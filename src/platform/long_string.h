#pragma once
// Room for long strings (a work string of tens of megabytes) in memory that
// the system may give in huge pages: filled page by page, 32 MB costs
// thousands of page faults, which a user waits for on an edit or a copy.

#include <cstddef>
#include <string>

namespace divere {

// Gives `s` room for at least `capacity` bytes, when that is 4 MB or more,
// in new memory asked for in huge pages, keeping its content. Nothing
// happens when the room is there; shorter strings grow as strings do.
void ReserveLong(std::string& s, std::size_t capacity);

}  // namespace divere

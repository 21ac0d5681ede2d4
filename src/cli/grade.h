#pragma once
// The teacher's commands: `grade` checks many submissions at once, `compare`
// looks for the first word on which a program and a reference differ.

#include "cli/common.h"

namespace divere::cli {

int GradeCommand(const Options& o);
int CompareCommand(const Options& o);

}  // namespace divere::cli

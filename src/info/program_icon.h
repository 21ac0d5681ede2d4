#pragma once
// The program's picture, drawn in code: a substitution "a -> b" on the
// work string's pale yellow, 32 x 32.

#include <QPixmap>

namespace divere {

QPixmap ProgramPicture();

}  // namespace divere

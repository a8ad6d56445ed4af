#pragma once
// The application's icon for its windows: the icon theme's, as the desktop entry names it, or
// the program's own picture where no theme has it (a build-tree run), looked up when a window
// first asks for it.

#include <QIcon>

namespace larchwell {

QIcon applicationIcon();

} // namespace larchwell

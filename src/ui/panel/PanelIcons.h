#pragma once
// The pictograms of the panel's buttons: the desktop theme's icon where it has one, else a
// drawn one; either way in one flat tint, sharp at any pixel ratio.

#include <QColor>
#include <QIcon>

namespace larchwell {

enum class PanelIcon { refresh, preferences, quit };

QIcon panelIcon(PanelIcon which, const QColor& tint);

} // namespace larchwell

#pragma once
// How assistive technologies read the panel: each gauge as a value indicator (name, percentage,
// caption), the limits table as a table of cells under column headers, and the popover among
// the application's windows even where it is a popup.

namespace larchwell {

// Makes Qt use the panel's accessible interfaces; once per process, before anything asks Qt for
// the application's accessible interface (which is made once), at the latest before the first
// popover.
void installPanelAccessibility();

} // namespace larchwell

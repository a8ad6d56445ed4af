#pragma once
// How assistive technologies read the panel: each gauge as a value indicator (name, percentage,
// caption), the limits table as a table of cells under column headers.

namespace larchwell {

// Makes Qt use the panel's accessible interfaces; once per process, before the first panel.
void installPanelAccessibility();

} // namespace larchwell

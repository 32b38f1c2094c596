#pragma once
// Accessibility of the kit's controls: the knob and fader as adjustable
// elements (label, formatted value, increment and decrement), the scrubber
// ("Position", "N percent"), the icon button's on/off value, the segments'
// selected state, the meter and spectrum as labelled elements. Installed once
// by the first control made; main thread only.
namespace orv {

void installChromeAccessibility();

}  // namespace orv

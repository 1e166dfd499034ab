// The control kinds a skin can create without code: "Auto.Button", "Auto.Frame", "Auto.Picture",
// "Auto.Panel" and "Auto.BeatIndicator".
#pragma once

namespace zazaviz {

// Enters the five kinds in the container's kind table. Called once at start-up, before the first
// form is built; calling it again changes nothing.
void register_stock_controls();

}  // namespace zazaviz

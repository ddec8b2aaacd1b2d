#pragma once
// A hidden window that is to show once it is docked: it counts as visible to the docking
// (ControlVisible), so it docks and shows inside its site as a shown window would, without ever
// being mapped on its own, where it would flash on the desktop. Docking it ends the wait; while
// it floats it stays hidden until the flag is cleared and it is shown.

class TWinControlCore;

void SetShowWhenDocked(TWinControlCore& control, bool value);
bool ShowWhenDocked(const TWinControlCore& control);

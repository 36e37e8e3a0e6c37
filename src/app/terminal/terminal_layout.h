// Where a dialog and its controls land on a terminal screen of character cells.
#pragma once

#include "app/dialog_resources.h"

namespace refontis::app {

struct DialogPlacement {
  int left, top, cols, rows;  // the framed box
  double sx, sy;              // scale below 1 when the screen is smaller than the template
};

struct ControlPlacement {
  int x, y, width, height;  // cells; a no-wrap text may use `width` up to the frame
};

// The box, centred, scaled down when the screen is smaller than the template.
DialogPlacement PlaceDialog(const DialogTemplate& dialog, int screenCols, int screenLines);
ControlPlacement PlaceControl(const DialogPlacement& box, const ControlTemplate& control);

}  // namespace refontis::app

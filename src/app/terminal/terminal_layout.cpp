// Dialog units to terminal cells.
#include "app/terminal/terminal_layout.h"

#include <algorithm>

namespace refontis::app {
namespace {

// A dialog unit is a quarter of a character's width; full-width texts need a little more.
constexpr double kUnitsPerColumn = 3.5;
constexpr double kUnitsPerRow = 8.0;

}  // namespace

DialogPlacement PlaceDialog(const DialogTemplate& dialog, int screenCols, int screenLines) {
  const int wantCols = static_cast<int>(dialog.width / kUnitsPerColumn) + 2;
  const int wantRows = static_cast<int>(dialog.height / kUnitsPerRow) + 2;
  DialogPlacement box{};
  box.sx = std::min(1.0, static_cast<double>(screenCols - 1) / wantCols);
  box.sy = std::min(1.0, static_cast<double>(screenLines - 2) / wantRows);
  box.cols = std::max(10, static_cast<int>(wantCols * box.sx));
  box.rows = std::max(4, static_cast<int>(wantRows * box.sy));
  box.left = std::max(0, (screenCols - box.cols) / 2);
  box.top = std::max(0, (screenLines - 1 - box.rows) / 2);
  return box;
}

ControlPlacement PlaceControl(const DialogPlacement& box, const ControlTemplate& c) {
  ControlPlacement p{};
  p.x = box.left + 1 + static_cast<int>(c.rect.x / kUnitsPerColumn * box.sx);
  p.y = box.top + 1 + static_cast<int>(c.rect.y / kUnitsPerRow * box.sy);
  int w = std::max(1, static_cast<int>(c.rect.width / kUnitsPerColumn * box.sx));
  // Lines that must not wrap may run on to the frame rather than lose their end.
  if (c.noWrap) w = std::max(w, box.left + box.cols - 1 - p.x);
  p.width = std::min(w, std::max(1, box.left + box.cols - 1 - p.x));
  p.height = std::max(1, static_cast<int>(c.rect.height / kUnitsPerRow * box.sy + 0.5));
  return p;
}

}  // namespace refontis::app

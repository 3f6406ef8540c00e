// Metafile pictures (WMF, EMF, PICT) drawn for the view, which Qt has no
// reader for: a WMF is played by libwmf into a bitmap at the size it is drawn
// at; an EMF or a PICT, which no packaged library plays, and a WMF libwmf
// refuses are drawn as a white box of the picture's size in a grey frame
// that names the kind, so that a picture is never silently missing from the
// grid.
#pragma once

#include <QColor>
#include <QImage>

#include "core/grid.h"

namespace app {

// The frame of a metafile drawn as a box.
inline const QColor MetafileFrame{128, 128, 128};
// The side of the box, in pixels, for a metafile without a drawing size.
inline constexpr int MetafileBoxSide = 32;

// The object's metafile drawn at its PictureWidth x PictureHeight (a box
// side each when not given), no side longer than maxSide.
QImage DrawMetafile(const core::TCellObject& object, int maxSide);

}  // namespace app

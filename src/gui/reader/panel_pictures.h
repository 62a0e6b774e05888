#pragma once

// The two 16x13 pictures of the chapter panel's toggle: a double chevron
// pointing right while the panel is shown, pointing left while it is hidden.

#include <QColor>
#include <QPixmap>

enum class PanelPictureKind { kPanelShown, kPanelHidden };

// The picture from the reading assets (pictures/panel_shown.png and
// pictures/panel_hidden.png under a file:// ReadingAssetBaseUrl); drawn here
// when the assets are not on this machine. With a valid `ink` the picture's
// shape is drawn in that colour instead (a dark window needs a light one).
QPixmap PanelPicture(PanelPictureKind kind, const QColor& ink = QColor());

#pragma once
// Line icons drawn in code on a 16 x 16 grid, sharp at every size and device pixel ratio.
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The icon kinds, 0 to 42; any other value draws nothing.
enum IconKind : int {
    Sources,
    Effects,
    Wave,
    Library,
    Strands,
    Search,
    Star,
    StarFilled,
    Refresh,
    Close,
    Text,
    Smiley,
    Image,
    Webcam,
    ChevronDown,
    ChevronRight,
    ChevronUp,
    Film,
    Download,
    Audio,
    Midi,
    Reset,
    Plus,
    Minus,
    Play,
    Pause,
    Undo,
    Redo,
    Sidebar,
    Tune,
    Delete,
    Camera,
    Help,
    Fit,
    ChevronLeft,
    ClearAll,
    Lock,
    Unlock,
    Stop,
    Folder,
    AddSlot,
    Volume,
    Mute,
};
constexpr int kIconKindCount = 43;

namespace Icons {

// Draws one icon centred in the rectangle; the painter's state is restored afterwards.
void paint(QPainter* painter, const QRectF& rect, int kind, const QColor& colour);
// An icon of one kind; with a valid on colour the On state uses that colour.
QIcon icon(int kind, const QColor& colour, const QColor& onColour = QColor());
// The off kind in the off colour, and the on kind in the on colour when checked.
QIcon toggleIcon(int offKind, const QColor& offColour, int onKind, const QColor& onColour);

}  // namespace Icons

// How modules draw in the schematic (registered as the module kind's drawing table by
// RegisterSchematicDrawing), with the parts other code shares.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

class CInstCustom;

namespace wb {

void RegisterModuleDrawing();
// The process-wide module label switch: on, except while the toolbox draws the picture of a module
// file, which carries no label.
bool ModuleLabelsOn();
void SetModuleLabels(bool on);
// The pills of the labels of a module's inner inputs (left) and outputs (right), one row per
// connector pair, in the body whose left, top and width (grid units) are given. A label "<0>"
// counts as none; a label that does not fit ends in ".." and drops the output label of its row.
void DrawModuleConnectorLabels(Gdiplus::Graphics* g, CInstCustom& module, float x, float y, float width, float zoom);
// The error tab at the bottom left of a body (grid units) and its striped outline: "!" below 15
// units of width, "! Error Inside Module" from 15 up.
// The sync mark of a module synchronised with other copies (body in cells; moved clear of the
// error tab when `error`: up when the module lists a front panel, else to the right).
void DrawModuleSyncMark(Gdiplus::Graphics* g, const Gdiplus::RectF& body, float zoom, bool error,
                        bool frontPanelListed = false);
// The mark of a module with a property panel, in a square of cells: the property sign while the
// front panel or the body shows, a pin while the shown property panel stays open, a cross while
// it closes with the selection.
enum class PanelStateIcon { Properties, Pin, Close };
void DrawModulePanelStateMark(Gdiplus::Graphics* g, const Gdiplus::RectF& square, float zoom, PanelStateIcon icon);
// The wireless mark in a square of cells; `active` once the module's wireless outputs have partners.
void DrawModuleWirelessMark(Gdiplus::Graphics* g, const Gdiplus::RectF& square, float zoom, bool active);
void DrawModuleErrorTab(Gdiplus::Graphics* g, const Gdiplus::RectF& body, float zoom);

}  // namespace wb

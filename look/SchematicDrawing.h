// The standard drawing of the schematic: how components (their drawn parts, connectors, label and
// striped outlines), connectors (their type's symbol) and links (curve, arrow and order marks)
// draw, registered as the standard tables of the model's drawing tables (model/DrawingTable.h);
// the static wireless inputs and outputs draw their symbol over the standard body.
#pragma once

namespace wb {

// Registers the standard tables and the static wireless kinds' table; harmless to call again. The start-up list calls it, and so does
// the picture of a module (SymbolPicture.h).
void RegisterSchematicDrawing();

}  // namespace wb
